/*
 * Brings the process from nothing to its event loop. Failures travel upwards as `std::expected`
 * values until `run`, which ends the process with their message. The context is built on a second
 * thread, but the starting thread waits for it, so the two never work at the same time. The work
 * reaches that thread as a pointer to the caller's function object, and its result comes back
 * through a captured local.
 */
#include "app/startup.hpp"

#include <pthread.h>

#include <cstdlib>
#include <cstring>
#include <optional>

#include "app/setup.hpp"
#include "base/startup_error.hpp"
#include "commands/commands.hpp"
#include "context/configuration.hpp"
#include "platform/opener.hpp"
#include "shell/shell.hpp"
#include "update/updater.hpp"

namespace quillon::app {

namespace {

// `data` points at the `work` parameter of `run_on_context_thread`, which stays alive until the
// join. Nothing here catches, so the work must handle its own exceptions.
void* run_work(void* data) {
  (*static_cast<std::function<void()>*>(data))();
  return nullptr;
}

shell::Plugin url_opener_plugin() {
  return {"opener",
          [](shell::AppHandle& app) -> std::expected<void, base::StartupError> {
            app.manage<platform::UrlOpener>(platform::system_url_opener());
            return {};
          },
          nullptr};
}

// The compiled-in updater settings.
context::UpdaterSettings compiled_updater_settings() {
  auto settings = context::updater_settings();
#if defined(QLN_AUTOMATION_HARNESS)
  // The test harness points the updater at its own loopback service and key.
  const char* endpoint = std::getenv("QLN_TEST_UPDATE_ENDPOINT");
  const char* pubkey = std::getenv("QLN_TEST_UPDATE_PUBKEY");
  // Both variables must be set and non-empty. One alone changes nothing, so the harness endpoint
  // is never combined with the compiled-in key.
  if (endpoint && *endpoint && pubkey && *pubkey) {
    settings.endpoints = {endpoint};
    settings.pubkey = pubkey;
  }
#endif
  return settings;
}

shell::Plugin updater_plugin() {
  return {"updater",
          [](shell::AppHandle& app) -> std::expected<void, base::StartupError> {
            // An updater that cannot be made leaves the update commands nothing
            // to check, as if offline; the program runs on. The handle lives
            // as long as the process.
            update::UpdaterEnvironment environment;
            environment.before_exit = [&app] { app.clean_up_before_exit(); };
            environment.after_failed_start = [&app] { app.undo_clean_up(); };
            if (auto updater = update::make_updater(compiled_updater_settings(), environment))
              app.manage(std::make_shared<update::Updater>(std::move(*updater)));
            return {};
          },
          nullptr};
}

}  // namespace

std::expected<void, base::StartupError> run_on_context_thread(std::function<void()> work) {
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_attr_setstacksize(&attributes, context_thread_stack);
  pthread_t thread;
  int created = pthread_create(&thread, &attributes, run_work, &work);
  pthread_attr_destroy(&attributes);
  // `pthread_create` returns its error number rather than setting errno. The message spells out
  // 8MiB, so it has to change along with `context_thread_stack` (8 * 1024 * 1024 = 8388608 bytes).
  if (created != 0)
    return std::unexpected(std::string("unable to create thread with 8MiB stack: ") +
                           std::strerror(created));
  // The join keeps everything the work refers to on this stack alive, and makes its writes visible
  // here.
  pthread_join(thread, nullptr);
  return {};
}

std::expected<context::AppContext, base::StartupError> build_context_on_thread(
    context::AssetTable table) {
  // The optional tells three outcomes apart: empty when nothing was stored, otherwise an error or
  // a context.
  std::optional<std::expected<context::AppContext, base::StartupError>> result;
  auto started = run_on_context_thread([&result, table = std::move(table)]() mutable {
    // An exception leaving a thread's function would terminate the process, so each one becomes an
    // error that start-up can report.
    try {
      result = context::build_app_context(std::move(table));
    } catch (const std::exception& error) {
      result = std::unexpected(base::StartupError{error.what()});
    } catch (...) {
      result = std::unexpected(base::StartupError{"unknown failure"});
    }
  });
  if (!started) return std::unexpected(started.error());
  if (!result || !*result)
    return std::unexpected("the compiled-in context failed while it was being built: " +
                           (result ? result->error().message : std::string("no result")));
  // The first `*` opens the optional and the second the expected; both were checked above.
  return std::move(**result);
}

void run() {
  auto builder = shell::Builder::with_defaults();
  builder.plugin(url_opener_plugin())
      .plugin(updater_plugin())
      .command_handler(commands::dispatch_command)
      .setup(set_up_app);

  auto context = build_context_on_thread(context::compiled_asset_table());
  if (!context) shell::fail_fast(context.error().message, base::startup_failure_status);

  // This local doesn't hide the namespace in `shell::fail_fast`, because a variable is ignored
  // when a name before `::` is looked up.
  auto shell = builder.build(std::move(*context));
  if (!shell)
    shell::fail_fast("Quillon could not start: " + shell.error().message,
                     base::startup_failure_status);
  shell->run();
}

}  // namespace quillon::app
