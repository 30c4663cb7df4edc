#include "commands/update_commands.hpp"

#include <atomic>
#include <memory>
#include <utility>

#include "commands/update_info.hpp"
#include "shell/async_runtime.hpp"
#include "update/check.hpp"
#include "update/fetch.hpp"
#include "update/handover.hpp"
#include "update/result.hpp"

namespace quillon::commands {

namespace {

void append_json_string(std::string& buffer, const std::string& text) {
  // Ordinary JSON escaping; non-ASCII characters are written as they are.
  buffer += nlohmann::json(text).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

void reject_update_failed(const shell::Responder& responder) {
  responder.reject(serialize_command_error(base::errors::update_failed()));
}

void guarded(const shell::Responder& responder, bool resolve_null, auto body) {
  try {
    body();
  } catch (...) {
    if (resolve_null)
      responder.resolve(nullptr);
    else
      reject_update_failed(responder);
  }
}

// Checks that may wait on the network at once: each launcher load starts one,
// and the network pool keeps a thread for an install beside them.
constexpr int concurrent_checks = static_cast<int>(shell::AsyncRuntime::network_threads) - 1;
std::atomic<int> checks_running{0};

// A place among the running checks, given back when the last copy goes; none
// when every place is taken.
std::shared_ptr<std::atomic<int>> take_check_place() {
  if (checks_running.fetch_add(1) >= concurrent_checks) {
    checks_running.fetch_sub(1);
    return nullptr;
  }
  return {&checks_running, [](std::atomic<int>* running) { running->fetch_sub(1); }};
}

}  // namespace

void serialize_update_info(const UpdateInfo& info, std::string& buffer) {
  buffer += "{\"version\":";
  append_json_string(buffer, info.version);
  buffer += ",\"notes\":";
  if (info.notes)
    append_json_string(buffer, *info.notes);
  else
    buffer += "null";
  buffer += '}';
}

std::string serialize_update_result(const std::optional<UpdateInfo>& info) {
  std::string buffer;
  buffer.reserve(128);
  if (info)
    serialize_update_info(*info, buffer);
  else
    buffer += "null";
  return buffer;
}

void check_update_body(const Dependencies& deps, NoArgs, const shell::Responder& responder) {
  guarded(responder, true, [&] {
    auto updater = deps.updater;
    if (!updater) return responder.resolve(nullptr);
    // With as many checks waiting already, this one counts as failed.
    auto place = take_check_place();
    if (!place) return responder.resolve(nullptr);
    using Found = update::Result<std::optional<update::AvailableUpdate>>;
    shell::AsyncRuntime::global().run_network<Found>(
        [updater, place] { return update::check_for_update(*updater); },
        [responder](Found found) {
          guarded(responder, true, [&] {
            std::optional<UpdateInfo> info;
            if (found && *found) info = UpdateInfo{(*found)->version, (*found)->notes};
            responder.resolve_text(serialize_update_result(info));
          });
        },
        std::unexpected(update::Failure{"the check died"}));
  });
}

void install_update_body(const Dependencies& deps, NoArgs, const shell::Responder& responder) {
  guarded(responder, false, [&] {
    auto updater = deps.updater;
    if (!updater) return reject_update_failed(responder);
    using Ready = std::optional<std::pair<update::AvailableUpdate, std::vector<std::uint8_t>>>;
    shell::AsyncRuntime::global().run_network<Ready>(
        // A check of its own, then the download and its signature.
        [updater]() -> Ready {
          auto found = update::check_for_update(*updater);
          if (!found || !*found) return std::nullopt;
          auto bytes = update::fetch_update(**found);
          if (!bytes) return std::nullopt;
          return Ready{std::in_place, std::move(**found), std::move(*bytes)};
        },
        // The hand-over runs on the worker thread that gets the answer.
        [responder, exit = deps.exit](Ready ready) {
          guarded(responder, false, [&] {
            if (!ready) return reject_update_failed(responder);
            auto handed =
                update::hand_over_to_installer(ready->first, ready->second, [exit](int status) {
                  if (exit) exit(status);
                });
            if (!handed) return reject_update_failed(responder);
            // The installer started and the exit came back (only where exit is
            // not immediate): the installer relaunches us, so the call stays open.
          });
        },
        Ready{});
  });
}

}  // namespace quillon::commands
