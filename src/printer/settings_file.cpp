/*
 * Keeps the printer settings in one file inside a folder the caller names. Saving checks the
 * connection, makes the folder, formats the settings and replaces the file; loading reads the
 * whole file and passes it through parse_printer_settings. Loading does not repeat the connection
 * check, so a loaded address may still be refused when something is sent.
 */
#include "printer/settings_file.hpp"

#include <fstream>
#include <sstream>
#include <system_error>

#include "platform/files.hpp"
#include "printer/settings.hpp"
#include "printer/validate.hpp"

namespace quillon::printer {

namespace {

bool write_all(const std::filesystem::path& path, std::string_view bytes) {
  auto file = platform::OutputFile::create(path, platform::OutputFile::Mode::replace);
  if (!file) return false;
  // The write's result is kept first so that close() runs even after a failed write.
  const bool written =
      file->write({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
  // A failed close can mean the bytes never reached the disk.
  return file->close() && written;
}

}  // namespace

std::filesystem::path printer_settings_path(const std::filesystem::path& folder) {
  return folder / settings_file_name;
}

std::optional<PrinterSettings> load_printer_settings(const std::filesystem::path& folder) {
  std::ifstream file(printer_settings_path(folder), std::ios::binary);
  if (!file) return std::nullopt;
  std::ostringstream text;
  // An empty file leaves the text empty, which the parser then refuses.
  text << file.rdbuf();
  if (file.bad()) return std::nullopt;
  // The JSON reader refuses text that is not UTF-8.
  auto settings = parse_printer_settings(text.view());
  if (!settings) return std::nullopt;
  return *settings;
}

std::expected<void, CommandError> save_printer_settings(const std::filesystem::path& folder,
                                                        const PrinterSettings& settings) {
  // Checked before the disk is touched, so a refused connection leaves the existing file as it
  // was.
  if (auto valid = validate_connection(settings.connection); !valid)
    return std::unexpected(std::move(valid.error()));
  // The error_code overload reports failure without throwing, and a folder that already exists is
  // no error.
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (error) return std::unexpected(base::errors::printer_save_failed());
  const std::string bytes = write_printer_settings_pretty(settings);
  if (!write_all(printer_settings_path(folder), bytes))
    return std::unexpected(base::errors::printer_save_failed());
  return {};
}

}  // namespace quillon::printer
