// Starting a program through the shell: ShellExecuteW's "open" with the
// arguments joined by single spaces, as the installers' command lines expect.
#include "platform/process.hpp"

// windows.h comes first.
// clang-format off
#include <windows.h>
#include <shellapi.h>
// clang-format on

#include <cstdint>

#include "platform/windows/com_apartment.hpp"
#include "platform/windows/utf16.hpp"

namespace quillon::platform {

std::expected<void, std::string> start_program(const std::string& program,
                                               const std::vector<std::string>& arguments) {
  std::string parameters;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    if (i) parameters += ' ';
    parameters += arguments[i];
  }
  auto wide_program = windows::to_utf16(program);
  auto wide_parameters = windows::to_utf16(parameters);
  if (!wide_program || !wide_parameters) return std::unexpected("not UTF-8");
  const windows::ComApartment apartment;
  const auto result = reinterpret_cast<std::intptr_t>(ShellExecuteW(
      nullptr, L"open", wide_program->c_str(), wide_parameters->c_str(), nullptr, SW_SHOW));
  // Above 32 means started; 32 or less is one of the shell's error codes.
  if (result > 32) return {};
  return std::unexpected("ShellExecuteW answered " + std::to_string(result));
}

std::optional<std::string> environment_value(const char* name) {
  auto wide_name = windows::to_utf16(name);
  if (!wide_name) return std::nullopt;
  std::wstring value(256, L'\0');
  for (;;) {
    SetLastError(ERROR_SUCCESS);
    const DWORD length =
        GetEnvironmentVariableW(wide_name->c_str(), value.data(), static_cast<DWORD>(value.size()));
    if (length == 0 && GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
    if (length < value.size()) {
      value.resize(length);
      return windows::to_utf8(value);
    }
    value.resize(length);  // the size needed, with its terminator
  }
}

std::optional<std::filesystem::path> own_executable_path() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0) return std::nullopt;
    if (length < path.size()) {
      path.resize(length);
      return std::filesystem::path(path);
    }
    if (path.size() >= 32768) return std::nullopt;
    path.resize(path.size() * 2);
  }
}

std::vector<std::string> own_arguments() {
  int count = 0;
  LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &count);
  std::vector<std::string> args;
  if (!argv) return args;
  for (int i = 1; i < count; ++i) {
    // An argument that is not valid UTF-16 could not be passed on faithfully.
    if (auto text = windows::to_utf8(argv[i])) args.push_back(std::move(*text));
  }
  LocalFree(argv);
  return args;
}

}  // namespace quillon::platform
