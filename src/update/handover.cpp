/*
 * Turns downloaded bytes into a running installer and then ends the program. The first bytes
 * decide the route: an archive is unpacked into a fresh folder and searched for an installer,
 * while a bare installer is written there as one file. The installer kind then shapes the command
 * line, including the arguments for a relaunch. The order at the end matters: the before_exit
 * callback, the start of the installer, then exit, with after_failed_start called if the start
 * fails.
 */
#include "update/handover.hpp"

#include <zip.h>

#include <cstdlib>
#include <cstring>
#include <memory>

#include "base/utf8.hpp"
#include "platform/files.hpp"
#include "platform/process.hpp"
#include "update/check.hpp"
#include "update/result.hpp"
#include "update/updater.hpp"

namespace quillon::update {

namespace fs = std::filesystem;

namespace {

Failure fail(std::string cause) { return Failure{std::move(cause)}; }

bool starts_with_bytes(std::span<const std::uint8_t> bytes,
                       std::initializer_list<std::uint8_t> prefix) {
  // The size test must come first, since std::equal reads as many bytes as the prefix has.
  return bytes.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), bytes.begin());
}

// A new file that may not exist yet; never follows a link.
Result<void> write_new_file(const fs::path& path, std::span<const std::uint8_t> bytes) {
  auto file = platform::OutputFile::create(path, platform::OutputFile::Mode::new_executable);
  if (!file) return std::unexpected(fail("cannot create " + path.string()));
  if (!file->write(bytes) || !file->close()) {
    return std::unexpected(fail("cannot write " + path.string()));
  }
  return {};
}

Result<fs::path> make_update_folder(const Updater& updater, const std::string& version) {
  auto folder = platform::make_unique_folder(updater.temp_dir,
                                             updater.product_name + "-" + version + "-updater-");
  if (!folder) return std::unexpected(fail("cannot make the update folder"));
  return *folder;
}

// The entry's name as a path inside the folder, or none when it would leave it.
std::optional<fs::path> entry_path(std::string_view name) {
  // A backslash is no separator in ZIP names; read as one elsewhere, so refused.
  if (name.empty() || name.front() == '/' || name.find('\\') != name.npos) return std::nullopt;
  fs::path relative;
  std::size_t start = 0;
  bool first = true;
  // The bound includes name.size(), so a trailing slash gives one last empty part, which is
  // skipped. "a/./b//c" comes out as a/b/c.
  while (start <= name.size()) {
    std::size_t end = name.find('/', start);
    if (end == std::string_view::npos) end = name.size();
    std::string_view part = name.substr(start, end - start);
    // Refused rather than resolved, so even "a/../b" fails.
    if (part == "..") return std::nullopt;
    if (first && part.find(':') != std::string_view::npos) return std::nullopt;  // a drive
    // Entry names are UTF-8 on every system.
    if (!part.empty() && part != ".")
      relative /= std::u8string(reinterpret_cast<const char8_t*>(part.data()), part.size());
    first = false;
    start = end + 1;
  }
  // Names such as "." or "./" leave nothing to create.
  if (relative.empty()) return std::nullopt;
  return relative;
}

struct ZipCloser {
  // zip_discard closes without writing anything back, which suits an archive opened read-only.
  void operator()(zip_t* z) const { zip_discard(z); }
};
struct ZipFileCloser {
  void operator()(zip_file_t* f) const { zip_fclose(f); }
};

Result<void> extract_zip(std::span<const std::uint8_t> bytes, const fs::path& folder) {
  zip_error_t error;
  zip_error_init(&error);
  // The 0 tells libzip not to free the buffer. It is not copied either, so `bytes` must stay valid
  // until the archive is closed.
  zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
  if (!source) {
    zip_error_fini(&error);
    return std::unexpected(fail("zip source"));
  }
  std::unique_ptr<zip_t, ZipCloser> archive(zip_open_from_source(source, ZIP_RDONLY, &error));
  zip_error_fini(&error);
  if (!archive) {
    // libzip takes over the source only when the open succeeds; after a failure it still belongs
    // to this function.
    zip_source_free(source);
    return std::unexpected(fail("not a readable ZIP archive"));
  }
  zip_int64_t count = zip_get_num_entries(archive.get(), 0);
  for (zip_int64_t i = 0; i < count; ++i) {
    auto index = static_cast<zip_uint64_t>(i);
    zip_stat_t stat;
    if (zip_stat_index(archive.get(), index, 0, &stat) != 0 || !(stat.valid & ZIP_STAT_NAME)) {
      return std::unexpected(fail("zip entry"));
    }
    std::string_view name = stat.name;
    auto relative = entry_path(name);
    if (!relative)
      return std::unexpected(fail("zip entry leaves the folder: " + std::string(name)));
    fs::path target = folder / *relative;
    std::error_code ec;
    // A trailing slash marks a folder entry. back() is valid here because entry_path has already
    // refused empty names.
    if (name.back() == '/') {
      fs::create_directories(target, ec);
      if (ec) return std::unexpected(fail("cannot make " + target.string()));
      continue;
    }
    // An archive need not list its folders, or may list them after their files, so the parents are
    // made for each file.
    fs::create_directories(target.parent_path(), ec);
    if (ec) return std::unexpected(fail("cannot make " + target.parent_path().string()));
    std::unique_ptr<zip_file_t, ZipFileCloser> entry(zip_fopen_index(archive.get(), index, 0));
    if (!entry) return std::unexpected(fail("cannot read zip entry " + std::string(name)));
    // Streamed to the file, so a large entry is never held twice.
    auto file = platform::OutputFile::create(target, platform::OutputFile::Mode::new_only);
    if (!file) return std::unexpected(fail("cannot create " + target.string()));
    std::uint8_t buffer[64 * 1024];
    while (true) {
      // zip_fread gives the number of bytes read, 0 at the end of the entry and a negative number
      // on error.
      zip_int64_t n = zip_fread(entry.get(), buffer, sizeof buffer);
      if (n < 0) return std::unexpected(fail("broken zip entry " + std::string(name)));
      if (n == 0) break;
      if (!file->write(std::span(buffer, static_cast<std::size_t>(n)))) {
        return std::unexpected(fail("cannot write " + target.string()));
      }
    }
    if (!file->close()) return std::unexpected(fail("cannot write " + target.string()));
  }
  return {};
}

// Uses the full path under SYSTEMROOT, for example "C:\Windows\System32\msiexec.exe", and the bare
// name when the variable is unset or not UTF-8.
std::string msiexec_program() {
  const auto root = platform::environment_value("SYSTEMROOT");
  if (root && base::is_utf8(*root)) return *root + "\\System32\\msiexec.exe";
  return "msiexec.exe";
}

}  // namespace

// Looks only at the leading bytes, so it tells which route to take, not whether the file is
// complete. Input too short for a pattern does not match it.
std::optional<DownloadKind> recognise_download(std::span<const std::uint8_t> bytes) {
  if (bytes.size() >= 4 && bytes[0] == 0x50 && bytes[1] == 0x4B &&
      ((bytes[2] == 0x03 && bytes[3] == 0x04) || (bytes[2] == 0x05 && bytes[3] == 0x06) ||
       (bytes[2] == 0x07 && bytes[3] == 0x08))) {
    return DownloadKind::zip;
  }
  if (starts_with_bytes(bytes, {0x50, 0x4B, 0x30, 0x30, 0x50, 0x4B, 0x03, 0x04})) {
    return DownloadKind::zip;
  }
  if (starts_with_bytes(bytes, {0x4D, 0x5A})) return DownloadKind::nsis;
  if (starts_with_bytes(bytes, {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1})) {
    return DownloadKind::msi;
  }
  return std::nullopt;
}

// Prepares one argument for the quoted LAUNCHAPPARGS value, where a doubled quote stands for one
// literal quote. An argument without spaces or quotes passes unchanged, and an empty one becomes
// two literal quotes so that it is not lost.
std::string escape_msi_argument(std::string_view argument) {
  if (argument.empty()) return "\"\"\"\"";
  if (argument.find_first_of(" \"") == std::string_view::npos) return std::string(argument);
  std::string escaped;
  for (char c : argument) {
    if (c == '"')
      escaped += "\"\"\"\"";
    else
      escaped += c;
  }
  if (escaped.starts_with('-')) {
    // For an option, only the part after the first equals sign is quoted: --name=a b becomes
    // --name=""a b"".
    if (auto eq = escaped.find('='); eq != std::string::npos) {
      return escaped.substr(0, eq) + "=\"\"" + escaped.substr(eq + 1) + "\"\"";
    }
  }
  return "\"\"" + escaped + "\"\"";
}

// Joins with single spaces and adds no quoting, so arguments that need quotes must already carry
// them.
std::string InstallerCommand::parameters() const {
  std::string text;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    if (i) text += ' ';
    text += arguments[i];
  }
  return text;
}

InstallerCommand installer_command(InstallerKind kind, const fs::path& installer, InstallMode mode,
                                   const std::vector<std::string>& own_arguments, bool relaunch) {
  InstallerCommand command;
  auto& args = command.arguments;
  if (kind == InstallerKind::nsis) {
    command.program = installer.string();
    if (mode == InstallMode::quiet) args.push_back("/S");
    if (mode == InstallMode::passive) args.push_back("/P");
    args.push_back("/UPDATE");
    if (relaunch) {
      // basic_ui gets none of /S, /P and /R. In quiet mode with one own argument --x, the list is
      // /S /UPDATE /R /ARGS --x.
      if (mode != InstallMode::basic_ui) args.push_back("/R");
      args.push_back("/ARGS");
      // The own arguments go in as separate items, without the escaping used for msiexec.
      args.insert(args.end(), own_arguments.begin(), own_arguments.end());
    }
    return command;
  }
  command.program = msiexec_program();
  args = {"/i", "\"" + installer.string() + "\""};
  args.push_back(mode == InstallMode::basic_ui ? "/qb+"
                 : mode == InstallMode::quiet  ? "/quiet"
                                               : "/passive");
  args.push_back("/promptrestart");
  if (relaunch) {
    // All own arguments must fit into one property. From --open and "a b" comes
    // LAUNCHAPPARGS="--open ""a b""".
    std::string joined;
    for (std::size_t i = 0; i < own_arguments.size(); ++i) {
      if (i) joined += ' ';
      joined += escape_msi_argument(own_arguments[i]);
    }
    args.push_back("AUTOLAUNCHAPP=True");
    args.push_back("LAUNCHAPPARGS=\"" + joined + "\"");
  }
  return command;
}

// Expects the bytes as fetch_update returned them; the signature is not checked again here. An
// unrecognised download fails before a folder is made or a callback runs.
Result<void> hand_over_to_installer(const AvailableUpdate& update,
                                    std::span<const std::uint8_t> bytes,
                                    const std::function<void(int)>& exit) {
  const Updater& updater = update.updater;
  auto kind = recognise_download(bytes);
  if (!kind) return std::unexpected(fail("not a recognised installer"));
  auto folder = make_update_folder(updater, update.version);
  if (!folder) return std::unexpected(folder.error());

  fs::path installer;
  InstallerKind installer_kind = InstallerKind::nsis;
  bool written = false;
  if (*kind == DownloadKind::zip) {
    if (auto extracted = extract_zip(bytes, *folder); !extracted) return extracted;
    std::error_code ec;
    // Looks at the top level only and takes the first match. The order of a directory listing is
    // unspecified, so an archive should hold a single installer there.
    for (const auto& entry : fs::directory_iterator(*folder, ec)) {
      auto extension = entry.path().extension();
      // A folder named like an installer is not one.
      if ((extension == ".exe" || extension == ".msi") && entry.is_regular_file(ec)) {
        installer = entry.path();
        installer_kind = extension == ".msi" ? InstallerKind::msi : InstallerKind::nsis;
        break;
      }
    }
    if (ec || installer.empty()) return std::unexpected(fail("no installer in the archive"));
    // The execute permission is added only for an installer that is started directly; an MSI is
    // opened by msiexec.
    if (installer_kind == InstallerKind::nsis) {
      fs::permissions(installer, fs::perms::owner_exec, fs::perm_options::add, ec);
      if (ec) return std::unexpected(fail("cannot mark the installer executable"));
    }
  } else {
    installer_kind = *kind == DownloadKind::msi ? InstallerKind::msi : InstallerKind::nsis;
    installer = *folder / (updater.product_name + "-" + update.version + "-installer" +
                           (installer_kind == InstallerKind::msi ? ".msi" : ".exe"));
    if (auto done = write_new_file(installer, bytes); !done) return done;
    written = true;
  }

  // Runs before the start because the program exits right after a successful one.
  // after_failed_start is the counterpart for when the program has to carry on.
  if (updater.before_exit) updater.before_exit();
  auto command = installer_command(installer_kind, installer, updater.settings.install_mode,
                                   updater.arguments, updater.relaunch);
  if (auto started = platform::start_program(command.program, command.arguments); !started) {
    if (updater.after_failed_start) updater.after_failed_start();
    // Only a file written directly is removed; unpacked files and the folder stay.
    if (written) {
      std::error_code ec;
      fs::remove(installer, ec);
    }
    return std::unexpected(fail("installer did not start: " + started.error()));
  }
  // The caller supplies exit, so it may return; the hand-over then reports success.
  exit(0);
  return {};
}

}  // namespace quillon::update
