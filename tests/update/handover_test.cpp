/*
 * Follows a downloaded update from its first bytes to the start of the installer. The early tests
 * check the separate steps: recognising the kind of download, escaping arguments and building the
 * command line. The later ones run the whole hand-over through the HandOver fixture, which gives
 * it a temporary folder and records the clean-up and exit callbacks instead of ending the process.
 * Together they fix the order of events: the installer is written, the clean-up runs, the
 * installer starts, and the exit follows only if that start worked.
 */
#include "update/handover.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>

#include "fixtures.hpp"
#include "update/check.hpp"
#include "update/result.hpp"
#include "update/updater.hpp"

namespace quillon::update {
namespace {

namespace fs = std::filesystem;
using testing::bytes_of;

TEST(InstallerRecognition, GoesByTheFirstBytes) {
  // A marker has to be complete: 7 of the 8 MSI bytes, or "M" without its "Z", give no kind.
  // "PK\x01\x02" starts a ZIP's central directory record, not an archive, so it is refused too.
  struct Case {
    std::string bytes;
    std::optional<DownloadKind> kind;
  } cases[] = {
      {std::string("PK\x03\x04", 4), DownloadKind::zip},
      {std::string("PK\x05\x06", 4), DownloadKind::zip},
      {std::string("PK\x07\x08", 4), DownloadKind::zip},
      {std::string("PK00PK\x03\x04", 8), DownloadKind::zip},
      {std::string("PK\x01\x02", 4), std::nullopt},
      {std::string("PK\x03", 3), std::nullopt},
      {"MZ", DownloadKind::nsis},
      {"M", std::nullopt},
      {std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8), DownloadKind::msi},
      {std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A", 7), std::nullopt},
      {"just some release notes", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(recognise_download(bytes_of(c.bytes)), c.kind) << c.bytes;
}

TEST(InstallerCommandLine, EscapesMsiArguments) {
  // The result goes inside the quoted LAUNCHAPPARGS="..." value, so a quote that groups words is
  // doubled, and a quote in the argument itself becomes four. With a leading dash and an equals
  // sign only the value is quoted, so -name=a b becomes -name=""a b"", while x=a b is quoted as a
  // whole. An empty argument still yields a quoted pair, so it is not lost.
  const std::pair<const char*, const char*> cases[] = {
      {"", R"("""")"},
      {"--kiosk", "--kiosk"},
      {"a=b", "a=b"},
      {"two words", R"(""two words"")"},
      {R"(say "hi")", R"(""say """"hi"""""")"},
      {"-name=a b", R"(-name=""a b"")"},
      {"-flag with space", R"(""-flag with space"")"},
      {"x=a b", R"(""x=a b"")"},
  };
  for (auto [in, out] : cases) EXPECT_EQ(escape_msi_argument(in), out) << in;
}

TEST(InstallerCommandLine, FollowsTheModeAndKind) {
  const fs::path exe = "/tmp/Quillon-0.2.0-updater-abc123/Quillon-0.2.0-installer.exe";
  const fs::path msi = "/tmp/Quillon-0.2.0-updater-abc123/Quillon-0.2.0-installer.msi";
  // Without this variable the MSI cases expect the bare name msiexec.exe, so a value from the
  // machine running the test must not leak in.
  testing::unset_env("SYSTEMROOT");
  // Without a relaunch the program's own arguments are dropped, as in the case with "--a" that
  // ends at /UPDATE. For NSIS the basic_ui mode has neither a mode switch nor /R, but keeps /ARGS.
  // NSIS arguments are joined unquoted, so "b c" reads as two words there, while the MSI form
  // keeps it together as ""b c"".
  struct Case {
    InstallerKind kind;
    InstallMode mode;
    std::vector<std::string> own;
    bool relaunch;
    std::string program;
    std::string parameters;
  } cases[] = {
      {InstallerKind::nsis, InstallMode::passive, {}, true, exe.string(), "/P /UPDATE /R /ARGS"},
      {InstallerKind::nsis, InstallMode::quiet, {}, true, exe.string(), "/S /UPDATE /R /ARGS"},
      {InstallerKind::nsis, InstallMode::basic_ui, {}, true, exe.string(), "/UPDATE /ARGS"},
      {InstallerKind::nsis,
       InstallMode::passive,
       {"--a", "b c"},
       true,
       exe.string(),
       "/P /UPDATE /R /ARGS --a b c"},
      {InstallerKind::nsis, InstallMode::passive, {"--a"}, false, exe.string(), "/P /UPDATE"},
      {InstallerKind::nsis, InstallMode::quiet, {}, false, exe.string(), "/S /UPDATE"},
      {InstallerKind::msi,
       InstallMode::passive,
       {},
       true,
       "msiexec.exe",
       "/i \"" + msi.string() + "\" /passive /promptrestart AUTOLAUNCHAPP=True LAUNCHAPPARGS=\"\""},
      {InstallerKind::msi,
       InstallMode::quiet,
       {},
       false,
       "msiexec.exe",
       "/i \"" + msi.string() + "\" /quiet /promptrestart"},
      {InstallerKind::msi,
       InstallMode::basic_ui,
       {"--a", "b c"},
       true,
       "msiexec.exe",
       "/i \"" + msi.string() +
           "\" /qb+ /promptrestart AUTOLAUNCHAPP=True LAUNCHAPPARGS=\"--a \"\"b c\"\"\""},
  };
  for (const auto& c : cases) {
    auto command = installer_command(c.kind, c.kind == InstallerKind::msi ? msi : exe, c.mode,
                                     c.own, c.relaunch);
    EXPECT_EQ(command.program, c.program);
    EXPECT_EQ(command.parameters(), c.parameters);
  }
  // The variable is looked up at each call, so changing it between two calls changes the program
  // path.
  testing::set_env("SYSTEMROOT", "C:\\Windows");
  EXPECT_EQ(installer_command(InstallerKind::msi, msi, InstallMode::passive, {}, true).program,
            "C:\\Windows\\System32\\msiexec.exe");
  // A value that can't be read as Unicode counts as not set.
  testing::set_env_not_unicode("SYSTEMROOT");
  EXPECT_EQ(installer_command(InstallerKind::msi, msi, InstallMode::passive, {}, true).program,
            "msiexec.exe");
  testing::unset_env("SYSTEMROOT");
}

// A hand-over into a temporary folder of its own, observing the clean-up and the exit.
struct HandOver {
  testing::TempFolder temp;
  // Holds the callbacks in the order they ran, so one comparison checks both what happened and in
  // which order.
  std::vector<std::string> events;
  AvailableUpdate update;

  explicit HandOver(std::vector<std::string> arguments = {}) {
    update.version = "0.2.0";
    update.current_version = "0.1.0";
    update.updater.product_name = "Quillon";
    update.updater.temp_dir = temp.path();
    update.updater.arguments = std::move(arguments);
    // The callback captures this object's address. A copied or moved HandOver would still report
    // to the first one, so use each where it was made.
    update.updater.before_exit = [this] { events.push_back("clean-up"); };
  }

  Result<void> run(const std::vector<std::uint8_t>& bytes) {
    // The exit callback only records the status and returns, so the test process survives a
    // successful hand-over and can look at the result.
    return hand_over_to_installer(
        update, bytes, [this](int status) { events.push_back("exit " + std::to_string(status)); });
  }

  std::vector<fs::path> listing(const fs::path& folder) const {
    std::vector<fs::path> out;
    for (const auto& e : fs::recursive_directory_iterator(folder)) {
      out.push_back(fs::relative(e.path(), folder));
    }
    // Directory iteration has no fixed order, so the paths are sorted to be comparable with a
    // written list.
    std::sort(out.begin(), out.end());
    return out;
  }

  // Takes the first part of the first path found, so "Quillon-0.2.0-updater-abc123/readme.txt"
  // leads to the folder "Quillon-0.2.0-updater-abc123". It relies on the hand-over making a single
  // folder. If there is none, the test is marked as failed and an empty path comes back.
  fs::path only_folder() const {
    auto all = listing(temp.path());
    EXPECT_FALSE(all.empty());
    return all.empty() ? fs::path() : temp.path() / all.front().begin()->string();
  }
};

// The installer runs as a process of its own, so its output may appear after the hand-over has
// returned. The wait is at most 600 times 50 ms, about 30 seconds. If the file never appears the
// result is empty, and the caller's comparison fails.
std::string wait_for_file(const fs::path& path) {
  // A guard against a hang, not a speed check.
  for (int i = 0; i < 600 && !fs::exists(path); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  std::ifstream in(path);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

TEST(InstallerHandOver, StartsTheInstallerFromAZipAndExits) {
  for (auto own : {std::vector<std::string>{}, std::vector<std::string>{"--kiosk", "two words"}}) {
    HandOver hand_over(own);
    // The installer is the last entry, behind a text file and a sub-folder, so taking the first
    // entry would not pass.
    auto zip = testing::make_zip({{"readme.txt", "notes"},
                                  {"data/extra.bin", "x"},
                                  {"Quillon_0.2.0_x64-setup.exe", testing::recording_installer()}});
    auto result = hand_over.run(zip);
    ASSERT_TRUE(result) << result.error().cause;
    EXPECT_EQ(hand_over.events, (std::vector<std::string>{"clean-up", "exit 0"}));

    // The fixture sets neither a mode nor a relaunch choice, so /P and /R here come from the
    // updater's defaults.
    std::string expected = "/P\n/UPDATE\n/R\n/ARGS\n";
    for (const auto& a : own) expected += a + "\n";
#ifdef _WIN32
    // The parameters text joins the arguments with single spaces and quotes
    // nothing, so the installer's own start-up splits an argument at its space.
    std::replace(expected.begin(), expected.end(), ' ', '\n');
#endif
    const fs::path folder = hand_over.only_folder();
    // Waiting for this file has to come before the listing below, which expects to find it in the
    // folder.
    EXPECT_EQ(wait_for_file(folder / "Quillon_0.2.0_x64-setup.exe.args"), expected);

    const std::string name = folder.filename().string();
    // Stops the test on a wrong length, because the subtraction below would wrap around for a name
    // shorter than six characters.
    ASSERT_EQ(name.size(), std::string("Quillon-0.2.0-updater-").size() + 6);
    EXPECT_TRUE(name.starts_with("Quillon-0.2.0-updater-"));
    for (char c : name.substr(name.size() - 6))
      EXPECT_TRUE(std::isalnum(static_cast<unsigned char>(c)));
    // The whole archive is unpacked next to the installer, so an installer can use the files
    // shipped with it.
    EXPECT_EQ(
        hand_over.listing(folder),
        (std::vector<fs::path>{"Quillon_0.2.0_x64-setup.exe", "Quillon_0.2.0_x64-setup.exe.args",
                               "data", fs::path("data") / "extra.bin", "readme.txt"}));
  }
}

TEST(InstallerHandOver, RefusesWhatItCannotUseSafely) {
  const std::string script = "#!/bin/sh\ntouch /tmp/should-never-run\n";
  // The flag folder_made tells how far a refusal got. Bytes of no known kind are refused before
  // anything is created. A recognised ZIP already has its folder when its content is refused, even
  // if it can't be opened. An installer counts only at the top level and with a lower-case .exe
  // ending.
  struct Case {
    const char* what;
    std::vector<std::uint8_t> bytes;
    bool folder_made;
  } cases[] = {
      {"plain text", bytes_of("These are release notes, not an installer."), false},
      {"empty", {}, false},
      {"capital EXE", testing::make_zip({{"SETUP.EXE", script}}), true},
      {"no installer", testing::make_zip({{"readme.txt", "hi"}}), true},
      {"installer only in a sub-folder", testing::make_zip({{"bin/setup.exe", script}}), true},
      {"escaping entry", testing::make_zip({{"setup.exe", script}, {"../escaped.exe", script}}),
       true},
      {"deeper escape", testing::make_zip({{"a/../../escaped.exe", script}}), true},
      {"absolute entry", testing::make_zip({{"/tmp/escaped.exe", script}}), true},
      {"backslash escape", testing::make_zip({{"..\\escaped.exe", script}}), true},
      {"backslash in a name",
       testing::make_zip({{"setup.exe", script}, {"bin\\setup.exe", script}}), true},
      {"folder named like an installer", testing::make_zip({{"x.exe/", ""}}), true},
      {"broken archive", bytes_of(std::string("PK\x03\x04 truncated", 14)), true},
  };
  for (const auto& c : cases) {
    HandOver hand_over;
    EXPECT_FALSE(hand_over.run(c.bytes)) << c.what;
    // An empty list shows that the refusal comes before the clean-up, so the program can carry on
    // as before.
    EXPECT_TRUE(hand_over.events.empty()) << c.what;
    auto entries = hand_over.listing(hand_over.temp.path());
    EXPECT_EQ(!entries.empty(), c.folder_made) << c.what;
    // An entry "../escaped.exe" would land beside the update folder but still inside temp, where
    // this listing finds it. The check after the loop looks one level further up.
    for (const auto& e : entries) {
      EXPECT_EQ(e.string().find("escaped"), std::string::npos) << c.what << ": " << e;
    }
    EXPECT_FALSE(fs::exists(hand_over.temp.path().parent_path() / "escaped.exe")) << c.what;
  }
  EXPECT_FALSE(fs::exists("/tmp/escaped.exe"));
}

TEST(InstallerHandOver, RemovesAWrittenInstallerThatDidNotStart) {
  testing::set_env("SYSTEMROOT", "C:\\no-such-windows");
  struct Case {
    const char* what;
    std::vector<std::uint8_t> bytes;
    const char* file;
  } cases[] = {
      // Not a program the system can run, so the start fails.
      {"executable", bytes_of("MZ\x90\x00 not a program here"), "Quillon-0.2.0-installer.exe"},
      // There is no msiexec.exe under that system folder.
      {"msi", bytes_of(std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1 package", 16)),
       "Quillon-0.2.0-installer.msi"},
  };
  for (const auto& c : cases) {
    HandOver hand_over;
    // Observe the file while the clean-up runs, just before the start.
    bool written_whole = false;
    // This replaces the callback set by the constructor, so it has to record the event itself.
    hand_over.update.updater.before_exit = [&] {
      hand_over.events.push_back("clean-up");
      auto folder = hand_over.only_folder();
      std::ifstream in(folder / c.file, std::ios::binary);
      std::vector<std::uint8_t> seen((std::istreambuf_iterator<char>(in)),
                                     std::istreambuf_iterator<char>());
      written_whole = seen == c.bytes;
    };
    EXPECT_FALSE(hand_over.run(c.bytes)) << c.what;
    EXPECT_TRUE(written_whole) << c.what;
    // The clean-up has run by now, but a failed start must not end the program, so there is no
    // exit event.
    EXPECT_EQ(hand_over.events, std::vector<std::string>{"clean-up"}) << c.what;
    // Only the installer file is removed after the failed start. The folder made for it stays
    // behind, empty.
    const fs::path folder = hand_over.only_folder();
    EXPECT_TRUE(fs::is_directory(folder)) << c.what;
    EXPECT_TRUE(fs::is_empty(folder)) << c.what;
  }
}

}  // namespace
}  // namespace quillon::update
