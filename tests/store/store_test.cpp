/*
 * Tests a key-value store kept in a SQLite file, where JSON values sit under a part and a key.
 * Tests of opening make their own folder, while the fixture gives the others a fresh, already
 * opened store. Most checks go through the store's functions; a second connection to the same file
 * confirms what was really written, plants bad rows and triggers, or holds the write lock.
 * Failures are compared with one shared error value, and the broken flag tells an operation that
 * merely failed from one that was cut off by an exception.
 */
#include "store/store.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <future>
#include <thread>

#include "outside_connection.hpp"
#include "temp_folder.hpp"

namespace quillon::store {
namespace {

using nlohmann::json;
using testing::OutsideConnection;
using testing::TempFolder;

const CommandError store_failed_answer = base::errors::store_failed();

// The members are built in declaration order, and open() reads path_, so path_ must stay declared
// before store_. Destruction runs backwards: the store closes its file before the folder is
// removed.
class StoreTest : public ::testing::Test {
 protected:
  StoreTest() : path_(folder_.path() / "offline.sqlite3"), store_(open()) {}

  OfflineStore open() {
    auto opened = open_store(path_);
    // This runs inside the fixture's constructor and has to return a value, so it throws where a
    // test body would use ASSERT.
    if (!opened) throw std::runtime_error("store did not open");
    return std::move(*opened);
  }

  std::vector<std::string> keys(std::string_view part = "queue") {
    auto result = store_keys(store_, part);
    EXPECT_TRUE(result.has_value());
    return result.value_or(std::vector<std::string>{});
  }

  TempFolder folder_;
  std::filesystem::path path_;
  OfflineStore store_;
};

TEST(OpenStore, FirstStartMakesFolderFileTableAndWal) {
  TempFolder folder;
  auto path = folder.path() / "roaming" / "com.quillon.desktop" / "offline.sqlite3";
  ASSERT_TRUE(open_store(path).has_value());
  ASSERT_TRUE(std::filesystem::exists(path));
  // The store from the line above was a temporary and is already closed. The WAL mode is therefore
  // read from the file itself, where SQLite keeps it between connections.
  OutsideConnection outside(path);
  EXPECT_EQ(outside.text("PRAGMA journal_mode"), "wal");
  EXPECT_EQ(outside.text("SELECT sql FROM sqlite_schema WHERE name = 'entries'"),
            "CREATE TABLE entries (\n    part  TEXT NOT NULL,\n    key   TEXT NOT NULL,\n    "
            "value TEXT NOT NULL,\n    PRIMARY KEY (part, key)\n) WITHOUT ROWID");
  // The single schema row is the table. In a WITHOUT ROWID table the primary key is the table's
  // own tree, so no automatic index is listed beside it.
  EXPECT_EQ(outside.text("SELECT count(*) FROM sqlite_schema"), "1");
}

TEST(OpenStore, SecondStartFindsTheEntriesOfTheFirst) {
  TempFolder folder;
  auto path = folder.path() / "offline.sqlite3";
  {
    auto first = open_store(path);
    ASSERT_TRUE(first.has_value());
    ASSERT_TRUE(store_set(*first, "local", "device", {{"id", 7}}).has_value());
  }
  auto second = open_store(path);
  ASSERT_TRUE(second.has_value());
  auto value = store_get(*second, "local", "device");
  ASSERT_TRUE(value.has_value());
  EXPECT_EQ(*value, json({{"id", 7}}));
}

TEST(OpenStore, FailuresAreStoreFailed) {
  TempFolder folder;
  // An empty file would open as a new database, so this one needs real content that is not a
  // SQLite header. The length 44 takes the literal's 43 characters and its closing zero.
  std::ofstream(folder.path() / "junk", std::ios::binary)
      << std::string("this is not a database, only some bytes \x01\x02\xff", 44)
      << std::string(4096, '\x5a');
  std::ofstream(folder.path() / "plain-file") << "x";

  // The second path cannot get its parent folder, because a plain file has that name. The last one
  // is built with an explicit length of 8 to keep the zero byte after "bad"; without it the name
  // would end there.
  const std::filesystem::path cases[] = {
      folder.path() / "junk",                            // arbitrary bytes
      folder.path() / "plain-file" / "offline.sqlite3",  // parent is a file
      folder.path(),                                     // a folder, not a file
      std::filesystem::path(std::string("bad\0name", 8)),
  };
  for (const auto& path : cases) {
    auto opened = open_store(path);
    ASSERT_FALSE(opened.has_value()) << path;
    EXPECT_EQ(opened.error(), store_failed_answer) << path;
  }
}

TEST_F(StoreTest, KeysComeInByteOrder) {
  // The keys go in unsorted. By bytes, "10" comes before "9" because '1' is 0x31 and '9' is 0x39,
  // and "B" (0x42) comes before "a" (0x61). The empty key is allowed and sorts first. Each value
  // carries its key, so store_all can be seen to follow the same order.
  for (auto key : {"b", "a", "B", "10", "9", ""}) {
    ASSERT_TRUE(store_set(store_, "queue", key, json(std::string("v") + key)).has_value());
  }
  EXPECT_EQ(keys(), (std::vector<std::string>{"", "10", "9", "B", "a", "b"}));
  auto all = store_all(store_, "queue");
  ASSERT_TRUE(all.has_value());
  EXPECT_EQ(*all, (std::vector<json>{"v", "v10", "v9", "vB", "va", "vb"}));
}

TEST_F(StoreTest, PartsAreSeparate) {
  ASSERT_TRUE(store_set(store_, "queue", "k", 1).has_value());
  ASSERT_TRUE(store_set(store_, "cache", "k", 2).has_value());
  EXPECT_EQ(store_get(store_, "queue", "k").value(), json(1));
  EXPECT_EQ(store_get(store_, "cache", "k").value(), json(2));
  EXPECT_EQ(store_get(store_, "local", "k").value(), std::nullopt);
  ASSERT_TRUE(store_delete(store_, "queue", "k").has_value());
  EXPECT_EQ(keys("queue"), std::vector<std::string>{});
  EXPECT_EQ(keys("cache"), std::vector<std::string>{"k"});
}

TEST_F(StoreTest, StoredNullIsAValueAbsentIsNone) {
  ASSERT_TRUE(store_set(store_, "cache", "written", json(nullptr)).has_value());
  // The expected value is wrapped in an optional to tell the two cases apart: a present value that
  // is JSON null here, no value at all on the next line.
  EXPECT_EQ(store_get(store_, "cache", "written").value(), std::optional<json>(json(nullptr)));
  EXPECT_EQ(store_get(store_, "cache", "never").value(), std::nullopt);
  EXPECT_EQ(keys("cache"), std::vector<std::string>{"written"});
  EXPECT_EQ(store_all(store_, "cache").value(), std::vector<json>{json(nullptr)});
}

TEST_F(StoreTest, DeletingAnAbsentKeyAnswersNothing) {
  EXPECT_TRUE(store_delete(store_, "local", "nothing here").has_value());
}

TEST_F(StoreTest, BatchWrites) {
  ASSERT_TRUE(store_set(store_, "queue", "kept", "old").has_value());
  EXPECT_TRUE(store_set_many(store_, "queue", {}).has_value());
  EXPECT_EQ(keys(), std::vector<std::string>{"kept"});

  // Entries apply in order and a later one replaces an earlier one with the same key: "a" ends as
  // 2, and "kept" goes from "old" to "new". The outside count confirms that "a" is one row.
  const StoreEntry twice[] = {{"a", 1}, {"kept", "new"}, {"a", 2}};
  ASSERT_TRUE(store_set_many(store_, "queue", twice).has_value());
  EXPECT_EQ(keys(), (std::vector<std::string>{"a", "kept"}));
  EXPECT_EQ(store_get(store_, "queue", "a").value(), json(2));
  EXPECT_EQ(store_get(store_, "queue", "kept").value(), json("new"));
  OutsideConnection outside(path_);
  EXPECT_EQ(outside.text("SELECT count(*) FROM entries WHERE key = 'a'"), "1");
}

TEST_F(StoreTest, AFailingEntryLeavesTheWholeBatchUnwritten) {
  OutsideConnection outside(path_);
  // The trigger makes SQLite itself refuse the third entry, after "a" and "b" were accepted, so
  // those two must be rolled back.
  outside.exec(
      "CREATE TRIGGER refuse_c BEFORE INSERT ON entries WHEN NEW.key = 'c' "
      "BEGIN SELECT RAISE(ABORT, 'refused'); END");
  const StoreEntry refused_by_sqlite[] = {{"a", 1}, {"b", 2}, {"c", 3}, {"d", 4}};
  // The bytes FF FE are not UTF-8, so this value fails when it is turned into JSON text. Its key
  // is "x", which the trigger ignores, so this is a separate way to fail halfway through a batch.
  const StoreEntry unwritable_text[] = {{"a", 1}, {"b", 2}, {"x", std::string("\xff\xfe")}};
  for (auto entries : {std::span<const StoreEntry>(refused_by_sqlite),
                       std::span<const StoreEntry>(unwritable_text)}) {
    auto result = store_set_many(store_, "queue", entries);
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error(), store_failed_answer);
    EXPECT_EQ(keys(), std::vector<std::string>{});
  }
  // Nothing is left half open: the next write goes through.
  EXPECT_TRUE(store_set(store_, "queue", "a", 1).has_value());
  EXPECT_FALSE(store_.broken());
}

TEST_F(StoreTest, ValuesAreStoredAsCompactJsonWithSortedMembers) {
  struct Case {
    json value;
    std::string text;
  };
  const Case cases[] = {
      {json("abc"), "\"abc\""},
      {json::parse(R"({"b": 1, "a": [true, null, 1.5]})"), R"({"a":[true,null,1.5],"b":1})"},
      {json("\xc3\xa9 \"q\" \\ \n\x01"), "\"\xc3\xa9 \\\"q\\\" \\\\ \\n\\u0001\""},
      {json::parse(R"({"Z": 0, "a": 0, "\u00e9": 0})"), "{\"Z\":0,\"a\":0,\"\xc3\xa9\":0}"},
  };
  OutsideConnection outside(path_);
  for (const auto& c : cases) {
    ASSERT_TRUE(store_set(store_, "cache", "v", c.value).has_value());
    EXPECT_EQ(outside.text("SELECT value FROM entries WHERE key = 'v'"), c.text);
    auto back = store_get(store_, "cache", "v").value();
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(*back, c.value);
    EXPECT_EQ(back->dump(), c.text);
    EXPECT_EQ(store_get_text(store_, "cache", "v").value(), c.text);
  }
}

TEST_F(StoreTest, OverDeepValuesAreNeitherWrittenNorRead) {
  // The first array is level 1 and the loop wraps it 199,999 times, giving 200,000 levels. Moving
  // the inner value each time avoids copying the whole nest at each level.
  json deep = json::array();
  for (int level = 1; level < 200000; ++level) {
    json outer = json::array();
    outer.push_back(std::move(deep));
    deep = std::move(outer);
  }
  EXPECT_EQ(store_set(store_, "cache", "v", deep).error(), store_failed_answer);
  EXPECT_FALSE(store_.broken());
  EXPECT_EQ(store_get(store_, "cache", "v").value(), std::nullopt);
  // A row written deep from outside does not come back as a value.
  OutsideConnection outside(path_);
  // The same depth as raw text, 200,000 opening and closing brackets, put in without the store's
  // own write check. Reading it must answer an error, unlike the absent key below, which answers
  // none.
  outside.exec("INSERT INTO entries (part, key, value) VALUES ('cache', 'w', '" +
               std::string(200000, '[') + std::string(200000, ']') + "')");
  EXPECT_FALSE(store_get(store_, "cache", "w").has_value());
  EXPECT_EQ(store_get_text(store_, "cache", "w").error(), store_failed_answer);
  EXPECT_EQ(store_get_text(store_, "cache", "none").value(), std::nullopt);
}

TEST_F(StoreTest, OnlyTheThreePartsExistEvenOnABrokenOrLockedStore) {
  // Near misses in case and spacing, and the empty name: a part must match exactly.
  const std::string parts[] = {"Cache", "queue ", "", "Queue", "QUEUE", " local"};
  auto check = [&](const std::string& part) {
    const CommandError expected = base::errors::invalid_store(part);
    EXPECT_EQ(store_get(store_, part, "k").error(), expected);
    EXPECT_EQ(store_set(store_, part, "k", 1).error(), expected);
    // Even an empty batch, which has nothing to write, must have its part checked.
    EXPECT_EQ(store_set_many(store_, part, {}).error(), expected);
    EXPECT_EQ(store_delete(store_, part, "k").error(), expected);
    EXPECT_EQ(store_all(store_, part).error(), expected);
    EXPECT_EQ(store_keys(store_, part).error(), expected);
  };
  {
    // The lock is held here; a wrong part must answer without waiting for it.
    auto held = lock_store(store_);
    ASSERT_TRUE(held.has_value());
    // The calls run on a second thread while this one keeps the lock, so the wait for them can be
    // bounded. A check that needed the lock would not be ready in time.
    auto done = std::async(std::launch::async, [&] {
      for (const auto& part : parts) check(part);
    });
    ASSERT_EQ(done.wait_for(std::chrono::seconds(30)), std::future_status::ready);
  }
  // Leaving by an exception while the lock is held marks the store as broken. The wrong parts must
  // still get their own error then, not the general store failure.
  try {
    auto held = lock_store(store_);
    throw std::runtime_error("operation died");
  } catch (const std::runtime_error&) {
  }
  ASSERT_TRUE(store_.broken());
  for (const auto& part : parts) check(part);
}

TEST_F(StoreTest, AnOperationEndingAbnormallyBreaksTheStoreForGood) {
  ASSERT_TRUE(store_set(store_, "queue", "k", 1).has_value());
  { auto normal = lock_store(store_); }
  EXPECT_FALSE(store_.broken());
  try {
    auto held = lock_store(store_);
    ASSERT_TRUE(held.has_value());
    throw std::runtime_error("operation died");
  } catch (const std::runtime_error&) {
  }
  // The second round shows that a failed call does not reset the broken state.
  for (int round = 0; round < 2; ++round) {
    EXPECT_EQ(store_get(store_, "queue", "k").error(), store_failed_answer);
    EXPECT_EQ(store_set(store_, "queue", "k", 2).error(), store_failed_answer);
    EXPECT_EQ(store_set_many(store_, "queue", {}).error(), store_failed_answer);
    EXPECT_EQ(store_delete(store_, "queue", "k").error(), store_failed_answer);
    EXPECT_EQ(store_all(store_, "queue").error(), store_failed_answer);
    EXPECT_EQ(store_keys(store_, "queue").error(), store_failed_answer);
    EXPECT_EQ(lock_store(store_).error(), store_failed_answer);
  }
  OutsideConnection outside(path_);
  // The row still holds the 1 written before the break, so the refused write of 2 did not reach
  // the file.
  EXPECT_EQ(outside.text("SELECT value FROM entries WHERE key = 'k'"), "1");
}

TEST_F(StoreTest, RowsEditedOutsideIntoSomethingElseFailToRead) {
  // Three ways to be unreadable: text that does not parse, a valid value followed by more text,
  // and a blob, which SQLite keeps as a blob even in a TEXT column.
  const std::string edits[] = {
      "UPDATE entries SET value = '{not json' WHERE key = 'bad'",
      "UPDATE entries SET value = '1 2' WHERE key = 'bad'",
      "UPDATE entries SET value = x'0102' WHERE key = 'bad'",
  };
  for (const auto& edit : edits) {
    // Each round first puts a valid value back, so each edit is tested alone. One bad row makes
    // store_all fail as a whole, but the keys and the good row can still be read.
    ASSERT_TRUE(store_set(store_, "queue", "bad", 1).has_value());
    ASSERT_TRUE(store_set(store_, "queue", "good", 2).has_value());
    OutsideConnection(path_).exec(edit);
    EXPECT_EQ(store_get(store_, "queue", "bad").error(), store_failed_answer) << edit;
    EXPECT_EQ(store_get_text(store_, "queue", "bad").error(), store_failed_answer) << edit;
    EXPECT_EQ(store_all(store_, "queue").error(), store_failed_answer) << edit;
    EXPECT_EQ(keys(), (std::vector<std::string>{"bad", "good"})) << edit;
    EXPECT_EQ(store_get(store_, "queue", "good").value(), json(2)) << edit;
  }
}

TEST(OpenStore, ATableOfAnotherShapeIsLeftAndOperationsFail) {
  TempFolder folder;
  auto path = folder.path() / "offline.sqlite3";
  // The temporary connection closes at the end of the statement, before the store opens the file.
  // Opening succeeds despite the foreign table; the mismatch shows only when an operation runs,
  // and the table must come out unchanged.
  OutsideConnection(path).exec("CREATE TABLE entries (a INTEGER)");
  auto store = open_store(path);
  ASSERT_TRUE(store.has_value());
  EXPECT_EQ(store_set(*store, "queue", "k", 1).error(), store_failed_answer);
  EXPECT_EQ(store_get(*store, "queue", "k").error(), store_failed_answer);
  EXPECT_EQ(store_keys(*store, "queue").error(), store_failed_answer);
  EXPECT_EQ(OutsideConnection(path).text("SELECT sql FROM sqlite_schema WHERE name='entries'"),
            "CREATE TABLE entries (a INTEGER)");
}

// Another program holding a write transaction: a short hold only delays the
// write, a hold past the busy time-out fails it after waiting that long.
TEST_F(StoreTest, AWriterElsewhereDelaysOrFailsAWrite) {
  // A short hold ends by itself; the long one lasts until the store gave up,
  // so a busy-wait stretched by a loaded machine cannot outlast it.
  struct Case {
    std::chrono::milliseconds hold;
    bool written;
  };
  const Case cases[] = {{std::chrono::milliseconds(1000), true}, {std::chrono::minutes(2), false}};
  for (const auto& c : cases) {
    std::promise<void> holding;
    std::promise<void> gave_up;
    // The promises and the case are captured by reference, which holds because the thread is
    // joined before the round ends. In the short case gave_up is not set, so the wait lasts the
    // full 1000 ms.
    std::thread other([&, done = gave_up.get_future()] {
      OutsideConnection outside(path_);
      // IMMEDIATE takes the write lock at once. The promise is set only after that, so the store's
      // write is sure to start while the lock is held.
      outside.exec("BEGIN IMMEDIATE");
      outside.exec("INSERT OR REPLACE INTO entries VALUES ('local', 'other', '0')");
      holding.set_value();
      done.wait_for(c.hold);
      outside.exec("COMMIT");
    });
    holding.get_future().wait();
    auto started = std::chrono::steady_clock::now();
    auto result = store_set(store_, "queue", "mine", c.hold.count());
    auto waited = std::chrono::steady_clock::now() - started;
    // This must come before the join: otherwise the join would sit out the rest of the two
    // minutes.
    if (!c.written) gave_up.set_value();
    other.join();
    if (c.written) {
      EXPECT_TRUE(result.has_value());
      EXPECT_EQ(store_get(store_, "queue", "mine").value(), json(c.hold.count()));
    } else {
      ASSERT_FALSE(result.has_value());
      EXPECT_EQ(result.error(), store_failed_answer);
      // The lower bound shows that the store really waited for the lock and did not fail at once.
      EXPECT_GE(waited, std::chrono::milliseconds(4900));
      // The value is still the 1000 from the first round, not 120000, so this check depends on the
      // order of the cases.
      EXPECT_EQ(store_get(store_, "queue", "mine").value(), json(1000));
    }
    EXPECT_FALSE(store_.broken());
  }
}

}  // namespace
}  // namespace quillon::store
