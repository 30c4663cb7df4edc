#pragma once
// A fresh folder under the system temp folder, removed with everything in it.

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "platform/files.hpp"

namespace quillon::testing {

class TempFolder {
 public:
  TempFolder() {
    auto folder = platform::make_unique_folder(std::filesystem::temp_directory_path(), "qln-test-");
    if (!folder) std::abort();  // no test can run without one
    path_ = *folder;
  }
  ~TempFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

}  // namespace quillon::testing
