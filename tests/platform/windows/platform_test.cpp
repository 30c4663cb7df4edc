// The Windows backends against the system itself (Wine's, under test).
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <thread>

#include "context/window_icon.hpp"
#include "platform/files.hpp"
#include "platform/folders.hpp"
#include "platform/process.hpp"

namespace quillon::platform {
namespace {

namespace fs = std::filesystem;

// Returns an empty path when the variable is missing, empty or too long. On success the call
// returns the length without the terminator, which is below MAX_PATH; for a buffer that is too
// small it returns the size needed, so the upper bound catches that case.
fs::path environment_folder(const wchar_t* name) {
  wchar_t value[MAX_PATH];
  const DWORD length = GetEnvironmentVariableW(name, value, MAX_PATH);
  return length > 0 && length < MAX_PATH ? fs::path(value) : fs::path();
}

TEST(WindowsFolders, AreTheRoamingAndLocalApplicationDataFolders) {
  const auto roaming = environment_folder(L"APPDATA");
  const auto local = environment_folder(L"LOCALAPPDATA");
  ASSERT_FALSE(roaming.empty());
  ASSERT_FALSE(local.empty());
  EXPECT_EQ(user_data_dir(), roaming);
  EXPECT_EQ(user_config_dir(), roaming);
  EXPECT_EQ(user_cache_dir(), local);
}

TEST(WindowsProcess, ReadsEnvironmentTextAsUtf8) {
  // The wide text has one UTF-16 unit for each accented or currency character, and these become
  // two and three bytes in UTF-8.
  SetEnvironmentVariableW(L"QLN_TEST_VALUE", L"Kass\u00e9 \u20a6");
  EXPECT_EQ(environment_value("QLN_TEST_VALUE"), "Kass\xc3\xa9 \xe2\x82\xa6");
  // 0xD800 is the first half of a surrogate pair and has no partner here, so the value has no
  // valid UTF-8 form and reads as absent.
  const wchar_t lone_surrogate[] = {0xD800, L'x', 0};
  SetEnvironmentVariableW(L"QLN_TEST_VALUE", lone_surrogate);
  EXPECT_EQ(environment_value("QLN_TEST_VALUE"), std::nullopt);
  // A variable set to empty text must stay distinct from one that is not set. The null pointer
  // below deletes it, which also leaves the environment tidy for later tests.
  SetEnvironmentVariableW(L"QLN_TEST_VALUE", L"");
  EXPECT_EQ(environment_value("QLN_TEST_VALUE"), "");
  SetEnvironmentVariableW(L"QLN_TEST_VALUE", nullptr);
  EXPECT_EQ(environment_value("QLN_TEST_VALUE"), std::nullopt);
}

TEST(WindowsProcess, KnowsItsOwnProgram) {
  const auto path = own_executable_path();
  ASSERT_TRUE(path.has_value());
  EXPECT_EQ(path->filename(), "platform_tests.exe");
  EXPECT_TRUE(fs::exists(*path));
}

TEST(WindowsProcess, AProgramThatCannotStartIsAnError) {
  const auto started = start_program("C:\\no-such-folder\\setup.exe", {"/P", "/UPDATE"});
  ASSERT_FALSE(started.has_value());
  EXPECT_TRUE(started.error().starts_with("ShellExecuteW answered ")) << started.error();
}

TEST(WindowsProcess, AWorkerThreadStartsInAnApartmentOfItsOwnAndLeavesNoneBehind) {
  // The commands start programs from worker threads, which have no COM.
  std::optional<std::expected<void, std::string>> started;
  // Starts as a failure code, so the check for S_OK can't pass unless the worker really stored its
  // result.
  HRESULT after = E_FAIL;
  std::thread worker([&] {
    started = start_program("C:\\no-such-folder\\setup.exe", {"/P"});
    // The thread is free to enter any apartment afterwards.
    after = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    if (SUCCEEDED(after)) CoUninitialize();
  });
  // Both variables are written by the worker without a lock, so they may be read here only after
  // the join.
  worker.join();
  ASSERT_TRUE(started);
  EXPECT_FALSE(started->has_value());
  // S_OK means this was the thread's first entry. An apartment left behind by start_program would
  // give S_FALSE, or an error if it were of the other kind.
  EXPECT_EQ(after, S_OK);

  // A thread already in an apartment keeps it.
  std::thread multi([&] {
    // A failed ASSERT leaves just this lambda. The variable after would then still hold S_OK from
    // the first worker, and the final check for S_FALSE would fail.
    ASSERT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
    started = start_program("C:\\no-such-folder\\setup.exe", {"/P"});
    after = CoInitializeEx(nullptr, COINIT_MULTITHREADED);  // S_FALSE: still in it
    if (SUCCEEDED(after)) CoUninitialize();
    // Each successful CoInitializeEx, S_FALSE included, needs its own CoUninitialize, hence two
    // here.
    CoUninitialize();
  });
  multi.join();
  EXPECT_EQ(after, S_FALSE);
}

TEST(WindowsFiles, AFileBeingWrittenCanBeRead) {
  wchar_t temp[MAX_PATH] = {};
  ASSERT_GT(GetTempPathW(MAX_PATH, temp), 0u);
  const auto path = fs::path(temp) / L"quillon-shared-read.json";
  std::error_code error;
  fs::remove(path, error);
  // The file is removed first because new_only needs a free path. The second round then replaces
  // the file that the first one left.
  for (auto mode : {OutputFile::Mode::new_only, OutputFile::Mode::replace}) {
    auto file = OutputFile::create(path, mode);
    ASSERT_TRUE(file);
    const std::string text = R"({"connection":"network"})";
    ASSERT_TRUE(
        file->write(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size())));
    // A printing job reads the file while the save still holds it.
    std::ifstream reader(path, std::ios::binary);
    // Opening works while the writer's handle is open only if that handle shares read access. The
    // reader in turn stays open across close(), which must succeed as well.
    ASSERT_TRUE(reader.is_open());
    EXPECT_TRUE(file->close());
    std::string read((std::istreambuf_iterator<char>(reader)), std::istreambuf_iterator<char>());
    EXPECT_EQ(read, text);
  }
  fs::remove(path, error);
}

TEST(WindowsIcon, ComesFromTheProgramsIconResourceAtTheSystemSize) {
  int width = GetSystemMetrics(SM_CXICON);
  int height = GetSystemMetrics(SM_CYICON);
  if (width <= 0) width = 32;
  if (height <= 0) height = 32;
  const auto icon = context::load_default_window_icon();
  ASSERT_TRUE(icon.has_value());
  EXPECT_EQ(icon->width, static_cast<std::uint32_t>(width));
  EXPECT_EQ(icon->height, static_cast<std::uint32_t>(height));
  ASSERT_EQ(icon->rgba.size(), std::size_t(width) * height * 4);
  std::size_t shown = 0;
  // Index 3 is the first pixel's alpha byte, and steps of 4 visit the rest. The bound is a quarter
  // of the pixels: a 32 by 32 icon has 4096 bytes, so more than 256 of its 1024 pixels must not be
  // fully transparent.
  for (std::size_t i = 3; i < icon->rgba.size(); i += 4) shown += icon->rgba[i] != 0;
  EXPECT_GT(shown, icon->rgba.size() / 16);
}

}  // namespace
}  // namespace quillon::platform
