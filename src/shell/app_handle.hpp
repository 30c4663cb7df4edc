#pragma once
// The application handle that commands are given: shared state registered at
// set-up, the per-user folders, run-time grants, the window builder, and the
// way to end the process. Tests build one directly.
// A backend sets the window builder; the steps of backend.hpp set the rest.

#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <typeindex>
#include <unordered_map>

#include "context/grants.hpp"
#include "shell/window.hpp"

namespace quillon::shell {

class AppHandle {
 public:
  struct Folders {
    std::function<std::optional<std::filesystem::path>()> app_data;    // store
    std::function<std::optional<std::filesystem::path>()> app_config;  // printer.json
    std::function<std::optional<std::filesystem::path>()> app_local;   // web view's HTTP cache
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

  // The shell's clean-up before the process ends from elsewhere (an update's
  // installer taking over): what it would otherwise leave behind.
  void clean_up_before_exit() const {
    if (clean_up_) clean_up_();
  }
  void set_clean_up_before_exit(std::function<void()> clean_up) { clean_up_ = std::move(clean_up); }
  // Puts back what that clean-up took, for a process that did not end after all.
  void undo_clean_up() const {
    if (undo_clean_up_) undo_clean_up_();
  }
  void set_undo_clean_up(std::function<void()> undo) { undo_clean_up_ = std::move(undo); }

  // Adds a capability to the run-time grants; the error says why it was refused.
  using AddCapability =
      std::function<std::expected<void, base::StartupError>(const context::Capability&)>;
  std::expected<void, base::StartupError> add_capability(
      const context::Capability& capability) const {
    if (!add_capability_) return std::unexpected("this application has no command authority");
    return add_capability_(capability);
  }
  void set_add_capability(AddCapability add) { add_capability_ = std::move(add); }

  // Creates a window; the shell keeps it open until the user closes it.
  using BuildWindow = std::function<std::expected<void, base::StartupError>(WindowSpec)>;
  std::expected<void, base::StartupError> build_window(WindowSpec spec) const {
    if (!build_window_) return std::unexpected("this application cannot open windows");
    return build_window_(std::move(spec));
  }
  void set_build_window(BuildWindow build) { build_window_ = std::move(build); }

 private:
  // Guards state_ alone: commands read it from any thread. The other members
  // are set while the shell is built, before any command runs.
  mutable std::mutex mutex_;
  std::unordered_map<std::type_index, std::shared_ptr<void>> state_;
  Folders folders_;
  std::function<void(int)> exit_;
  std::function<void()> clean_up_;
  std::function<void()> undo_clean_up_;
  AddCapability add_capability_;
  BuildWindow build_window_;
};

}  // namespace quillon::shell
