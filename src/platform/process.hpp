#pragma once
// Starting another program and learning about our own. On Windows the start is
// ShellExecuteW with the arguments joined by spaces; here it is posix_spawn of
// the program with the arguments as they are.

#include <cstdio>
#include <cstdlib>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace quillon::platform {

// Starts the program detached; nothing waits for it. The error is a cause for
// diagnostics only.
std::expected<void, std::string> start_program(const std::string& program,
                                               const std::vector<std::string>& arguments);

std::optional<std::filesystem::path> own_executable_path();
// An environment variable's value as text; none when it is not set, or (on
// Windows) not valid Unicode. Elsewhere the bytes come as they are.
std::optional<std::string> environment_value(const char* name);
// The running program's command-line arguments without its own path.
std::vector<std::string> own_arguments();

// Ends the process with `status` at once: standard output is flushed, nothing
// else of the program runs (no destructors, no exit handlers).
[[noreturn]] inline void end_process(int status) {
  std::fflush(stdout);
  std::_Exit(status);
}

}  // namespace quillon::platform
