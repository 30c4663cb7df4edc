/*
 * Writes files through Win32 handles and makes folders with random names. An OutputFile holds its
 * handle as an integer from create until close or the destructor, whichever comes first; no_handle
 * then marks it as gone, and later writes and closes return false.
 */
#include "platform/files.hpp"

#include <windows.h>

#include <random>
#include <string>

namespace quillon::platform {

std::optional<OutputFile> OutputFile::create(const std::filesystem::path& path, Mode mode) {
  // A new file is never opened through an existing name or link.
  const DWORD disposition = mode == Mode::replace ? CREATE_ALWAYS : CREATE_NEW;
  // Readers may open it meanwhile (the printing jobs read printer.json anew).
  HANDLE handle = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, disposition,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return std::nullopt;
  return OutputFile(reinterpret_cast<std::intptr_t>(handle));
}

OutputFile::~OutputFile() {
  if (handle_ != no_handle) CloseHandle(reinterpret_cast<HANDLE>(handle_));
}

bool OutputFile::write(std::span<const std::uint8_t> bytes) {
  if (handle_ == no_handle) return false;
  // WriteFile takes a 32-bit count, so a large span goes in pieces of at most 1 GiB and moves on
  // by what was really written.
  while (!bytes.empty()) {
    const DWORD chunk = bytes.size() > (1u << 30) ? (1u << 30) : static_cast<DWORD>(bytes.size());
    DWORD written = 0;
    if (!WriteFile(reinterpret_cast<HANDLE>(handle_), bytes.data(), chunk, &written, nullptr) ||
        written == 0)
      return false;
    bytes = bytes.subspan(written);
  }
  return true;
}

bool OutputFile::close() {
  if (handle_ == no_handle) return false;
  HANDLE handle = reinterpret_cast<HANDLE>(handle_);
  // Cleared before the call, so that the destructor does not close the handle again even when this
  // close fails.
  handle_ = no_handle;
  return CloseHandle(handle) != 0;
}

std::optional<std::filesystem::path> make_unique_folder(const std::filesystem::path& parent,
                                                        std::string_view stem) {
  static constexpr char alphabet[] =
      "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  std::random_device random;
  // sizeof counts the terminating zero: 63 for 62 characters, so the last index to pick is 61.
  std::uniform_int_distribution<std::size_t> pick(0, sizeof alphabet - 2);
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string name(stem);
    for (int i = 0; i < 6; ++i) name += alphabet[pick(random)];
    const auto folder = parent / name;
    if (CreateDirectoryW(folder.c_str(), nullptr)) return folder;
    // Creating the folder is itself the test for a free name. Just a taken name is worth another
    // draw; other errors would come back each time.
    if (GetLastError() != ERROR_ALREADY_EXISTS) return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace quillon::platform
