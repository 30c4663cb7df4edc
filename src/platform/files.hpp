#pragma once
// Files written whole by the program (the printer settings, an update's
// installer) and the update's own temporary folder. CreateFileW and
// CreateDirectoryW on Windows; open(2) and mkdtemp(3) here.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string_view>

namespace quillon::platform {

class OutputFile {
 public:
  enum class Mode {
    replace,         // created, or an existing file truncated
    new_only,        // created new; an existing file or a link fails
    new_executable,  // as new_only, and the owner may run it
  };

  // None when the file cannot be created.
  static std::optional<OutputFile> create(const std::filesystem::path& path, Mode mode);

  OutputFile(OutputFile&& other) noexcept : handle_(other.handle_) { other.handle_ = no_handle; }
  OutputFile& operator=(OutputFile&&) = delete;
  ~OutputFile();

  // Every byte, or false.
  bool write(std::span<const std::uint8_t> bytes);
  // False when the bytes may not have reached the file.
  bool close();

 private:
  static constexpr std::intptr_t no_handle = -1;
  explicit OutputFile(std::intptr_t handle) : handle_(handle) {}
  std::intptr_t handle_;
};

// Makes the new folder `parent/stem` followed by six random letters and digits.
std::optional<std::filesystem::path> make_unique_folder(const std::filesystem::path& parent,
                                                        std::string_view stem);

}  // namespace quillon::platform
