#pragma once
// The hand-over to the installer: what the download is, the installer's
// command line, and the start that ends this program.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "update/check.hpp"
#include "update/result.hpp"
#include "update/updater.hpp"

namespace quillon::update {

enum class DownloadKind { zip, nsis, msi };
std::optional<DownloadKind> recognise_download(std::span<const std::uint8_t> bytes);

std::string escape_msi_argument(std::string_view argument);

struct InstallerCommand {
  std::string program;
  std::vector<std::string> arguments;
  // The arguments joined with one space, as the Windows start takes them.
  std::string parameters() const;
};

// `installer` is the path of the written or extracted installer file.
InstallerCommand installer_command(InstallerKind kind, const std::filesystem::path& installer,
                                   InstallMode mode, const std::vector<std::string>& own_arguments,
                                   bool relaunch);

// Writes or extracts the installer, runs the clean-up, starts it and calls
// `exit(0)`. Returns only when starting failed, or when `exit` came back.
Result<void> hand_over_to_installer(const AvailableUpdate& update,
                                    std::span<const std::uint8_t> bytes,
                                    const std::function<void(int)>& exit);

}  // namespace quillon::update
