#pragma once
// What the shell benchmarks share: a throw-away home for the program's
// folders, and the set-up step's own work with one extra page script beside
// the connectivity script.

#include <gtk/gtk.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <expected>
#include <filesystem>
#include <memory>
#include <string>

#include "app/setup.hpp"
#include "platform/opener.hpp"
#include "shell/command_call.hpp"
#include "shell/shell.hpp"
#include "store/store.hpp"

namespace quillon::bench {

// GTK on a display, or a line saying the bench needs one.
inline bool open_display(const char* bench_name) {
  if (gtk_init_check()) return true;
  std::fprintf(stderr, "%s needs a display\n", bench_name);
  return false;
}

// The program's URL opener, as start-up plugs it in.
inline shell::Plugin opener_plugin() {
  return {"opener",
          [](shell::AppHandle& app) -> std::expected<void, std::string> {
            app.manage<platform::UrlOpener>(platform::system_url_opener());
            return {};
          },
          nullptr};
}

// Keeps the launcher on its own page: nothing answers at the hosted address it
// is given, and no update is offered. True when `call` was one of those.
inline bool answer_without_network(const shell::CommandCall& call) {
  if (call.name == "hosted_url") {
    call.responder.resolve("http://127.0.0.1:9");
    return true;
  }
  if (call.name == "check_update") {
    call.responder.resolve(nullptr);
    return true;
  }
  return false;
}

// Points the XDG folders at a new temporary folder and gives it.
inline std::filesystem::path use_temporary_home(const std::string& name) {
  auto root = std::filesystem::temp_directory_path() / (name + "-" + std::to_string(getpid()));
  std::filesystem::create_directories(root);
  setenv("XDG_DATA_HOME", (root / "data").c_str(), 1);
  setenv("XDG_CACHE_HOME", (root / "cache").c_str(), 1);
  setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
  return root;
}

// The set-up step against the development hosted address, plus `script`.
inline std::expected<void, std::string> set_up_with_script(std::shared_ptr<shell::AppHandle> app,
                                                           std::string script) {
  auto hosted = base::Url::parse("http://localhost:3000").value();
  auto store = store::open_store(*app->folders().app_data() / app::store_file_name);
  if (!store) return std::unexpected(store.error().message);
  app->manage(std::make_shared<store::OfflineStore>(std::move(*store)));
  if (auto granted = app->add_capability(app::hosted_app_grant(hosted)); !granted)
    return std::unexpected(granted.error());
  auto spec = app::main_window(app, hosted, app::injected_script(hosted));
  spec.main_frame_scripts.push_back(std::move(script));
  return app->build_window(std::move(spec));
}

}  // namespace quillon::bench
