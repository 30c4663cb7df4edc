/*
 * Writes files through POSIX descriptors and makes uniquely named folders. An OutputFile owns its
 * descriptor from create until close or the destructor, and write may be called repeatedly in
 * between. The destructor drops the result of closing, so a caller that must know of a late
 * failure has to call close itself.
 */
#include "platform/files.hpp"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace quillon::platform {

std::optional<OutputFile> OutputFile::create(const std::filesystem::path& path, Mode mode) {
  const int flags = mode == Mode::replace ? O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC
                                          : O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
  // These count only when the file is created, and the umask still removes bits: 0666 under 022
  // becomes 0644.
  const mode_t permissions = mode == Mode::replace          ? 0666
                             : mode == Mode::new_executable ? 0700
                                                            : 0600;
  const int fd = ::open(path.c_str(), flags, permissions);
  if (fd < 0) return std::nullopt;
  return OutputFile(fd);
}

OutputFile::~OutputFile() {
  if (handle_ != no_handle) ::close(static_cast<int>(handle_));
}

bool OutputFile::write(std::span<const std::uint8_t> bytes) {
  if (handle_ == no_handle) return false;
  while (!bytes.empty()) {
    const ssize_t n = ::write(static_cast<int>(handle_), bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    // A write may take only part of the bytes: 10 of 25 leaves 15 for the next round.
    bytes = bytes.subspan(static_cast<std::size_t>(n));
  }
  return true;
}

bool OutputFile::close() {
  if (handle_ == no_handle) return false;
  const int fd = static_cast<int>(handle_);
  // Cleared first, so the destructor cannot close the same number again after it has been reused.
  handle_ = no_handle;
  return ::close(fd) == 0;
}

std::optional<std::filesystem::path> make_unique_folder(const std::filesystem::path& parent,
                                                        std::string_view stem) {
  // mkdtemp fills the six X with letters and digits.
  std::string pattern = (parent / (std::string(stem) + "XXXXXX")).string();
  if (!::mkdtemp(pattern.data())) return std::nullopt;
  return std::filesystem::path(pattern);
}

}  // namespace quillon::platform
