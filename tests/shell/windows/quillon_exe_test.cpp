// quillon.exe itself, on a PC without the WebView2 Runtime (as under Wine):
// the set-up step opens the store, the shell shows its notice, the user
// dismisses it, and start-up ends with the set-up failure report and 101.
#include <gtest/gtest.h>

// windows.h comes first.
// clang-format off
#include <windows.h>
// clang-format on

#include <algorithm>
#include <filesystem>
#include <string>
#include <thread>

#include "platform/folders.hpp"

namespace {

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

TEST(QuillonExe, WithoutTheRuntimeTheNoticeIsShownAndStartUpEndsWithTheSetUpFailure) {
  const auto roaming = quillon::platform::user_data_dir();
  ASSERT_TRUE(roaming);
  const auto store = *roaming / "com.quillon.desktop" / "offline.sqlite3";
  std::error_code error;
  std::filesystem::remove(store, error);

  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  HANDLE read_end = nullptr;
  HANDLE write_end = nullptr;
  ASSERT_TRUE(CreatePipe(&read_end, &write_end, &inherit, 0));
  SetHandleInformation(read_end, HANDLE_FLAG_INHERIT, 0);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = INVALID_HANDLE_VALUE;
  startup.hStdOutput = write_end;
  startup.hStdError = write_end;
  PROCESS_INFORMATION process{};
  std::wstring command = L"\"" + program_path() + L"\"";
  ASSERT_TRUE(CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                             &startup, &process))
      << GetLastError();
  CloseHandle(write_end);
  std::string report;
  std::thread reader([&] {
    char buffer[512];
    DWORD got = 0;
    while (ReadFile(read_end, buffer, sizeof buffer, &got, nullptr) && got > 0)
      report.append(buffer, got);
  });

  // The notice comes up and waits for the user; the process has not ended.
  HWND notice = nullptr;
  const ULONGLONG deadline = GetTickCount64() + guard_ms;
  while (!(notice = find_notice(process.dwProcessId)) && GetTickCount64() < deadline &&
         WaitForSingleObject(process.hProcess, 50) == WAIT_TIMEOUT) {
  }
  ASSERT_NE(notice, nullptr) << report;
  wchar_t text[512] = {};
  GetDlgItemTextW(notice, 0xFFFF, text, 512);  // a message box's text
  EXPECT_TRUE(std::wstring_view(text).starts_with(L"Could not find the WebView2 Runtime."))
      << std::filesystem::path(text).string();
  wchar_t title[64] = {};
  GetWindowTextW(notice, title, 64);
  EXPECT_STREQ(title, L"Quillon");
  std::string shown;
  for (const wchar_t* c = text; *c; ++c) shown += *c < 0x80 ? char(*c) : '?';
  RecordProperty("notice", shown);
  EXPECT_EQ(WaitForSingleObject(process.hProcess, 0), WAIT_TIMEOUT);
  // The store was opened before the window was asked for.
  EXPECT_TRUE(std::filesystem::is_regular_file(store, error)) << store.string();

  // The user presses Enter on the notice.
  while (IsWindow(notice) && GetTickCount64() < deadline) {
    SetForegroundWindow(notice);
    press_enter();
    if (WaitForSingleObject(process.hProcess, 500) != WAIT_TIMEOUT) break;
  }
  ASSERT_EQ(WaitForSingleObject(process.hProcess, guard_ms), WAIT_OBJECT_0);
  DWORD status = 0;
  GetExitCodeProcess(process.hProcess, &status);
  reader.join();
  CloseHandle(read_end);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  EXPECT_EQ(status, 101u);
  RecordProperty("exit_status", static_cast<int>(status));
  std::erase(report, '\r');  // standard error is a text stream here
  EXPECT_EQ(report,
            "Failed to setup app: error encountered during setup hook: Could not find the "
            "WebView2 Runtime.\n");
  EXPECT_TRUE(std::filesystem::is_regular_file(store, error));
}

}  // namespace
