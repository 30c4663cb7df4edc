// quillon.exe itself, on a PC without the WebView2 Runtime (as under Wine):
// the set-up step opens the store, the shell shows its notice, the user
// dismisses it, and start-up ends with the set-up failure report and the
// start-up failure status.
#include <gtest/gtest.h>

// windows.h comes first.
// clang-format off
#include <windows.h>
// clang-format on

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

#include "base/startup_error.hpp"
#include "platform/folders.hpp"
#include "shell/webview2/environment.hpp"

namespace {

constexpr std::wstring_view quillon_missing_loader_notice =
    quillon::shell::webview2::missing_loader_notice;
constexpr DWORD guard_ms = 180000;  // a loaded machine's Wine start, with room

std::wstring program_path() {
  std::wstring path = L"Z:";
  for (const char c : std::string(QLN_QUILLON_EXE)) path += c == '/' ? L'\\' : wchar_t(c);
  return path;
}

struct Notice {
  HWND dialog = nullptr;
  DWORD process = 0;
};

// A message box of the process: the dialog class, visible.
HWND find_notice(DWORD process) {
  Notice found{nullptr, process};
  EnumWindows(
      [](HWND window, LPARAM data) -> BOOL {
        auto* notice = reinterpret_cast<Notice*>(data);
        DWORD owner = 0;
        GetWindowThreadProcessId(window, &owner);
        wchar_t type[16] = {};
        GetClassNameW(window, type, 16);
        if (owner != notice->process || !IsWindowVisible(window) ||
            std::wstring_view(type) != L"#32770")
          return TRUE;
        notice->dialog = window;
        return FALSE;
      },
      reinterpret_cast<LPARAM>(&found));
  return found.dialog;
}

void press_enter() {
  INPUT keys[2] = {};
  keys[0].type = keys[1].type = INPUT_KEYBOARD;
  keys[0].ki.wVk = keys[1].ki.wVk = VK_RETURN;
  keys[1].ki.dwFlags = KEYEVENTF_KEYUP;
  SendInput(2, keys, sizeof(INPUT));
}

// What one start of the program at `program` showed and ended with, the
// user dismissing its notice with Enter.
struct ProgramRun {
  std::wstring notice;
  std::wstring title;
  bool ran_on_with_notice = false;
  DWORD status = 0;
  std::string report;
};

ProgramRun run_until_notice_dismissed(const std::wstring& program,
                                      const std::function<void()>& while_shown = nullptr) {
  ProgramRun run;
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  HANDLE read_end = nullptr;
  HANDLE write_end = nullptr;
  EXPECT_TRUE(CreatePipe(&read_end, &write_end, &inherit, 0));
  SetHandleInformation(read_end, HANDLE_FLAG_INHERIT, 0);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = INVALID_HANDLE_VALUE;
  startup.hStdOutput = write_end;
  startup.hStdError = write_end;
  PROCESS_INFORMATION process{};
  std::wstring command = L"\"" + program + L"\"";
  const bool started = CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                      nullptr, &startup, &process);
  CloseHandle(write_end);
  EXPECT_TRUE(started) << GetLastError();
  if (!started) {
    CloseHandle(read_end);
    return run;
  }
  std::thread reader([&] {
    char buffer[512];
    DWORD got = 0;
    while (ReadFile(read_end, buffer, sizeof buffer, &got, nullptr) && got > 0)
      run.report.append(buffer, got);
  });

  // The notice comes up and waits for the user; the process has not ended.
  HWND notice = nullptr;
  const ULONGLONG deadline = GetTickCount64() + guard_ms;
  while (!(notice = find_notice(process.dwProcessId)) && GetTickCount64() < deadline &&
         WaitForSingleObject(process.hProcess, 50) == WAIT_TIMEOUT) {
  }
  if (notice) {
    wchar_t text[512] = {};
    GetDlgItemTextW(notice, 0xFFFF, text, 512);  // a message box's text
    run.notice = text;
    wchar_t title[64] = {};
    GetWindowTextW(notice, title, 64);
    run.title = title;
    run.ran_on_with_notice = WaitForSingleObject(process.hProcess, 0) == WAIT_TIMEOUT;
    if (while_shown) while_shown();
  }
  // The user presses Enter on the notice.
  while (notice && IsWindow(notice) && GetTickCount64() < deadline) {
    SetForegroundWindow(notice);
    press_enter();
    if (WaitForSingleObject(process.hProcess, 500) != WAIT_TIMEOUT) break;
  }
  EXPECT_EQ(WaitForSingleObject(process.hProcess, guard_ms), WAIT_OBJECT_0);
  GetExitCodeProcess(process.hProcess, &run.status);
  reader.join();
  CloseHandle(read_end);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  std::erase(run.report, '\r');  // standard error is a text stream here
  return run;
}

std::string ascii(std::wstring_view text) {
  std::string shown;
  for (wchar_t c : text) shown += c < 0x80 ? char(c) : '?';
  return shown;
}

TEST(QuillonExe, WithoutTheRuntimeTheNoticeIsShownAndStartUpEndsWithTheSetUpFailure) {
  const auto roaming = quillon::platform::user_data_dir();
  ASSERT_TRUE(roaming);
  const auto store = *roaming / "com.quillon.desktop" / "offline.sqlite3";
  std::error_code error;
  std::filesystem::remove(store, error);

  bool store_while_shown = false;
  const ProgramRun run = run_until_notice_dismissed(program_path(), [&] {
    // The store was opened before the window was asked for.
    store_while_shown = std::filesystem::is_regular_file(store, error);
  });
  ASSERT_FALSE(run.notice.empty()) << run.report;
  EXPECT_TRUE(run.notice.starts_with(L"Could not find the WebView2 Runtime.")) << ascii(run.notice);
  EXPECT_EQ(run.title, L"Quillon");
  RecordProperty("notice", ascii(run.notice));
  EXPECT_TRUE(run.ran_on_with_notice);
  EXPECT_TRUE(store_while_shown) << store.string();
  EXPECT_EQ(run.status, static_cast<DWORD>(quillon::base::startup_failure_status));
  RecordProperty("exit_status", static_cast<int>(run.status));
  EXPECT_EQ(run.report,
            "Failed to setup app: error encountered during setup hook: Could not find the "
            "WebView2 Runtime.\n");
  EXPECT_TRUE(std::filesystem::is_regular_file(store, error));
}

TEST(QuillonExe, WithoutItsLoaderTheNoticeIsShownAndStartUpEndsWithTheShellFailure) {
  // The program alone in a folder of its own, the loader not beside it.
  wchar_t temp[MAX_PATH] = {};
  ASSERT_GT(GetTempPathW(MAX_PATH, temp), 0u);
  const auto folder = std::filesystem::path(temp) / L"quillon-no-loader";
  std::error_code error;
  std::filesystem::remove_all(folder, error);
  ASSERT_TRUE(std::filesystem::create_directories(folder, error)) << error.message();
  const auto program = folder / L"quillon.exe";
  ASSERT_TRUE(std::filesystem::copy_file(program_path(), program, error)) << error.message();

  const ProgramRun run = run_until_notice_dismissed(program.wstring());
  std::filesystem::remove_all(folder, error);
  EXPECT_EQ(run.notice, quillon_missing_loader_notice) << ascii(run.notice) << run.report;
  EXPECT_EQ(run.title, L"Quillon");
  EXPECT_TRUE(run.ran_on_with_notice);
  EXPECT_EQ(run.status, static_cast<DWORD>(quillon::base::startup_failure_status));
  EXPECT_EQ(run.report,
            "Quillon could not start: the WebView2 loader (WebView2Loader.dll) could not be "
            "loaded\n");
}

}  // namespace
