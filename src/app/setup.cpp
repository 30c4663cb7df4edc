/*
 * Takes the app from an address text to an open window, stopping at the first required step that
 * fails. The address is parsed once, and that value feeds the capability, the script and the
 * navigation hook, so all three agree. The store is managed and the capability granted before the
 * window is built, so they are in place by the time a page can ask for them. An address that
 * doesn't parse ends the process, while later failures return to the caller.
 */
#include "app/setup.hpp"

#include <system_error>

#include "app/navigation.hpp"
#include "app/offline_banner_script.hpp"
#include "base/startup_error.hpp"
#include "build_settings.hpp"
#include "context/configuration.hpp"
#include "context/grants.hpp"
#include "platform/folders.hpp"
#include "printer/settings_file.hpp"
#include "shell/shell.hpp"
#include "store/store.hpp"

namespace quillon::app {

std::string injected_script(const base::Url& hosted_address) {
  return offline_banner_script(hosted_address.href());
}

shell::WindowSpec main_window(std::shared_ptr<shell::AppHandle> app,
                              const base::Url& hosted_address, std::string script) {
  shell::WindowSpec spec;
  spec.label = main_window_label;
  spec.page = launcher_page;
  spec.title = context::app_identity().product_name;
  spec.inner_size = {1280, 800};
  spec.min_inner_size = shell::LogicalSize{1024, 640};
  spec.main_frame_scripts.push_back(std::move(script));
  // The hook holds its own copy of the address and a share of the handle, so it stays usable after
  // the set-up call has returned.
  spec.on_navigation = [app = std::move(app), hosted = hosted_address](
                           const base::Url& target, shell::NavigationFrame frame) {
    return navigation_verdict(*app, hosted, target, frame);
  };
  return spec;
}

void adopt_earlier_printer_file(const shell::AppHandle& app) {
  const auto config = platform::user_config_dir();
  // An unset resolver and one that finds no folder both end up as an empty optional.
  const auto folder = app.folders().app_config ? app.folders().app_config() : std::nullopt;
  if (!folder || !config) return;
  const auto path = *folder / printer::settings_file_name;
  const auto earlier = *config / context::app_identity().identifier / printer::settings_file_name;
  // The error_code overloads report instead of throwing, and the code is never read, so a file
  // system failure here doesn't stop start-up.
  std::error_code error;
  // An existing file at the new path wins, so settings saved there are not overwritten by the
  // earlier ones on a later start.
  if (earlier == path || std::filesystem::exists(path, error) ||
      !std::filesystem::is_regular_file(earlier, error))
    return;
  // A copy, not a move: the earlier file stays as it was if anything fails.
  std::filesystem::create_directories(path.parent_path(), error);
  std::filesystem::copy_file(earlier, path, error);
}

std::expected<void, base::StartupError> set_up_app_with(std::shared_ptr<shell::AppHandle> app,
                                                        std::string_view app_url) {
  auto hosted = base::Url::parse(app_url);
  // `*hosted` is used without another check below, which relies on `fail_fast` not returning.
  if (!hosted)
    shell::fail_fast("QLN_APP_URL is not a valid address: " + hosted.error(),
                     base::startup_failure_status);

  adopt_earlier_printer_file(*app);
  auto folder = app->folders().app_data ? app->folders().app_data() : std::nullopt;
  if (!folder) return std::unexpected("the application data folder could not be resolved");

  auto store = store::open_store(*folder / store_file_name);
  if (!store) return std::unexpected(store.error().message);
  app->manage(std::make_shared<store::OfflineStore>(std::move(*store)));

  if (auto granted = app->add_capability(context::hosted_app_capability(*hosted)); !granted)
    return std::unexpected(granted.error());

  auto window = main_window(app, *hosted, injected_script(*hosted));
  if (auto built = app->build_window(std::move(window)); !built)
    return std::unexpected(built.error());
  return {};
}

std::expected<void, base::StartupError> set_up_app(std::shared_ptr<shell::AppHandle> app) {
  return set_up_app_with(std::move(app), build::app_url);
}

}  // namespace quillon::app
