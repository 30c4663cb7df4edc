#pragma once
// The application handle that commands are given: shared state registered at
// set-up, the per-user folders, and the way to end the process. The shell's
// backend fills it in; tests build one directly.

#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <typeindex>
#include <unordered_map>

namespace quillon::shell {

class AppHandle {
 public:
  struct Folders {
    std::function<std::optional<std::filesystem::path>()> app_data;    // store
    std::function<std::optional<std::filesystem::path>()> app_config;  // printer.json
    std::function<std::optional<std::filesystem::path>()> app_local;   // web view's own data
  };

  AppHandle() = default;
  AppHandle(Folders folders, std::function<void(int)> exit)
      : folders_(std::move(folders)), exit_(std::move(exit)) {}

  // Shared state, one value per type.
  template <class T>
  void manage(std::shared_ptr<T> value) {
    std::lock_guard lock(mutex_);
    state_[std::type_index(typeid(T))] = std::move(value);
  }
  template <class T>
  std::shared_ptr<T> state() const {
    std::lock_guard lock(mutex_);
    auto it = state_.find(std::type_index(typeid(T)));
    if (it == state_.end()) return nullptr;
    return std::static_pointer_cast<T>(it->second);
  }

  const Folders& folders() const { return folders_; }
  void set_folders(Folders folders) { folders_ = std::move(folders); }

  // Ends the process at once with the given status.
  void exit(int status) const {
    if (exit_) exit_(status);
  }
  void set_exit(std::function<void(int)> exit) { exit_ = std::move(exit); }

 private:
  mutable std::mutex mutex_;
  std::unordered_map<std::type_index, std::shared_ptr<void>> state_;
  Folders folders_;
  std::function<void(int)> exit_;
};

}  // namespace quillon::shell
