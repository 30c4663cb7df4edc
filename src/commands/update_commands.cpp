#include <memory>
#include <utility>

#include "commands/commands.hpp"
#include "commands/update_info.hpp"
#include "shell/app_handle.hpp"
#include "shell/async_runtime.hpp"
#include "update/update.hpp"

namespace quillon::commands {

namespace {

void append_json_string(std::string& buffer, const std::string& text) {
  // Ordinary JSON escaping; non-ASCII characters are written as they are.
  buffer += nlohmann::json(text).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

void reject_update_failed(const shell::Responder& responder) {
  responder.reject(serialize_command_error(base::update_failed_error()));
}

// The network wait goes to the blocking pool; `then` continues on a worker,
// with `on_throw` when the work died, so the call is still answered.
template <class Work, class Then>
void off_worker(Work work, Then then, std::invoke_result_t<Work&> on_throw) {
  using R = std::invoke_result_t<Work&>;
  shell::AsyncRuntime::global().run_blocking(
      [work = std::move(work), then = std::move(then), on_throw = std::move(on_throw)]() mutable {
        auto result = std::make_shared<R>(std::move(on_throw));
        try {
          *result = work();
        } catch (...) {
        }
        shell::AsyncRuntime::global().spawn(
            [then = std::move(then), result]() mutable { then(std::move(*result)); });
      });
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

void check_update_command(shell::CommandCall call) {
  // No page arguments: the payload is ignored.
  run_async(std::move(call), [](shell::CommandCall& call) {
    auto responder = call.responder;
    auto app = call.app;
    guarded(responder, true, [&] {
      auto updater = app ? update::updater_for_app(*app)
                         : std::unexpected(update::Failure{"no application handle"});
      if (!updater) return responder.resolve(nullptr);
      off_worker([updater = std::move(*updater)] { return update::check_for_update(updater); },
                 [responder](update::Result<std::optional<update::AvailableUpdate>> found) {
                   guarded(responder, true, [&] {
                     std::optional<UpdateInfo> info;
                     if (found && *found) info = UpdateInfo{(*found)->version, (*found)->notes};
                     responder.resolve_text(serialize_update_result(info));
                   });
                 },
                 std::unexpected(update::Failure{"the check died"}));
    });
  });
}

void install_update_command(shell::CommandCall call) {
  run_async(std::move(call), [](shell::CommandCall& call) {
    auto responder = call.responder;
    auto app = call.app;
    guarded(responder, false, [&] {
      auto updater = app ? update::updater_for_app(*app)
                         : std::unexpected(update::Failure{"no application handle"});
      if (!updater) return reject_update_failed(responder);
      using Ready = std::optional<std::pair<update::AvailableUpdate, std::vector<std::uint8_t>>>;
      off_worker(
          // A check of its own, then the download and its signature.
          [updater = std::move(*updater)]() -> Ready {
            auto found = update::check_for_update(updater);
            if (!found || !*found) return std::nullopt;
            auto bytes = update::fetch_update(**found);
            if (!bytes) return std::nullopt;
            return Ready{std::in_place, std::move(**found), std::move(*bytes)};
          },
          [responder, app](Ready ready) {
            guarded(responder, false, [&] {
              if (!ready) return reject_update_failed(responder);
              auto handed = update::hand_over_to_installer(
                  ready->first, ready->second, [app](int status) { app->exit(status); });
              if (!handed) return reject_update_failed(responder);
              // The installer started and the exit came back (only where exit is
              // not immediate): the installer relaunches us, so the call stays open.
            });
          },
          Ready{});
    });
  });
}

}  // namespace quillon::commands
