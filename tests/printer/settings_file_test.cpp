/*
 * Checks how printer settings go to disk and come back: saved files are compared byte for byte
 * with the expected JSON text, and loads are compared with the settings expected from them. The
 * fixture gives each of its tests a fresh temporary folder in which the settings folder does not
 * exist yet, so a test that plants its own file has to create that folder first. After a damaged
 * load or a refused save the file is read again, to show that neither changed it.
 */
#include "printer/settings_file.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "printer/settings.hpp"
#include "temp_folder.hpp"

namespace quillon::printer {
namespace {

namespace fs = std::filesystem;
using testing::TempFolder;

// Binary mode keeps line endings as they are on disk. A file that cannot be opened gives an empty
// string, the same as an empty file.
std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// The temporary stream closes at the end of the statement, so the text is on disk before the next
// call loads it. Parent folders are not created, and a failed write is not reported.
void write_file(const fs::path& path, std::string_view text) {
  std::ofstream(path, std::ios::binary) << text;
}

PrinterSettings network(std::string host, std::uint16_t port, bool drawer = false) {
  return {Connection{Connection::Network{std::move(host), port}}, PaperWidth::Mm80, drawer};
}

class PrinterFile : public ::testing::Test {
 protected:
  // Must stay the first member: the two paths below are built from it, in order of declaration.
  TempFolder temp;
  fs::path folder = temp.path() / "not" / "yet" / "com.quillon.desktop";
  fs::path file = folder / "printer.json";
};

TEST_F(PrinterFile, NoFileLoadsAsNone) { EXPECT_FALSE(load_printer_settings(folder).has_value()); }

TEST_F(PrinterFile, SaveCreatesTheFolderAndWritesThePrettyForm) {
  ASSERT_TRUE(save_printer_settings(folder, network(" 192.168.1.50 ", 9100, true)).has_value());
  EXPECT_EQ(
      read_file(file),
      "{\n  \"connection\": \"network\",\n  \"host\": \" 192.168.1.50 \",\n  \"port\": 9100,\n"
      "  \"paperWidth\": \"80\",\n  \"cashDrawer\": true\n}");
  auto loaded = load_printer_settings(folder);
  ASSERT_TRUE(loaded.has_value());
  EXPECT_EQ(*loaded, network(" 192.168.1.50 ", 9100, true));
}

TEST_F(PrinterFile, SystemOverNetworkLeavesNoHost) {
  ASSERT_TRUE(save_printer_settings(folder, network("10.0.0.5", 9100)).has_value());
  // The second save has to replace the file whole. A merge with the old content would leave the
  // host and port keys in the text compared below.
  const PrinterSettings receipt{Connection{Connection::System{"Receipt"}}, PaperWidth::Mm58, false};
  ASSERT_TRUE(save_printer_settings(folder, receipt).has_value());
  EXPECT_EQ(read_file(file),
            "{\n  \"connection\": \"system\",\n  \"printerName\": \"Receipt\",\n"
            "  \"paperWidth\": \"58\",\n  \"cashDrawer\": false\n}");
}

TEST_F(PrinterFile, ExtraKeysAndMissingDrawerAreDroppedOrFilledAtTheNextSave) {
  fs::create_directories(folder);
  // The text has an unknown key, no cashDrawer and white space at the end. It loads with the
  // drawer as false, and the next save writes that false out and loses the note.
  write_file(
      file,
      R"({"note":"front till","connection":"network","host":"10.1.2.3","port":9100,"paperWidth":"58"})"
      "\n   ");
  auto loaded = load_printer_settings(folder);
  ASSERT_TRUE(loaded.has_value());
  EXPECT_FALSE(loaded->cashDrawer);
  ASSERT_TRUE(save_printer_settings(folder, *loaded).has_value());
  EXPECT_EQ(read_file(file),
            "{\n  \"connection\": \"network\",\n  \"host\": \"10.1.2.3\",\n  \"port\": 9100,\n"
            "  \"paperWidth\": \"58\",\n  \"cashDrawer\": false\n}");
}

TEST_F(PrinterFile, DamagedFilesLoadAsNoneAndStayUntouched) {
  fs::create_directories(folder);
  const std::string good = R"({"connection":"system","printerName":"P","paperWidth":"80"})";
  // Extra text, a second document, a byte order mark, a wrong type or a repeated key each spoil
  // the whole file; no part of it is used. The 20-character cut ends inside a value, at
  // {"connection":"syste.
  const std::string damaged[] = {
      good + "x",
      good + good,
      "\xEF\xBB\xBF" + good,
      R"({"connection":"system","printerName":"P","paperWidth":"80","cashDrawer":null})",
      R"({"connection":"system","printerName":"P","paperWidth":80})",
      R"({"connection":"network","host":"10.0.0.1","port":"9100","paperWidth":"80"})",
      R"({"connection":"system","printerName":"P","paperWidth":"80","paperWidth":"58"})",
      R"({"connection":"system","printerName":"P\xC3(","paperWidth":"80"})",
      good.substr(0, 20),
      "",
  };
  for (const auto& text : damaged) {
    write_file(file, text);
    EXPECT_FALSE(load_printer_settings(folder).has_value()) << text;
    EXPECT_EQ(read_file(file), text);
  }
  // A folder where the file should be reads as none too.
  fs::remove(file);
  fs::create_directories(file);
  EXPECT_FALSE(load_printer_settings(folder).has_value());
}

TEST_F(PrinterFile, RefusedConnectionLeavesTheFileAlone) {
  ASSERT_TRUE(save_printer_settings(folder, network("10.0.0.5", 9100)).has_value());
  const std::string before = read_file(file);
  const PrinterSettings refused[] = {
      network("8.8.8.8", 9100),
      network("10.0.0.5", 0),
      network("printer.local", 9100),
      {Connection{Connection::System{"  "}}, PaperWidth::Mm58, false},
  };
  for (const auto& settings : refused) {
    auto saved = save_printer_settings(folder, settings);
    ASSERT_FALSE(saved.has_value());
    EXPECT_EQ(saved.error().code, base::codes::invalid_printer);
    // Validation has to come before any write, or a refused save would cost the shop its last good
    // settings.
    EXPECT_EQ(read_file(file), before);
  }
}

TEST_F(PrinterFile, SaveFailures) {
  // A file where the folder should be.
  write_file(temp.path() / "blocked", "");
  // The missing folder lies below a regular file, so it cannot be created.
  auto saved = save_printer_settings(temp.path() / "blocked" / "cfg", network("10.0.0.5", 9100));
  ASSERT_FALSE(saved.has_value());
  EXPECT_EQ(saved.error(), base::errors::printer_save_failed());

  // A folder where the file should be.
  fs::create_directories(file);
  // The folder is usable this time; the save fails because a folder already holds the name
  // printer.json.
  saved = save_printer_settings(folder, network("10.0.0.5", 9100));
  ASSERT_FALSE(saved.has_value());
  EXPECT_EQ(saved.error(), base::errors::printer_save_failed());
}

TEST(PrinterSettingsPath, IsPrinterJsonInTheFolder) {
  EXPECT_EQ(printer_settings_path(fs::path("/cfg") / "com.quillon.desktop"),
            fs::path("/cfg/com.quillon.desktop/printer.json"));
}

}  // namespace
}  // namespace quillon::printer
