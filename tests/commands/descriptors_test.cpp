// The descriptors: bodies run over dependencies a test hands them, with no
// application handle, and the page's bridge names what the table holds.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <set>
#include <sstream>

#include "command_probe.hpp"
#include "commands/commands.hpp"
#include "commands/printer_commands.hpp"
#include "commands/store_commands.hpp"
#include "temp_folder.hpp"

namespace quillon::commands {
namespace {

using nlohmann::json;

// The answers a body gave, in order.
struct Answers {
  // Held by shared pointer and captured by value, so copies of the responder write to the same
  // list. It must stay declared before `responder`, whose initialiser copies it.
  std::shared_ptr<std::vector<std::pair<bool, json>>> got =
      std::make_shared<std::vector<std::pair<bool, json>>>();
  shell::Responder responder{[got = got](bool resolved, shell::AnswerText text) {
    got->emplace_back(resolved, json::parse(text.json));
  }};
};

// Gives the JSON that a rejection with this error carries, so that tests compare code and message
// together.
json code_of(base::CommandError error) { return serialize_command_error(error); }

TEST(StoreBodies, RunOnAStoreFileWithoutAnApplication) {
  quillon::testing::TempFolder folder;
  auto opened = store::open_store(folder.path() / "offline.sqlite3");
  ASSERT_TRUE(opened) << opened.error().message;
  Dependencies deps;
  // The other members keep their defaults, which shows that the store bodies called here need
  // nothing but the store.
  deps.store = std::make_shared<store::OfflineStore>(std::move(*opened));

  Answers set, get, keys, missing, dropped;
  // The write has to come first, as the read and the key list expect its result. The answers are
  // inspected without waiting, so each body must answer before it returns.
  store_set_body(deps, {"cache", "k", json{{"n", 1}}}, set.responder);
  store_get_body(deps, {"cache", "k"}, get.responder);
  store_keys_body(deps, {"cache"}, keys.responder);
  store_get_body(deps, {"cache", "other"}, missing.responder);
  EXPECT_EQ(*set.got, (std::vector<std::pair<bool, json>>{{true, nullptr}}));
  EXPECT_EQ(*get.got, (std::vector<std::pair<bool, json>>{{true, json{{"n", 1}}}}));
  EXPECT_EQ(*keys.got, (std::vector<std::pair<bool, json>>{{true, json::array({"k"})}}));
  EXPECT_EQ(*missing.got, (std::vector<std::pair<bool, json>>{{true, nullptr}}));

  // Without a store the body answers as the dispatch does before any argument.
  store_delete_body(Dependencies{}, {"cache", "k"}, dropped.responder);
  EXPECT_EQ(*dropped.got,
            (std::vector<std::pair<bool, json>>{{false, code_of(base::errors::store_failed())}}));
  // The result is the problem, not a sign of success: an empty optional means that the store is
  // there.
  EXPECT_EQ(store_ready(Dependencies{}), base::errors::store_failed());
  EXPECT_EQ(store_ready(deps), std::nullopt);
}

TEST(PrinterBodies, SaveAndReadInTheFolderGiven) {
  quillon::testing::TempFolder folder;
  auto settings = printer::read_printer_settings_value(json::parse(
      R"({"connection":"network","host":"192.168.1.50","port":9100,"paperWidth":"80","cashDrawer":true})"));
  ASSERT_TRUE(settings) << settings.error();
  Dependencies deps;
  // The function owns a copy of the path. A default `Dependencies` supplies no folder, and the
  // third call below gets settings_folder_missing for it.
  deps.settings_folder = [path = folder.path()] { return std::optional(path); };

  Answers saved, read, nowhere;
  save_printer_settings_body(deps, {*settings}, saved.responder);
  printer_settings_body(deps, {}, read.responder);
  save_printer_settings_body(Dependencies{}, {*settings}, nowhere.responder);
  EXPECT_EQ(*saved.got, (std::vector<std::pair<bool, json>>{{true, nullptr}}));
  // Fatal because `front()` on an empty vector is undefined.
  ASSERT_EQ(read.got->size(), 1u);
  EXPECT_EQ(read.got->front().second["host"], "192.168.1.50");
  EXPECT_TRUE(std::filesystem::exists(folder.path() / "printer.json"));
  EXPECT_EQ(*nowhere.got, (std::vector<std::pair<bool, json>>{
                              {false, code_of(base::errors::settings_folder_missing())}}));
}

// The commands the page's bridge calls, each with the argument names it passes.
std::map<std::string, std::set<std::string>> bridge_calls() {
  // A file that cannot be opened gives empty text and so an empty map, which the test rules out
  // before comparing.
  std::ifstream in(QLN_DESKTOP_BRIDGE_TS);
  const std::string text{std::istreambuf_iterator<char>(in), {}};
  std::map<std::string, std::set<std::string>> calls;
  // Group 2 is the command and group 3 the text between the braces: call<Row>('store_get', { part,
  // key }) gives store_get and " part, key ". The braces end at the first closing one, so the
  // pattern expects a flat argument object.
  const std::regex call(R"(call(<[^(]*>)?\(\s*'([a-z_]+)',\s*\{([^}]*)\})");
  // Takes the name before any colon, so "part, value: amount" gives part and value. A shorthand
  // member and a renamed one count alike.
  const std::regex key(R"(([A-Za-z_]+)\s*(:[^,]*)?(,|$))");
  for (std::sregex_iterator it(text.begin(), text.end(), call), end; it != end; ++it) {
    // Indexing creates the entry even when the braces are empty, so a command without arguments is
    // still recorded. Several calls of one command merge their names.
    std::set<std::string>& keys = calls[(*it)[2]];
    const std::string members = (*it)[3];
    for (std::sregex_iterator k(members.begin(), members.end(), key); k != end; ++k)
      keys.insert((*k)[1]);
  }
  return calls;
}

// The commands the launcher page invokes, all without arguments.
std::set<std::string> launcher_calls() {
  std::ifstream in(QLN_LAUNCHER_START_JS);
  const std::string text{std::istreambuf_iterator<char>(in), {}};
  std::set<std::string> names;
  // The `re` delimiter is needed because the pattern itself contains a closing parenthesis
  // followed by a quote, which would end a plain raw string.
  const std::regex invoke(R"re(invoke\("([a-z_]+)"\))re");
  for (std::sregex_iterator it(text.begin(), text.end(), invoke), end; it != end; ++it)
    names.insert((*it)[1]);
  return names;
}

// Splits at white space: "part key" gives the set of key and part, and an empty text gives an
// empty set. Order and repeats do not count.
std::set<std::string> words(std::string_view text) {
  std::istringstream in{std::string(text)};
  return {std::istream_iterator<std::string>(in), {}};
}

TEST(PageBridge, CallsEveryCommandWithTheArgumentsItsReaderTakes) {
  const auto calls = bridge_calls();
  ASSERT_FALSE(calls.empty()) << QLN_DESKTOP_BRIDGE_TS;
  std::set<std::string> table;
  for (const CommandRow& row : command_table()) {
    table.insert(std::string(row.name));
    // The hosted origin cannot reach the others: the launcher calls them.
    if (!row.own->hosted) {
      EXPECT_TRUE(launcher_calls().contains(std::string(row.name))) << row.name;
      EXPECT_EQ(row.args, "") << row.name;
      continue;
    }
    auto found = calls.find(std::string(row.name));
    ASSERT_NE(found, calls.end()) << row.name << " is not in the bridge";
    // Equal sets are required, so an argument that only one side knows fails in either direction.
    EXPECT_EQ(found->second, words(row.args)) << row.name;
  }
  // The loop above goes from the table to the bridge. This one goes back, so a call to a command
  // the table lacks is caught too.
  for (const auto& [name, keys] : calls) EXPECT_TRUE(table.contains(name)) << name;

  // Each named argument is one the reader looks for: with all of them there,
  // none is reported missing.
  quillon::testing::TempFolder folder;
  auto app = std::make_shared<shell::AppHandle>();
  auto opened = store::open_store(folder.path() / "offline.sqlite3");
  ASSERT_TRUE(opened);
  app->manage(std::make_shared<store::OfflineStore>(std::move(*opened)));
  for (const CommandRow& row : command_table()) {
    if (row.args.empty()) continue;
    json payload = json::object();
    // Null makes each member present without giving it a useful value. The arm may still refuse it
    // for its type, as long as it does not report it missing.
    for (const std::string& name : words(row.args)) payload[name] = nullptr;
    quillon::testing::CommandProbe probe(row.arm, payload, app);
    auto answer = probe.first();
    ASSERT_TRUE(answer) << row.name;
    EXPECT_EQ(answer->text.find("is missing its argument"), std::string::npos)
        << row.name << ": " << answer->text;
  }
}

}  // namespace
}  // namespace quillon::commands
