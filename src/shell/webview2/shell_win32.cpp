// The shell on Windows: the builder, the UI thread's COM apartment, the
// per-user folders, the command bridge, and the event loop that runs the
// set-up step once it is ready.

#include <cstdlib>

#include "context/app_context.hpp"
#include "platform/windows/utf16.hpp"
#include "shell/backend.hpp"
#include "shell/shell.hpp"
#include "shell/webview2/window_host.hpp"

namespace quillon::shell {

namespace {

#if defined(NDEBUG)
constexpr bool developer_features = false;
#else
constexpr bool developer_features = true;
#endif

}  // namespace

struct Shell::Impl {
  context::AppContext context;
  std::shared_ptr<AppHandle> app = std::make_shared<AppHandle>();
  std::shared_ptr<Bridge> bridge;
  SetupStep setup;
  std::unique_ptr<webview2::WindowHost> windows;
};

std::expected<Shell, base::StartupError> Builder::build(context::AppContext context) {
  // The web view's callbacks come on this thread, a single-threaded apartment.
  if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)))
    return std::unexpected("the UI thread's COM apartment could not be entered");
  auto impl = std::make_unique<Shell::Impl>();
  impl->context = std::move(context);
  impl->setup = std::move(setup_);
  Shell::Impl* raw = impl.get();

  auto& app = *impl->app;
  // The store and printer.json in the roaming folder, the web view's own data
  // in the local one.
  fill_in_handle(app, impl->context.config.identity.identifier);
  auto web_data = app.folders().app_local();
  if (!web_data) return std::unexpected("the web view's data folder could not be found");

  auto bridge =
      start_bridge(impl->app, impl->context.authority, std::move(handler_), std::move(plugins_));
  if (!bridge) return std::unexpected(bridge.error());
  impl->bridge = std::move(*bridge);

  // The loader beside the program; it is asked for a runtime only when a
  // window is made, so a PC without one gets its notice there.
  const auto title =
      platform::windows::to_utf16(raw->context.config.identity.product_name).value_or(L"");
  auto environment = webview2::loader_environment_factory();
  if (!environment) {
    // A program with no console: the user sees this, the report goes to standard error.
    webview2::message_box_notice(title)(webview2::missing_loader_notice);
    return std::unexpected(environment.error());
  }
  impl->windows = std::make_unique<webview2::WindowHost>(webview2::WindowHost::Parts{
      std::move(*environment), webview2::message_box_notice(title), *web_data,
      webview2::PageHost{&raw->context, impl->bridge, nullptr, developer_features, nullptr,
                         nullptr}});
  if (!impl->windows->ui()->ready())
    return std::unexpected("the UI thread's message window could not be created");
  app.set_build_window(
      [raw](WindowSpec spec) { return raw->windows->build_window(std::move(spec)); });
  return Shell(std::move(impl));
}

Shell::Shell(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Shell::Shell(Shell&&) noexcept = default;
Shell& Shell::operator=(Shell&&) noexcept = default;
Shell::~Shell() = default;

void Shell::run() {
  Impl* impl = impl_.get();
  impl->windows->ui()->post([impl] {
    run_setup_step(impl->setup, impl->app);
    if (impl->windows->empty()) PostQuitMessage(0);
  });
  impl->windows->run_loop();
  impl->windows->ui()->close();
  std::_Exit(0);
}

}  // namespace quillon::shell
