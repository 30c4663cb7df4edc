#pragma once
// printer.json in the program's config folder: found, loaded and saved. Blocks
// on the disk.

#include <expected>
#include <filesystem>
#include <optional>
#include <string_view>

#include "base/command_error.hpp"
#include "printer/settings.hpp"

namespace quillon::printer {

using base::CommandError;

// The settings file's name in the program's folder.
inline constexpr std::string_view settings_file_name = "printer.json";

// printer.json in the program's config folder `folder`.
std::filesystem::path printer_settings_path(const std::filesystem::path& folder);
// None for every failure: no file, unreadable or refused text.
std::optional<PrinterSettings> load_printer_settings(const std::filesystem::path& folder);
// Validates, then writes the file in place, making the folder when it is not
// there yet; answers the save's CommandError.
std::expected<void, CommandError> save_printer_settings(const std::filesystem::path& folder,
                                                        const PrinterSettings& settings);

}  // namespace quillon::printer
