/*
 * Finds the WebView2 loader's entry point at run time and wraps it in a factory that starts
 * creating an environment. Failures up to that point come back as a startup error, later ones as
 * the HRESULT of the call, which can be tested for an absent runtime. The message box notice
 * stands apart and shares no state with the loading.
 */
#include "shell/webview2/environment.hpp"

#include <filesystem>

#include "platform/process.hpp"

namespace quillon::shell::webview2 {

namespace {

constexpr const wchar_t* loader_name = L"WebView2Loader.dll";

using CreateWithOptions = HRESULT(STDAPICALLTYPE*)(
    PCWSTR browser_folder, PCWSTR user_data_folder, ICoreWebView2EnvironmentOptions* options,
    ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* done);

}  // namespace

// The lookup runs on the first call only and its outcome is kept, so a failure is also repeated
// until the process ends.
std::expected<EnvironmentFactory, base::StartupError> loader_environment_factory() {
  // By its full path: the loader beside the program, never one found elsewhere.
  static const auto create = []() -> std::expected<CreateWithOptions, base::StartupError> {
    const auto program = platform::own_executable_path();
    if (!program) return std::unexpected("the program's own folder could not be found");
    const auto path = program->parent_path() / loader_name;
    // The flag makes Windows look for the loader's own dependencies in its folder too; it needs an
    // absolute path.
    HMODULE loader = LoadLibraryExW(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    if (!loader)
      return std::unexpected("the WebView2 loader (WebView2Loader.dll) could not be loaded");
    // Kept loaded for the life of the process.
    auto* entry = reinterpret_cast<CreateWithOptions>(reinterpret_cast<void*>(
        GetProcAddress(loader, "CreateCoreWebView2EnvironmentWithOptions")));
    if (!entry) return std::unexpected("the WebView2 loader has no environment entry point");
    return entry;
  }();
  if (!create) return std::unexpected(create.error());
  return [entry = *create](const std::wstring& user_data_folder,
                           ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* done) {
    // The null browser folder selects the installed runtime, and null options mean the defaults.
    return entry(nullptr, user_data_folder.c_str(), nullptr, done);
  };
}

bool is_missing_runtime(HRESULT result) {
  return result == HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
}

ShowNotice message_box_notice(std::wstring title) {
  return [title = std::move(title)](std::wstring_view notice) {
    // MessageBoxW needs a terminating null, which a view does not promise.
    const std::wstring text(notice);
    MessageBoxW(nullptr, text.c_str(), title.c_str(), MB_OK | MB_ICONERROR | MB_SETFOREGROUND);
  };
}

}  // namespace quillon::shell::webview2
