#pragma once
// A fresh folder under the system temp folder, removed with everything in it.

#include <filesystem>
#include <string>

#include "platform/files.hpp"

namespace quillon::printer::testing {

class TempFolder {
 public:
  TempFolder() {
    if (auto folder =
            platform::make_unique_folder(std::filesystem::temp_directory_path(), "qln-printer-"))
      path_ = *folder;
  }
  ~TempFolder() {
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

}  // namespace quillon::printer::testing
