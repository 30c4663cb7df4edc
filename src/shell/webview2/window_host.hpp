#pragma once
// The shell's windows on Windows: each a top-level window hosting one
// WebView2 controller, all in one environment whose own data lives in the
// local application-data folder joined with the identifier. The environment
// comes from a factory (the loader beside the program, or a test's own);
// when the loader finds no runtime, the shell's notice is shown and the
// window's creation fails. A browser process that exits takes the
// environment and the view with it: both are made again for the window.

#include <expected>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "base/startup_error.hpp"
#include "shell/webview2/environment.hpp"
#include "shell/webview2/page_binding.hpp"
#include "shell/webview2/ui_queue.hpp"
#include "shell/window.hpp"

namespace quillon::shell::webview2 {

class WindowHost {
 public:
  struct Parts {
    EnvironmentFactory environment;
    ShowNotice notice;
    std::filesystem::path user_data_folder;
    PageHost pages;  // its post_to_ui is filled in from the host's queue
  };
  // On the UI thread, which must be a COM single-threaded apartment.
  explicit WindowHost(Parts parts);
  WindowHost(const WindowHost&) = delete;
  WindowHost& operator=(const WindowHost&) = delete;
  ~WindowHost();

  // Creates the window and its web view, and opens its first local page.
  std::expected<void, base::StartupError> build_window(WindowSpec spec);
  // Closes the window as its close button does.
  void close_window(std::string_view label);
  bool has_window(std::string_view label) const;
  bool empty() const { return windows_.empty(); }

  std::shared_ptr<UiQueue> ui() const { return ui_; }
  // The message loop, until the last window has closed.
  void run_loop();

  struct Window;

 private:
  std::expected<void, base::StartupError> ensure_environment();
  // The window's controller and page binding, its page opened by `open`.
  std::expected<void, base::StartupError> start_view(
      Window* window, const std::function<HRESULT(PageBinding&)>& open);
  void drop(Window* window);
  void restart(const std::string& label, const std::wstring& address, int recoveries);
  void closed(const std::string& label);
  static LRESULT CALLBACK window_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

  Parts parts_;
  std::shared_ptr<UiQueue> ui_;
  ComPtr<ICoreWebView2Environment> environment_;
  std::map<std::string, std::unique_ptr<Window>, std::less<>> windows_;
};

}  // namespace quillon::shell::webview2
