/*
 * Sends named commands with JSON or raw payloads through the dispatch, over a real store file in a
 * temporary folder, and checks how each one answers. The fixture opens the store and hands it to
 * an application handle; its helpers run a command and gather the answers given by the time
 * dispatch returns. Other tests compare the command table with the granted names and send
 * over-deep messages through the bridge. The last ones call run_async and the argument readers
 * directly, without a store.
 */
#include "commands/commands.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <sstream>
#include <thread>

#include "build_settings.hpp"
#include "command_probe.hpp"
#include "commands/args.hpp"
#include "context/grants.hpp"
#include "platform/files.hpp"
#include "shell/app_handle.hpp"
#include "shell/bridge.hpp"
#include "store/store.hpp"
#include "temp_folder.hpp"

namespace quillon::commands {
namespace {

using nlohmann::json;

// What one call left behind. `answers` counts the deliveries, so a command that answers twice is
// noticed, while `resolved` and `value` hold the last delivery.
struct Answer {
  bool handled = false;
  int answers = 0;
  bool resolved = false;
  json value;
};

class HandlerTest : public ::testing::Test {
 protected:
  HandlerTest() {
    path_ = folder_.path() / "offline.sqlite3";
    auto store = store::open_store(path_);
    // Google Test's ASSERT macros cannot be used in a constructor, so a store that fails to open
    // ends the whole process.
    if (!store) std::abort();
    app_->manage(std::make_shared<store::OfflineStore>(std::move(*store)));
  }

  // The store arms answer before dispatch returns.
  Answer call(std::string name, shell::Payload payload) {
    // The answers are read as soon as the probe is built. This helper therefore suits commands
    // that answer on the calling thread; one that answers from another thread could show 0 answers
    // here.
    quillon::testing::CommandProbe probe(std::move(name), std::move(payload), app_);
    Answer answer;
    answer.handled = probe.handled();
    for (const auto& got : probe.answers()) {
      ++answer.answers;
      answer.resolved = got.resolved;
      answer.value = got.value;
    }
    return answer;
  }

  // Expects a known command with exactly one resolved answer. These are EXPECT checks, so after a
  // failure the value is still returned and the test goes on.
  json ok(std::string name, json payload) {
    Answer a = call(std::move(name), std::move(payload));
    EXPECT_TRUE(a.handled);
    EXPECT_EQ(a.answers, 1);
    EXPECT_TRUE(a.resolved) << a.value.dump();
    return a.value;
  }

  std::string file_bytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  // Joins the database with its write-ahead log, where SQLite can keep committed changes that are
  // not yet in the main file; comparing the main file alone could miss a write. A file that does
  // not exist reads as empty.
  std::string store_files() {
    return file_bytes(path_) + "|" + file_bytes(path_.string() + "-wal");
  }

  // Declared first, so removed last: Windows removes no file the store still holds open.
  quillon::testing::TempFolder folder_;
  std::filesystem::path path_;
  // Shared and replaceable: a test can put a handle without a store in its place before calling.
  std::shared_ptr<shell::AppHandle> app_ = std::make_shared<shell::AppHandle>();
};

// The names the grants hand out are the names the handler answers.
TEST(CommandTable, HoldsTheGrantsListOfNames) {
  std::vector<std::string_view> table;
  for (const CommandRow& row : command_table()) table.push_back(row.name);
  // Only the copy taken from the table is sorted, so `own_commands` must itself be in ascending
  // order for the comparison to hold.
  std::ranges::sort(table);
  EXPECT_TRUE(std::ranges::equal(table, context::own_commands));
  for (const CommandRow& row : command_table()) EXPECT_NE(row.arm, nullptr) << row.name;
}

TEST_F(HandlerTest, NamesMatchByteForByteOrAreNotFound) {
  // Near misses of real names: wrong case, stray spaces, a letter short or over, a trailing NUL.
  // The explicit length 10 covers the 9 letters of store_get and the NUL, which a std::string
  // built from the bare literal would drop.
  const std::string unknown[] = {"Store_get",
                                 "store_get ",
                                 " store_get",
                                 "store_ge",
                                 "store_gets",
                                 "STORE_GET",
                                 "",
                                 "x",
                                 "store",
                                 std::string("store_get\0", 10),
                                 "save_printer_settings_",
                                 "hosted_url/"};
  for (const auto& name : unknown) {
    Answer a = call(name, json{{"part", "queue"}, {"key", "k"}});
    EXPECT_FALSE(a.handled) << name;
    EXPECT_EQ(a.answers, 0) << name;
  }
}

TEST_F(HandlerTest, RefusedArgumentsAnswerATextAndStoreNothing) {
  struct Case {
    std::string name;
    shell::Payload payload;
    std::vector<std::string> named;  // what the refusal text must mention
  };
  // An opening brace followed by 0xff cannot be parsed as JSON, so the refusal speaks of the
  // payload as a whole and not of one argument.
  const std::vector<std::uint8_t> raw = {'{', 0xff, 0x00};
  const Case cases[] = {
      {"store_get", json{{"part", 5}, {"key", "k"}}, {"part", "store_get", "a number"}},
      {"store_get", json{{"part", nullptr}, {"key", "k"}}, {"part", "store_get", "null"}},
      {"store_get", json{{"key", "k"}}, {"part", "store_get", "missing"}},
      {"store_get", json{{"part", 5}}, {"part", "store_get", "a number"}},
      {"store_get", json{{"part", "queue"}}, {"key", "store_get", "missing"}},
      {"store_get", json{{"Part", "queue"}, {"key", "k"}}, {"part", "missing"}},
      {"store_set", json{{"part", "queue"}, {"key", "k"}}, {"value", "store_set", "missing"}},
      {"store_set", json{{"part", "queue"}, {"key", 7}, {"value", 1}}, {"key", "a number"}},
      {"store_set",
       json{{"part", "queue"}, {"key", json::array({"k"})}, {"value", 1}},
       {"key", "an array"}},
      {"store_set", json::array({"queue", "k", 1}), {"part", "store_set", "missing"}},
      {"store_set", json("queue"), {"part", "missing"}},
      {"store_set", json(nullptr), {"part", "missing"}},
      {"store_set", raw, {"store_set", "not JSON"}},
      {"store_keys", raw, {"store_keys", "not JSON"}},
      {"store_delete", json{{"part", "queue"}, {"key", false}}, {"key", "store_delete"}},
      {"store_all", json{{"part", json::object()}}, {"part", "store_all", "an object"}},
      {"store_keys", json::object(), {"part", "store_keys", "missing"}},
      {"store_set_many", json{{"part", "queue"}}, {"entries", "store_set_many", "missing"}},
      {"store_set_many",
       json{{"part", "queue"}, {"entries", json::object()}},
       {"entries", "an object"}},
      {"store_set_many",
       json{{"part", "queue"}, {"entries", json::parse(R"([["a",1],["b"]])")}},
       {"entries", "store_set_many", "entry 1", "1 elements"}},
      {"store_set_many",
       json{{"part", "queue"}, {"entries", json::parse(R"([["a",1],["b",2,3]])")}},
       {"entries", "entry 1", "3 elements"}},
      {"store_set_many",
       json{{"part", "queue"}, {"entries", json::parse(R"([["a",1],[5,2]])")}},
       {"entries", "entry 1", "a number"}},
      {"store_set_many",
       json{{"part", "queue"}, {"entries", json::parse(R"([["a",1],"b"])")}},
       {"entries", "entry 1", "a string"}},
      {"store_set_many",
       json{{"part", "queue"}, {"entries", json::parse(R"([[]])")}},
       {"entries", "entry 0", "0 elements"}},
      // The first argument that cannot be read is the one named.
      {"store_set_many", json{{"part", 1}, {"entries", 2}}, {"part"}},
  };
  // Seeds one key so that the store is not empty. The unchanged files and key list at the end then
  // show that the refused calls neither added nor removed anything.
  ASSERT_TRUE(ok("store_set", json{{"part", "queue"}, {"key", "before"}, {"value", 0}}).is_null());
  const std::string files_before = store_files();
  for (const auto& c : cases) {
    Answer a = call(c.name, c.payload);
    SCOPED_TRACE(c.name + " " +
                 (std::holds_alternative<json>(c.payload) ? std::get<json>(c.payload).dump()
                                                          : std::string("raw bytes")));
    EXPECT_TRUE(a.handled);
    EXPECT_EQ(a.answers, 1);
    EXPECT_FALSE(a.resolved);
    // Has to be fatal, because `get<std::string>()` below throws on any other JSON type.
    ASSERT_TRUE(a.value.is_string()) << a.value.dump();
    for (const auto& word : c.named) {
      EXPECT_NE(a.value.get<std::string>().find(word), std::string::npos)
          << a.value << " lacks " << word;
    }
  }
  EXPECT_EQ(store_files(), files_before);
  EXPECT_EQ(ok("store_keys", json{{"part", "queue"}}), json::array({"before"}));
}

// An array nested `depth` levels as text.
std::string nested_text(std::size_t depth) {
  // Depth 3 gives [[[]]]. Depth 0 gives an empty text, which is not JSON.
  return std::string(depth, '[') + std::string(depth, ']');
}

// An array nested `depth` levels, built and torn down without recursion.
json nested_array(std::size_t depth) {
  // The innermost array counts as level 1 and each pass wraps it once more: depth 3 makes two
  // passes and gives [[[]]]. Moving the value into its wrapper avoids copying the whole nest at
  // every level.
  json value = json::array();
  for (std::size_t level = 1; level < depth; ++level) {
    json outer = json::array();
    outer.push_back(std::move(value));
    value = std::move(outer);
  }
  return value;
}

TEST_F(HandlerTest, OverDeepArgumentsAreRefusedBeforeAnyArmReadsThem) {
  // The limit is tested through the bridge because it takes the message as text; the helpers above
  // hand dispatch a value that is already parsed.
  shell::Bridge bridge(app_, context::CommandAuthority::compiled(), dispatch_command, {});
  const std::string page = std::string(context::local_origin) + "/";
  const std::string before = store_files();
  for (const std::string name : {"store_set", "store_set_many", "print_receipt", "store_keys"}) {
    // With 127 arrays the message is 129 levels deep, since the arrays sit inside the args object,
    // which sits inside the message object. The first depth is far beyond that and would exhaust
    // the stack of a reader that recursed without a limit.
    for (const std::size_t depth : {std::size_t{200000}, std::size_t{127}}) {
      const std::string text = R"({"id":1,"cmd":")" + name +
                               R"(","args":{"part":"cache","key":"k","value":)" +
                               nested_text(depth) + "}}";
      int answers = 0;
      // An over-deep message is dropped, not rejected: `handle` returns false and the callback is
      // not run.
      EXPECT_FALSE(bridge.handle("main", page, page, text, [&](std::string) { ++answers; }))
          << name << " " << depth;
      EXPECT_EQ(answers, 0) << name << " " << depth;
    }
  }
  EXPECT_EQ(store_files(), before);
  // As deep as the program goes still works.
  json payload = {{"part", "cache"}, {"key", "k"}};
  // The same 127 arrays are accepted here because only the payload object surrounds them, which
  // makes 128 levels.
  payload["value"] = nested_array(127);
  ok("store_set", std::move(payload));
}

TEST_F(HandlerTest, StoreCommandsAnswerJson) {
  EXPECT_TRUE(ok("store_set", json{{"part", "queue"}, {"key", "n"}, {"value", nullptr}}).is_null());
  EXPECT_TRUE(ok("store_get", json{{"part", "queue"}, {"key", "n"}}).is_null());
  // A key that was never stored reads as null, just like a stored null. Only the key list and the
  // full listing tell the two apart.
  EXPECT_TRUE(ok("store_get", json{{"part", "queue"}, {"key", "never"}}).is_null());
  // A member the command does not know, here `colour`, is ignored.
  EXPECT_EQ(ok("store_keys", json{{"part", "queue"}, {"colour", "red"}}), json::array({"n"}));
  EXPECT_EQ(ok("store_all", json{{"part", "queue"}}), json::array({nullptr}));

  EXPECT_TRUE(ok("store_set_many", json{{"part", "cache"}, {"entries", json::array()}}).is_null());
  // The batch writes b twice and the later entry wins, so b ends as 3. The listings come back in
  // key order, a before b, although b was written first.
  EXPECT_TRUE(ok("store_set_many",
                 json{{"part", "cache"},
                      {"entries", json::parse(R"([["b",{"y":1,"x":2}],["a",[1]],["b",3]])")}})
                  .is_null());
  EXPECT_EQ(ok("store_keys", json{{"part", "cache"}}), json::array({"a", "b"}));
  EXPECT_EQ(ok("store_all", json{{"part", "cache"}}).dump(), "[[1],3]");
  EXPECT_TRUE(ok("store_delete", json{{"part", "cache"}, {"key", "a"}}).is_null());
  // Deleting a key that is already gone resolves with null as well, so a repeated delete is no
  // error.
  EXPECT_TRUE(ok("store_delete", json{{"part", "cache"}, {"key", "a"}}).is_null());
  EXPECT_EQ(ok("store_all", json{{"part", "cache"}}), json::array({3}));
}

TEST_F(HandlerTest, StoreErrorsRejectWithTheErrorObject) {
  // Store names are matched with their case: `queue` exists and `Queue` does not. The message
  // quotes the name as it was sent.
  Answer a = call("store_keys", json{{"part", "Queue"}});
  EXPECT_TRUE(a.handled);
  EXPECT_FALSE(a.resolved);
  EXPECT_EQ(a.value.dump(),
            R"({"code":"invalid_store","message":"There is no offline store called \"Queue\"."})");

  a = call("store_get", json{{"part", ""}, {"key", "k"}});
  EXPECT_EQ(a.value, serialize_command_error(base::errors::invalid_store("")));

  try {
    // The exception leaves the block while `held` is still alive, so the lock is released by
    // unwinding. The next write then answers store_failed, even though the lock is free again and
    // the arguments are good.
    auto held = store::lock_store(*app_->state<store::OfflineStore>());
    throw std::runtime_error("died");
  } catch (const std::runtime_error&) {
  }
  a = call("store_set", json{{"part", "queue"}, {"key", "k"}, {"value", 1}});
  EXPECT_FALSE(a.resolved);
  EXPECT_EQ(
      a.value.dump(),
      R"({"code":"store_failed","message":"This PC couldn't read or save the till's offline data."})");
}

TEST_F(HandlerTest, WithoutAStoreEveryStoreCommandFailsBeforeReadingArguments) {
  app_ = std::make_shared<shell::AppHandle>();
  for (auto name :
       {"store_get", "store_set", "store_set_many", "store_delete", "store_all", "store_keys"}) {
    // The payload 5 has no members, so a command that read its arguments first would complain of a
    // missing one. Getting store_failed instead proves that the store is looked for first.
    Answer a = call(name, json(5));
    EXPECT_TRUE(a.handled);
    EXPECT_FALSE(a.resolved);
    EXPECT_EQ(a.value, serialize_command_error(base::errors::store_failed())) << name;
  }
}

TEST_F(HandlerTest, HostedUrlAnswersTheBuildTextUnchanged) {
  for (shell::Payload payload : {shell::Payload(json::object()), shell::Payload(json{{"x", 1}}),
                                 shell::Payload(std::vector<std::uint8_t>{0xff})}) {
    // `ok` takes only JSON, so for the raw bytes a null is sent here; the `call` below sends that
    // payload as it stands.
    EXPECT_EQ(ok("hosted_url", std::get_if<json>(&payload) ? std::get<json>(payload) : json()),
              json(std::string(build::app_url)));
    Answer a = call("hosted_url", payload);
    EXPECT_TRUE(a.resolved);
    EXPECT_EQ(a.value, json(std::string(build::app_url)));
  }
  // The compiled constant must equal the text in the macro, so a change to one without the other
  // fails here.
  EXPECT_EQ(build::app_url, QLN_CONFIGURED_APP_URL);
}

TEST(RunAsync, TheTaskAnswersFromAnotherThread) {
  // The answer comes from another thread, so it travels through a promise, and `get()` below holds
  // the test until it arrives. A second answer would make `set_value` throw, since a promise can
  // be set once.
  std::promise<std::pair<bool, json>> delivered;
  shell::Responder responder([&](bool resolved, shell::AnswerText answer_text) {
    json value = json::parse(answer_text.json);
    delivered.set_value({resolved, std::move(value)});
  });
  const auto caller = std::this_thread::get_id();
  // The responder is passed inside the call, so the body answers through its own `call` and
  // captures nothing but the caller's thread id, by value.
  run_async(shell::CommandCall{"list_printers", json{{"x", 1}}, {}, responder, nullptr},
            [caller](shell::CommandCall& call) {
              auto x = read_json_arg(call, "x");
              call.responder.resolve(
                  json{{"x", *x}, {"other_thread", std::this_thread::get_id() != caller}});
            });
  auto [resolved, value] = delivered.get_future().get();
  EXPECT_TRUE(resolved);
  EXPECT_EQ(value, (json{{"x", 1}, {"other_thread", true}}));
}

TEST(RunAsync, ABodyThatThrowsStillAnswers) {
  std::promise<std::pair<bool, json>> delivered;
  shell::Responder responder([&](bool resolved, shell::AnswerText answer_text) {
    json value = json::parse(answer_text.json);
    delivered.set_value({resolved, std::move(value)});
  });
  // The exception must turn into a rejection. Its value is plain text, not the object with code
  // and message that a CommandError gives.
  run_async(shell::CommandCall{"check_update", json::object(), {}, responder, nullptr},
            [](shell::CommandCall&) { throw std::runtime_error("boom"); });
  auto [resolved, value] = delivered.get_future().get();
  EXPECT_FALSE(resolved);
  EXPECT_TRUE(value.is_string());
}

TEST(CommandArgs, OptionalObjectAndDecodedReaders) {
  // These tests look only at what the readers return, so the responder wraps an empty callback.
  auto make = [](json payload) {
    return shell::CommandCall{
        "print_receipt", std::move(payload), {}, shell::Responder({}), nullptr};
  };
  // The optional reader has three outcomes: a missing or null member gives nullopt, an object
  // gives that object, and any other value, such as 3, gives a refusal naming the argument and the
  // command.
  EXPECT_EQ(read_optional_object_arg(make(json::object()), "settings").value(), std::nullopt);
  EXPECT_EQ(read_optional_object_arg(make(json{{"settings", nullptr}}), "settings").value(),
            std::nullopt);
  EXPECT_EQ(read_optional_object_arg(make(json{{"settings", {{"a", 1}}}}), "settings").value(),
            std::optional<json>(json{{"a", 1}}));
  auto refused = read_optional_object_arg(make(json{{"settings", 3}}), "settings");
  ASSERT_FALSE(refused.has_value());
  EXPECT_NE(refused.error().text.find("settings"), std::string::npos);
  EXPECT_NE(refused.error().text.find("print_receipt"), std::string::npos);

  // The plain object reader differs on null: it refuses what the optional reader takes as absent.
  EXPECT_FALSE(read_object_arg(make(json{{"settings", nullptr}}), "settings").has_value());

  // The type is tested first because `get<int>()` throws on a value such as a string. The text of
  // the error has to reappear in the reader's refusal: 4 decodes to 4, while 3 is refused with
  // "not even" in the text.
  auto even = [](const json& v) -> std::expected<int, std::string> {
    if (!v.is_number_integer() || v.get<int>() % 2 != 0) return std::unexpected("not even");
    return v.get<int>();
  };
  EXPECT_EQ(read_decoded_arg<int>(make(json{{"n", 4}}), "n", even).value(), 4);
  auto odd = read_decoded_arg<int>(make(json{{"n", 3}}), "n", even);
  ASSERT_FALSE(odd.has_value());
  EXPECT_NE(odd.error().text.find("not even"), std::string::npos);
  // An array has no member `n`, so the optional reader treats it as absent and does not refuse it.
  EXPECT_EQ(read_optional_decoded_arg<int>(make(json::array()), "n", even).value(), std::nullopt);
}

}  // namespace
}  // namespace quillon::commands
