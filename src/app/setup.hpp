#pragma once
// The one-shot set-up step: settles the hosted address, opens the offline
// store, grants the hosted origin the printing and store commands, composes
// the connectivity script and opens the window `main` on the launcher page.

#include <expected>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "base/url.hpp"
#include "shell/app_handle.hpp"
#include "shell/window.hpp"

namespace quillon::app {

inline constexpr std::string_view store_file_name = "offline.sqlite3";
inline constexpr std::string_view main_window_label = "main";
inline constexpr std::string_view launcher_page = "index.html";

// The connectivity script with the hosted address filled in.
std::string injected_script(const base::Url& hosted_address);

// The window `main`: launcher page, title, sizes, script and navigation hook.
shell::WindowSpec main_window(std::shared_ptr<shell::AppHandle> app,
                              const base::Url& hosted_address, std::string script);

// printer.json lies beside the store; earlier versions kept it in the
// per-user config folder. Copies that file over when it is the only one.
void adopt_earlier_printer_file(const shell::AppHandle& app);

// Runs the set-up step with the given hosted address text; a text that does
// not parse stops the process (`base::startup_failure_status`).
std::expected<void, base::StartupError> set_up_app_with(std::shared_ptr<shell::AppHandle> app,
                                                        std::string_view app_url);

// The set-up step as the shell calls it, with the built-in hosted address.
std::expected<void, base::StartupError> set_up_app(std::shared_ptr<shell::AppHandle> app);

}  // namespace quillon::app
