#include <fstream>
#include <sstream>
#include <system_error>

#include "platform/files.hpp"
#include "platform/folders.hpp"
#include "printer/printer.hpp"
#include "shell/app_handle.hpp"

namespace quillon::printer {

namespace {

constexpr std::string_view kAppIdentifier = "com.quillon.desktop";
constexpr std::string_view kFileName = "printer.json";

bool write_all(const std::filesystem::path& path, std::string_view bytes) {
  auto file = platform::OutputFile::create(path, platform::OutputFile::Mode::replace);
  if (!file) return false;
  const bool written =
      file->write({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
  // A failed close can mean the bytes never reached the disk.
  return file->close() && written;
}

}  // namespace

std::expected<std::filesystem::path, CommandError> printer_settings_path(
    const shell::AppHandle* app) {
  std::optional<std::filesystem::path> folder;
  if (app && app->folders().app_config) {
    folder = app->folders().app_config();
  } else if (auto config = platform::user_config_dir()) {
    folder = *config / kAppIdentifier;
  }
  if (!folder) return std::unexpected(base::errors::settings_folder_missing());
  return *folder / kFileName;
}

std::optional<PrinterSettings> load_printer_settings(const shell::AppHandle* app) {
  const auto path = printer_settings_path(app);
  if (!path) return std::nullopt;
  std::ifstream file(*path, std::ios::binary);
  if (!file) return std::nullopt;
  std::ostringstream text;
  text << file.rdbuf();
  if (file.bad()) return std::nullopt;
  // The JSON reader refuses text that is not UTF-8.
  auto settings = parse_printer_settings(text.view());
  if (!settings) return std::nullopt;
  return *settings;
}

std::expected<void, CommandError> save_printer_settings(const shell::AppHandle* app,
                                                        const PrinterSettings& settings) {
  if (auto valid = validate_connection(settings.connection); !valid) return valid;
  const auto path = printer_settings_path(app);
  if (!path) return std::unexpected(path.error());
  if (path->has_parent_path()) {
    std::error_code error;
    std::filesystem::create_directories(path->parent_path(), error);
    if (error) return std::unexpected(base::errors::printer_save_failed());
  }
  const std::string bytes = write_printer_settings_pretty(settings);
  if (!write_all(*path, bytes)) return std::unexpected(base::errors::printer_save_failed());
  return {};
}

}  // namespace quillon::printer
