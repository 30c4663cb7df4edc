#pragma once
// Why a part of the program could not start (the context, the shell, a
// plug-in, the set-up step, a window or grant it makes): one sentence for the
// start-up report on standard error. It never reaches a page; what reaches a
// page is a CommandError.

#include <string>
#include <utility>

namespace quillon::base {

// The process status of a start-up that failed: the one status the program's
// callers (an installer, a service wrapper, the tests) can tell from a crash.
inline constexpr int startup_failure_status = 101;

struct StartupError {
  // Made from the sentence itself, so `std::unexpected("…")` reads as one.
  StartupError(std::string why) : message(std::move(why)) {}  // NOLINT(google-explicit-constructor)
  StartupError(const char* why) : message(why) {}             // NOLINT(google-explicit-constructor)

  std::string message;
  bool operator==(const StartupError&) const = default;
};

}  // namespace quillon::base
