// The table of what the program answers (tests/native-answers.json), run
// through the real dispatch over a real store and settings folder. The page
// tests run the same table against their stand-in for the program.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "command_probe.hpp"
#include "commands/commands.hpp"
#include "platform/spooler.hpp"
#include "shell/app_handle.hpp"
#include "store/store.hpp"
#include "temp_folder.hpp"

namespace quillon::commands {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Parsed on first use and then shared, so references to its rows stay valid for the whole run. The
// number of tests is taken from it before any of them starts, which is why an unreadable file ends
// the process instead of failing one test.
const json& table() {
  static const json cases = [] {
    std::ifstream in(QLN_NATIVE_ANSWERS_JSON, std::ios::binary);
    if (!in) std::abort();  // no table, no suite
    return json::parse(in).at("cases");
  }();
  return cases;
}

// Installed printers that take every job.
class TakingPrinter final : public platform::SpoolerPrinter {
 public:
  bool start_document(std::string_view) override { return true; }
  bool start_page() override { return true; }
  std::optional<std::uint32_t> write(std::span<const std::uint8_t> bytes) override {
    return static_cast<std::uint32_t>(bytes.size());
  }
  bool end_page() override { return true; }
  bool end_document() override { return true; }
  bool close() override { return true; }
};

// Opens just the names it lists, compared exactly; a null pointer means that the printer cannot be
// opened. A row without `printers` gets an empty list.
class ListedSpooler final : public platform::Spooler {
 public:
  explicit ListedSpooler(std::vector<std::string> names) : names_(std::move(names)) {}
  std::unique_ptr<platform::SpoolerPrinter> open(std::string_view name) override {
    if (std::ranges::find(names_, name) == names_.end()) return nullptr;
    return std::make_unique<TakingPrinter>();
  }
  std::optional<std::vector<std::string>> printer_names() override { return names_; }

 private:
  std::vector<std::string> names_;
};

// Runs one test for each row of the table. The parameter is the row's index; the test builds the
// row's starting state, runs its command, and compares the answer and then whatever the row says
// is stored or saved.
class NativeAnswers : public ::testing::TestWithParam<std::size_t> {
 protected:
  const json& row() const { return table().at(GetParam()); }

  // Called from the test body, not by the framework, because it needs the row's `given`. An ASSERT
  // here leaves only this function, so the caller has to check for a fatal failure before going
  // on.
  void set_up(const json& given) {
    shell::AppHandle::Folders folders;
    folders.app_config = [folder = config] { return std::optional(folder); };
    app->set_folders(std::move(folders));
    const json none = json::object();
    // Three cases: no `store` member gives an empty store, null gives no store at all, and an
    // object fills it, so {"queue":{"k":1}} puts 1 under k in queue.
    const json& store_state = given.contains("store") ? given["store"] : none;
    if (!store_state.is_null()) {
      auto opened = store::open_store(temp.path() / "offline.sqlite3");
      ASSERT_TRUE(opened.has_value());
      offline = std::make_shared<store::OfflineStore>(std::move(*opened));
      app->manage(offline);
      for (const auto& [part, entries] : store_state.items())
        for (const auto& [key, value] : entries.items())
          ASSERT_TRUE(store::store_set(*offline, part, key, value).has_value()) << part << key;
    }
    // The explicit template argument hands the spooler over as the interface; otherwise the type
    // would be deduced as ListedSpooler.
    app->manage<platform::Spooler>(
        std::make_shared<ListedSpooler>(given.value("printers", std::vector<std::string>{})));
    if (given.contains("saved")) {
      fs::create_directories(config);
      std::ofstream file(config / "printer.json", std::ios::binary);
      // The word "damaged" writes an object that breaks off after its first key, to stand for an
      // unreadable file. Any other value is written as its JSON text, without passing the checks
      // of the save command.
      file << (given["saved"] == "damaged" ? std::string("{\"connection\":")
                                           : given["saved"].dump());
    }
  }

  json saved_now() {
    quillon::testing::CommandProbe probe("printer_settings", json::object(), app);
    auto answer = probe.first(patience);
    return answer ? answer->value : json("no answer");
  }

  // Reads the store directly. Failures come back as strings, which cannot equal the objects in the
  // table, so a mismatch prints its reason.
  json part_now(const std::string& part) {
    if (!offline) return "no store";
    json entries = json::object();
    auto keys = store::store_keys(*offline, part);
    if (!keys) return "unreadable";
    for (const auto& key : *keys) entries[key] = *store::store_get(*offline, part, key).value();
    return entries;
  }

  static constexpr auto patience = std::chrono::seconds(60);
  quillon::testing::TempFolder temp;
  // Built from `temp`, so it must be declared after it. The handle and the store follow, and are
  // therefore released before the folder is destroyed.
  fs::path config = temp.path() / "config" / "com.quillon.desktop";
  std::shared_ptr<shell::AppHandle> app = std::make_shared<shell::AppHandle>();
  std::shared_ptr<store::OfflineStore> offline;
};

TEST_P(NativeAnswers, AnswersAsTheTableSays) {
  const json& c = row();
  set_up(c.value("given", json::object()));
  if (HasFatalFailure()) return;

  const std::string command = c.at("command");
  quillon::testing::CommandProbe probe(command, c.at("args"), app);
  if (!probe.handled()) {
    // The shell then refuses with its own text naming the command.
    ASSERT_TRUE(c.contains("refused")) << "not a command: " << command;
    EXPECT_EQ(c["refused"], command);
    return;
  }
  auto answer = probe.first(patience);
  ASSERT_TRUE(answer.has_value()) << "no answer";
  EXPECT_EQ(probe.answers().size(), 1u);

  if (c.contains("answer")) {
    EXPECT_TRUE(answer->resolved) << answer->text;
    EXPECT_EQ(answer->value, c["answer"]) << answer->text;
  } else if (c.contains("error")) {
    EXPECT_FALSE(answer->resolved) << answer->text;
    // Exactly the two members, code first.
    EXPECT_EQ(answer->text, c["error"].dump());
  } else {
    EXPECT_FALSE(answer->resolved) << answer->text;
    ASSERT_TRUE(answer->value.is_string()) << answer->text;
    // For a known command `refused` is the word that the text must hold inside quotes, so the bare
    // word elsewhere in the message does not count.
    const std::string word = c.at("refused");
    EXPECT_NE(answer->value.get<std::string>().find("\"" + word + "\""), std::string::npos)
        << answer->text;
  }

  if (c.contains("stored")) {
    // A listed part must match in full, so an extra key fails too. Parts that the row leaves out
    // are not looked at.
    for (const auto& [part, entries] : c["stored"].items()) {
      EXPECT_EQ(part_now(part), entries) << part;
    }
  }
  if (c.contains("saved")) {
    EXPECT_EQ(saved_now(), c["saved"]);
  }
}

std::string case_name(const ::testing::TestParamInfo<std::size_t>& info) {
  std::string name = table().at(info.param).at("name");
  // Google Test allows only letters, digits and underscores here, so "a b-c" becomes a_b_c. Names
  // must still differ afterwards: "a b" and "a-b" would collide. The cast is needed because
  // `isalnum` is undefined for negative values.
  for (char& ch : name)
    if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
  return name;
}

INSTANTIATE_TEST_SUITE_P(Table, NativeAnswers, ::testing::Range<std::size_t>(0, table().size()),
                         case_name);

}  // namespace
}  // namespace quillon::commands
