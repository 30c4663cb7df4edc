/*
 * Runs the printer commands through the dispatch and checks their answers, the settings file they
 * leave and the bytes that reach a test printer. The fixture gives the handle a settings folder
 * and a store inside a temporary folder, and its helpers tell a rejection with an error object
 * from a refusal in plain text. Tests that need a printer to connect to use a derived fixture with
 * a private network, and are skipped where that cannot be set up. There a sink records each job in
 * order, so a test can compare what was sent and count how often.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <future>
#include <sstream>

#include "base/command_error.hpp"
#include "command_probe.hpp"
#include "commands/commands.hpp"
#include "escpos/escpos.hpp"
#include "printer/jobs.hpp"
#include "printer/settings_file.hpp"
#include "printer_fixtures.hpp"
#include "shell/app_handle.hpp"
#include "store/store.hpp"
#include "temp_folder.hpp"

namespace quillon::commands {
namespace {

namespace fs = std::filesystem;
using base::InvalidPrinter;
using nlohmann::json;
using printer::testing::Sink;
using printer::testing::TempFolder;
using printer::testing::TestNamespace;
using Bytes = std::vector<std::uint8_t>;

using quillon::testing::Answer;
using quillon::testing::CommandProbe;

// Must be longer than the connect time-out, since the last test waits for a print to run into it.
constexpr auto patience = std::chrono::seconds(30);

// Gives each test its own folder and handle. Tests may replace `app` or write the settings file
// themselves before calling a command.
class PrinterCommands : public ::testing::Test {
 protected:
  PrinterCommands() {
    shell::AppHandle::Folders folders;
    folders.app_config = [folder = config] { return std::optional(folder); };
    app->set_folders(std::move(folders));
    auto store = store::open_store(temp.path() / "offline.sqlite3");
    // Only the last test sends store commands, so the fixture carries on without a store if it
    // cannot be opened.
    if (store) app->manage(std::make_shared<store::OfflineStore>(std::move(*store)));
  }

  // Waits for the first answer, because a print may answer after dispatch has returned. With no
  // answer in time it records a failure and returns an empty Answer, so the caller's checks still
  // run.
  Answer call(std::string name, json payload) {
    CommandProbe probe(std::move(name), std::move(payload), app);
    EXPECT_TRUE(probe.handled());
    auto answer = probe.first(patience);
    if (!answer) {
      ADD_FAILURE() << "no answer";
      return {};
    }
    return *answer;
  }
  // A rejection with a CommandError object.
  static void expect_error(const Answer& a, const CommandError& error) {
    EXPECT_FALSE(a.resolved);
    EXPECT_EQ(a.value, serialize_command_error(error)) << a.value.dump();
  }
  // A shell refusal: a plain text naming the key.
  static void expect_refusal(const Answer& a, std::string_view key) {
    EXPECT_FALSE(a.resolved);
    // Guards the `get<std::string>()` below, which throws on other types. It returns from this
    // helper only; the calling test goes on.
    ASSERT_TRUE(a.value.is_string()) << a.value.dump();
    EXPECT_NE(a.value.get<std::string>().find(key), std::string::npos) << a.value.dump();
  }

  // Reads the bytes unchanged, so a test can compare the exact layout. A file that does not exist
  // gives an empty text.
  std::string file_text() const {
    std::ifstream in(config / "printer.json", std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
  }
  // Goes round the save command, so a test can plant content that saving would refuse.
  void write_file(std::string_view text) const {
    fs::create_directories(config);
    // The temporary stream closes at the end of this statement, so the text is in the file before
    // the next command reads it.
    std::ofstream(config / "printer.json", std::ios::binary) << text;
  }

  TempFolder temp;
  // Only the path is set here. The folders do not exist yet, so a first save has to make them.
  fs::path config = temp.path() / "config" / "com.quillon.desktop";
  std::shared_ptr<shell::AppHandle> app = std::make_shared<shell::AppHandle>();
};

// A receipt with a single text line. The nested braces matter: the array holds one object, whose
// members are the two pairs.
const json receipt_value = {{"lines", json::array({{{"kind", "text"}, {"text", "Thanks"}}})}};

// Checks nothing, so tests can pass a public address or port 0 and see how the command replies.
json network(const std::string& host, int port, bool drawer = false) {
  return {{"connection", "network"},
          {"host", host},
          {"port", port},
          {"paperWidth", "80"},
          {"cashDrawer", drawer}};
}

TEST_F(PrinterCommands, SettingsAnswerNullUntilSavedThenTheSavedObject) {
  Answer none = call("printer_settings", json::object());
  EXPECT_TRUE(none.resolved);
  EXPECT_TRUE(none.value.is_null());

  // Saving accepts looser forms than it writes: connection 1 is saved as "network", the object
  // with key 58 as "58", the absent cashDrawer as false, and the unknown `note` is dropped. The
  // spaces around the host are kept.
  Answer saved = call("save_printer_settings", {{"settings",
                                                 {{"connection", 1},
                                                  {"host", " 192.168.1.50 "},
                                                  {"port", 9100},
                                                  {"paperWidth", {{"58", nullptr}}},
                                                  {"note", "x"}}}});
  EXPECT_TRUE(saved.resolved);
  EXPECT_TRUE(saved.value.is_null());
  EXPECT_EQ(
      file_text(),
      "{\n  \"connection\": \"network\",\n  \"host\": \" 192.168.1.50 \",\n  \"port\": 9100,\n"
      "  \"paperWidth\": \"58\",\n  \"cashDrawer\": false\n}");

  // The command takes no arguments, so a payload that is a plain string does not disturb it.
  Answer now = call("printer_settings", "ignored");
  EXPECT_TRUE(now.resolved);
  EXPECT_EQ(
      now.text,
      R"({"connection":"network","host":" 192.168.1.50 ","port":9100,"paperWidth":"58","cashDrawer":false})");

  // A file that does not parse is answered like a file that is absent: null, and no error.
  write_file("{broken");
  Answer damaged = call("printer_settings", json::object());
  EXPECT_TRUE(damaged.resolved);
  EXPECT_TRUE(damaged.value.is_null());
}

TEST_F(PrinterCommands, AHandleWithoutAConfigFolderSavesNothingAndHasNoPrinter) {
  // Replaces the fixture's handle, so this test has neither a settings folder nor a store.
  app = std::make_shared<shell::AppHandle>();  // no folders at all
  // The connection is checked before the folder is looked for.
  const std::pair<json, CommandError> saves[] = {
      {network("10.0.0.5", 9100), base::errors::settings_folder_missing()},
      {network("8.8.8.8", 9100), base::errors::invalid_printer(InvalidPrinter::not_shop_network)},
      {network("10.0.0.5", 0), base::errors::invalid_printer(InvalidPrinter::enter_port)},
  };
  for (const auto& [settings, error] : saves)
    expect_error(call("save_printer_settings", {{"settings", settings}}), error);
  EXPECT_TRUE(call("printer_settings", json::object()).value.is_null());
  expect_error(call("open_cash_drawer", json::object()), base::errors::printer_not_set_up());
}

TEST_F(PrinterCommands, SaveRefusesBadSettingsAndKeepsTheFile) {
  ASSERT_TRUE(call("save_printer_settings", {{"settings", network("10.0.0.5", 9100)}}).resolved);
  const std::string before = file_text();
  // These fail while the argument is being read, so they get a plain text. An absent cashDrawer is
  // accepted elsewhere, but the null in the last row is refused, and the width 80 must be text and
  // not a number.
  const json refused[] = {
      json::object(),
      {{"settings", nullptr}},
      {{"settings", "network"}},
      {{"settings", json::array()}},
      {{"settings",
        {{"connection", "network"}, {"host", "10.0.0.5"}, {"port", "9100"}, {"paperWidth", "80"}}}},
      {{"settings",
        {{"connection", "network"}, {"host", "10.0.0.5"}, {"port", 9100}, {"paperWidth", 80}}}},
      {{"settings",
        {{"connection", "Network"}, {"host", "10.0.0.5"}, {"port", 9100}, {"paperWidth", "80"}}}},
      {{"settings",
        {{"connection", "system"},
         {"printerName", "P"},
         {"paperWidth", "80"},
         {"cashDrawer", nullptr}}}},
  };
  for (const auto& payload : refused) {
    expect_refusal(call("save_printer_settings", payload), "settings");
    EXPECT_EQ(file_text(), before) << payload.dump();
  }
  struct Invalid {
    json settings;
    InvalidPrinter reason;
  };
  // These have the right shape and fail the later checks, so each answers with an error object
  // that gives the reason. The host must be a numeric address on the shop's own network, and port
  // 0 counts as no port.
  const Invalid invalid[] = {
      {{{"connection", "system"}, {"printerName", ""}, {"paperWidth", "58"}},
       InvalidPrinter::choose_printer},
      {network("printer.local", 9100), InvalidPrinter::enter_address},
      {network("8.8.8.8", 9100), InvalidPrinter::not_shop_network},
      {network("10.0.0.5", 0), InvalidPrinter::enter_port},
  };
  for (const auto& c : invalid) {
    expect_error(call("save_printer_settings", {{"settings", c.settings}}),
                 base::errors::invalid_printer(c.reason));
    EXPECT_EQ(file_text(), before) << c.settings.dump();
  }
}

TEST_F(PrinterCommands, SaveFailsWhenTheFolderCannotBeMade) {
  // Only the parent is made, which leaves the folder's own name free to be taken by a file.
  fs::create_directories(config.parent_path());
  std::ofstream(config) << "";  // a file where the folder should be
  expect_error(call("save_printer_settings", {{"settings", network("10.0.0.5", 9100)}}),
               base::errors::printer_save_failed());
}

TEST_F(PrinterCommands, NothingSavedMeansNotSetUp) {
  expect_error(call("print_receipt", {{"receipt", receipt_value}}),
               base::errors::printer_not_set_up());
  // Null settings mean the same as absent ones: the command falls back to the saved file, and
  // there is none yet.
  expect_error(call("print_receipt", {{"receipt", receipt_value}, {"settings", nullptr}}),
               base::errors::printer_not_set_up());
  expect_error(call("open_cash_drawer", {{"settings", nullptr}}),
               base::errors::printer_not_set_up());
  expect_error(call("open_cash_drawer", json::object()), base::errors::printer_not_set_up());

  // Valid JSON, but with the width as a number. Such a file cannot be read as settings and counts
  // as nothing saved.
  write_file(R"({"connection":"network","host":"10.0.0.5","port":9100,"paperWidth":80})");
  expect_error(call("print_receipt", {{"receipt", receipt_value}, {"settings", nullptr}}),
               base::errors::printer_not_set_up());

  // The same file with the width as text is readable, so the answer changes. Without cashDrawer
  // the flag is false, and the drawer, not the printer, is what is not set up.
  write_file(R"({"connection":"network","host":"10.0.0.5","port":9100,"paperWidth":"80"})");
  expect_error(call("open_cash_drawer", {{"settings", nullptr}}),
               base::errors::drawer_not_set_up());
}

TEST_F(PrinterCommands, BadArgumentsAreRefusedInReadingOrder) {
  expect_refusal(call("print_receipt", {{"settings", nullptr}}), "receipt");
  // Both arguments are bad, and the refusal names the receipt because it is read first.
  expect_refusal(call("print_receipt", {{"receipt", {{"lines", 5}}}, {"settings", 7}}), "receipt");
  expect_refusal(
      call("print_receipt", {{"receipt", {{"lines", json::array({{{"kind", "TEXT"}}})}}}}),
      "receipt");
  expect_refusal(call("print_receipt", {{"receipt", receipt_value}, {"settings", "saved"}}),
                 "settings");
  expect_refusal(call("print_receipt",
                      {{"receipt", receipt_value}, {"settings", {{"connection", "network"}}}}),
                 "settings");
  expect_refusal(call("open_cash_drawer", {{"settings", 1}}), "settings");
  // A payload that is no object has no members at all.
  expect_refusal(call("print_receipt", json::array({receipt_value})), "receipt");
}

TEST_F(PrinterCommands, ExplicitSettingsThatFailTheChecksContactNothing) {
  expect_error(
      call("print_receipt", {{"receipt", receipt_value}, {"settings", network("127.0.0.1", 9100)}}),
      base::errors::invalid_printer(InvalidPrinter::not_shop_network));
  expect_error(call("open_cash_drawer", {{"settings", network("10.0.0.9", 0)}}),
               base::errors::invalid_printer(InvalidPrinter::enter_port));
  // The saved file is checked at every use too.
  write_file(
      R"({"connection":"network","host":"8.8.8.8","port":9100,"paperWidth":"80","cashDrawer":true})");
  // The save command would have refused this address, so the file had to be planted. The check is
  // made again when the settings are used, and the drawer flag does not get past it.
  expect_error(call("open_cash_drawer", {{"settings", nullptr}}),
               base::errors::invalid_printer(InvalidPrinter::not_shop_network));
  // Reading the settings back does not apply the address check, so the page still receives the
  // object.
  EXPECT_TRUE(call("printer_settings", json::object()).value.is_object());
}

// The CUPS library takes its scheduler from CUPS_SERVER, and a value that starts with a slash is a
// local socket path. Nothing listens at this one. The variable is set for the whole process, so
// tests that run later in it see the value too.
TEST_F(PrinterCommands, ListPrintersWithoutASchedulerIsAnEmptyArray) {
  ::setenv("CUPS_SERVER", (temp.path() / "no-scheduler.sock").c_str(), 1);
  Answer listed = call("list_printers", json::object());
  EXPECT_TRUE(listed.resolved);
  EXPECT_EQ(listed.value, json::array());
}

// The network is a member, so it is built before SetUp runs and each test has its own. Skipping in
// SetUp keeps the test body from running and shows the reason instead of a failure.
class PrinterCommandsOnPrivateNetwork : public PrinterCommands {
 protected:
  void SetUp() override {
    if (!net.failure().empty()) GTEST_SKIP() << net.failure();
  }
  TestNamespace net;
};

TEST_F(PrinterCommandsOnPrivateNetwork, SavedAndGivenPrintersReceiveTheirBytes) {
  Sink sink("0.0.0.0", net.name());
  // The settings below need a real port; with 0 they would be refused with enter_port before
  // anything was sent.
  ASSERT_NE(sink.port(), 0);
  // The drawer flag is set because opening the drawer with saved settings requires it.
  const json saved = network(net.printer_ip(), sink.port(), true);
  ASSERT_TRUE(call("save_printer_settings", {{"settings", saved}}).resolved);

  // Refused receipts reach no printer.
  const json bad_receipts[] = {
      {{"lines",
        json::array({{{"kind", "text"}, {"text", "ok"}}, {{"kind", "feed"}, {"lines", 256}}})}},
      {{"lines", json::array({{{"kind", "pair"}, {"left", "Total"}}})}},
      {{"lines", json::array({{{"kind", "text"}, {"text", "x"}, {"bold", "true"}}})}},
      json::array(),
  };
  // Each bad receipt is tried with given and with saved settings, since both paths could reach the
  // sink. The feed of 256 lines is one more than a byte can hold.
  for (const auto& bad : bad_receipts) {
    expect_refusal(call("print_receipt", {{"receipt", bad}, {"settings", saved}}), "receipt");
    expect_refusal(call("print_receipt", {{"receipt", bad}, {"settings", nullptr}}), "receipt");
  }

  Answer printed = call("print_receipt", {{"receipt", receipt_value}, {"settings", nullptr}});
  EXPECT_TRUE(printed.resolved) << printed.value.dump();
  EXPECT_TRUE(printed.value.is_null());
  // The expected bytes come from the program's own reader and encoder. The comparison therefore
  // shows that the job arrives whole and in the right width, not that the encoding itself is
  // correct.
  auto receipt = escpos::read_receipt_value(receipt_value);
  ASSERT_TRUE(receipt.has_value());
  // The first job recorded is the good receipt, which shows that none of the eight refused calls
  // before it sent anything.
  EXPECT_EQ(sink.job(0), escpos::encode_receipt(*receipt, escpos::PaperWidth::Mm80));

  EXPECT_TRUE(call("open_cash_drawer", {{"settings", nullptr}}).resolved);
  EXPECT_EQ(sink.job(1), Bytes(printer::drawer_kick.begin(), printer::drawer_kick.end()));

  // Given settings pulse even without a drawer flag, and print on their own width.
  EXPECT_TRUE(call("open_cash_drawer",
                   {{"settings", network(" " + net.printer_ip() + " ", sink.port(), false)}})
                  .resolved);
  // The connection was made although the host was given with a space on each side, so they are
  // trimmed for use, even though saving keeps them.
  EXPECT_EQ(sink.job(2), Bytes(printer::drawer_kick.begin(), printer::drawer_kick.end()));
  json narrow = network(net.printer_ip(), sink.port());
  narrow["paperWidth"] = "58";
  EXPECT_TRUE(call("print_receipt", {{"receipt", receipt_value}, {"settings", narrow}}).resolved);
  EXPECT_EQ(sink.job(3), escpos::encode_receipt(*receipt, escpos::PaperWidth::Mm58));
  // Two receipts and two drawer pulses make four jobs. An extra one, such as a repeated send,
  // would show here.
  EXPECT_EQ(sink.jobs(), 4u);
}

TEST_F(PrinterCommandsOnPrivateNetwork, StoreAnswersWhileAPrintWaitsOnASilentPrinter) {
  // Nothing answers at the silent address, so this print stays pending until its connection
  // attempt gives up. The probe must live on while the store commands run.
  CommandProbe waiting(
      "print_receipt",
      json{{"receipt", receipt_value}, {"settings", network(net.silent_ip(), 9100)}}, app);
  // The print is still waiting for its connect time-out...
  EXPECT_FALSE(waiting.first(std::chrono::seconds(0)).has_value());
  // ...and store commands are answered before returning all the same.
  CommandProbe stored("store_set", json{{"part", "local"}, {"key", "k"}, {"value", 1}}, app);
  // Fatal because the next line reads element 0. No waiting is done here: the answer has to be
  // there once the probe is built.
  ASSERT_EQ(stored.answers().size(), 1u);
  EXPECT_TRUE(stored.answers()[0].resolved);
  CommandProbe got("store_get", json{{"part", "local"}, {"key", "k"}}, app);
  ASSERT_EQ(got.answers().size(), 1u);
  EXPECT_EQ(got.answers()[0].value, json(1));
  // Looks again after the store has answered. Had the print finished by now, the test would not
  // show that the two overlapped.
  EXPECT_TRUE(waiting.answers().empty());

  auto answer = waiting.first(patience);
  ASSERT_TRUE(answer.has_value());
  // When the attempt gives up, the error carries the host and port that were tried.
  expect_error(*answer, base::errors::printer_unreachable(net.silent_ip(), 9100));
}

}  // namespace
}  // namespace quillon::commands
