#pragma once
// Where the WebView2 environment comes from: the SDK's loader DLL beside the
// program, loaded at run time and asked for an environment whose own data
// lives in the given folder. Tests hand the shell a factory of their own.

#include <expected>
#include <functional>
#include <string>
#include <string_view>

#include "base/startup_error.hpp"
#include "shell/webview2/sdk.hpp"

namespace quillon::shell::webview2 {

// Starts creating an environment; `done` is called once with the outcome
// (perhaps before the factory returns). A failing result means `done` is not called.
using EnvironmentFactory =
    std::function<HRESULT(const std::wstring& user_data_folder,
                          ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* done)>;

// The loader beside the program; the error says why it cannot be used.
std::expected<EnvironmentFactory, base::StartupError> loader_environment_factory();

// What the loader answers when no WebView2 Runtime is installed.
bool is_missing_runtime(HRESULT result);

// The shell's own notice for a PC without the runtime.
inline constexpr std::wstring_view missing_runtime_notice =
    L"Could not find the WebView2 Runtime. Quillon needs the Microsoft Edge WebView2 Runtime "
    L"to show the till. Install it on this PC, then start Quillon again.";
// The shell's notice for a program whose loader is missing or broken.
inline constexpr std::wstring_view missing_loader_notice =
    L"Quillon could not load WebView2Loader.dll from its own folder. Install Quillon again.";
// The failure the window's creation answers then.
inline constexpr std::string_view missing_runtime_failure = "Could not find the WebView2 Runtime.";

// Shows `notice` and returns once the user has dismissed it.
using ShowNotice = std::function<void(std::wstring_view notice)>;
ShowNotice message_box_notice(std::wstring title);

}  // namespace quillon::shell::webview2
