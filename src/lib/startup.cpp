/*
 * Starts the program: it sets up a builder with the plugins, the command handler and the set-up
 * step, builds the application context on a thread of its own, then builds the shell and runs it.
 * If the context or the shell cannot be built, the reason goes to fail_fast with 101. The two
 * threads share one ContextJob without a lock, because creating and joining the thread puts their
 * accesses in order.
 */
#include "lib/startup.hpp"

#include <pthread.h>

#include <cstring>
#include <optional>

#include "lib/command_handler.hpp"
#include "lib/setup.hpp"
#include "platform/opener.hpp"
#include "shell/shell.hpp"

namespace quillon::lib {

namespace {

// The thread moves the table out and stores the result. An empty optional means that nothing was
// stored, which is distinct from a stored error.
struct ContextJob {
  context::AssetTable table;
  std::optional<std::expected<context::AppContext, context::ContextBuildError>> result;
};

void* build_context(void* data) {
  auto* job = static_cast<ContextJob*>(data);
  // A std::exception is turned into an ordinary error here, since one that escaped the thread's
  // start function would end the program.
  try {
    job->result = context::build_app_context(std::move(job->table));
  } catch (const std::exception& error) {
    job->result = std::unexpected(context::ContextBuildError{error.what()});
  }
  return nullptr;
}

shell::Plugin url_opener_plugin() {
  return {"opener",
          [](shell::AppHandle& app) -> std::expected<void, std::string> {
            app.manage<platform::UrlOpener>(platform::system_url_opener());
            return {};
          },
          nullptr};
}

shell::Plugin updater_plugin() {
  return {"updater",
          [](shell::AppHandle& app) -> std::expected<void, std::string> {
            app.manage(std::make_shared<context::UpdaterSettings>(context::updater_settings()));
            return {};
          },
          nullptr};
}

}  // namespace

std::expected<context::AppContext, std::string> build_context_on_thread(
    context::AssetTable table) {
  // The job can live in this frame because the join below comes before the function returns.
  ContextJob job{std::move(table), std::nullopt};
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_attr_setstacksize(&attributes, context_thread_stack);
  pthread_t thread;
  int created = pthread_create(&thread, &attributes, build_context, &job);
  pthread_attr_destroy(&attributes);
  // pthread_create returns its error number instead of setting errno, so that number goes straight
  // to strerror.
  if (created != 0)
    return std::unexpected(std::string("unable to create thread with 8MiB stack: ") +
                           std::strerror(created));
  pthread_join(thread, nullptr);
  if (!job.result || !*job.result)
    return std::unexpected("the compiled-in context failed while it was being built: " +
                           (job.result ? job.result->error().message : std::string("no result")));
  // The first star opens the optional, the second the expected; both were checked above.
  return std::move(**job.result);
}

void run() {
  auto builder = shell::Builder::with_defaults();
  builder.plugin(url_opener_plugin())
      .plugin(updater_plugin())
      .command_handler(dispatch_command)
      .setup(set_up_app);

  auto context = build_context_on_thread(context::compiled_asset_table());
  // The context is dereferenced next, so this relies on fail_fast not returning.
  if (!context) shell::fail_fast(context.error(), 101);

  auto shell = builder.build(std::move(*context));
  if (!shell) shell::fail_fast("Quillon could not start: " + shell.error(), 101);
  shell->run();
}

}  // namespace quillon::lib
