// store_set and a 1,000-entry store_set_many against raw SQLite doing the same
// work (same open flags, pragmas, statements and transactions). Rounds of the
// two alternate in one run; the median of the per-pair ratios is printed with
// its spread, for wall time and for the process's CPU time (which a busy
// machine disturbs less, and which leaves out the wait for the disk).
#include <sqlite3.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "store/store.hpp"

namespace {

using nlohmann::json;
using quillon::store::StoreEntry;

// Timed pairs per comparison. With an odd count the median printed is one measured ratio, the
// eighth of fifteen once sorted.
constexpr int batch = 1000;
constexpr int pairs = 15;

// Parsed on the first call only; later calls hand back the same object, so each write pays for
// turning the value into text, not for parsing it.
const json& sample_value() {
  static const json value = json::parse(R"({
    "id": "5f0c3e1a-8d7b-4c1e-9a2f-0b6d7e8f9a10", "kind": "sale", "attempts": 0,
    "createdAt": "2026-12-16T05:31:58.123Z",
    "sale": {"lines": [{"productId": "p-1001", "batchId": "b-77", "quantity": 2,
                        "unitPrice": 1250, "name": "Paracetamol 500mg x16"},
                       {"productId": "p-2044", "batchId": "b-12", "quantity": 1,
                        "unitPrice": 4800, "name": "Amoxicillin 250mg x21"}],
             "payments": [{"method": "cash", "amount": 7300}], "total": 7300}})");
  return value;
}

// Owns one temporary directory and removes it with its contents at the end. Don't copy one: both
// destructors would remove the same directory.
class Folder {
 public:
  Folder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "qln-bench-XXXXXX").string();
    // mkdtemp writes the chosen name over the X's in place, so it needs the string's own writable
    // buffer, and the path is taken from it afterwards.
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    path_ = pattern;
  }
  ~Folder() { std::filesystem::remove_all(path_); }
  std::filesystem::path file() const { return path_ / "offline.sqlite3"; }

 private:
  std::filesystem::path path_;
};

// The baseline: plain SQLite calls, nothing of the store around them.
class RawStore {
 public:
  explicit RawStore(const std::filesystem::path& path) {
    sqlite3_open_v2(path.c_str(), &db_,
                    SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_URI |
                        SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_EXRESCODE,
                    nullptr);
    sqlite3_busy_timeout(db_, 5000);
    // In WAL mode, synchronous = FULL syncs the log at each commit, so a round's disk wait grows
    // with its transactions, not its rows.
    sqlite3_exec(db_,
                 "PRAGMA journal_mode = WAL; PRAGMA synchronous = FULL;"
                 "CREATE TABLE IF NOT EXISTS entries (part TEXT NOT NULL, key TEXT NOT NULL,"
                 " value TEXT NOT NULL, PRIMARY KEY (part, key)) WITHOUT ROWID;",
                 nullptr, nullptr, nullptr);
  }
  ~RawStore() { sqlite3_close_v2(db_); }

  // Writes all the entries in one transaction, preparing the upsert afresh for each. A failed step
  // does not end the loop: the rest is still tried and committed, and the false result makes
  // timed() stop the program.
  template <class Entries>
  bool write(const Entries& entries) {
    bool ok = run("BEGIN DEFERRED");
    for (const auto& [key, text] : entries) {
      sqlite3_stmt* statement = nullptr;
      sqlite3_prepare_v2(db_,
                         "INSERT INTO entries (part, key, value) VALUES (?1, ?2, ?3)\n"
                         "                 ON CONFLICT (part, key) DO UPDATE SET value = "
                         "excluded.value",
                         -1, &statement, nullptr);
      sqlite3_bind_text(statement, 1, "queue", 5, SQLITE_TRANSIENT);
      sqlite3_bind_text(statement, 2, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
      sqlite3_bind_text(statement, 3, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
      // The step stands before `&& ok` so that it runs even after an earlier failure.
      ok = sqlite3_step(statement) == SQLITE_DONE && ok;
      sqlite3_finalize(statement);
    }
    // COMMIT comes first for the same reason: with `ok` in front, a failure would leave the
    // transaction open.
    return run("COMMIT") && ok;
  }

 private:
  // For statements that return no rows: a row would give SQLITE_ROW, which counts as failure here.
  bool run(const char* sql) {
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(db_, sql, -1, &statement, nullptr);
    bool ok = sqlite3_step(statement) == SQLITE_DONE;
    sqlite3_finalize(statement);
    return ok;
  }
  sqlite3* db_ = nullptr;
};

// Wall and CPU seconds of one round.
struct Cost {
  double wall = 0;
  double cpu = 0;
};

// Counts the CPU time of all the process's threads, so work a side hands to another thread is
// included.
double cpu_seconds() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// Runs `work` `times` times and returns the total, not the cost per call. A failed write exits at
// once, so no ratio is built on one.
template <class Work>
Cost timed(int times, Work work) {
  const auto wall_start = std::chrono::steady_clock::now();
  const double cpu_start = cpu_seconds();
  for (int i = 0; i < times; ++i) {
    if (!work(i)) {
      std::fputs("store_bench: a write failed\n", stderr);
      std::exit(1);
    }
  }
  return {std::chrono::duration<double>(std::chrono::steady_clock::now() - wall_start).count(),
          cpu_seconds() - cpu_start};
}

// Picks the nearest rank, without interpolating, from a sorted copy. For 15 values, q = 0.25 gives
// 0.25 * 14 + 0.5 = 4, and 0.75 gives index 11. `values` must not be empty.
double at(std::vector<double> values, double q) {
  std::sort(values.begin(), values.end());
  return values[static_cast<std::size_t>(q * static_cast<double>(values.size() - 1) + 0.5)];
}

// Alternates rounds of `ours` and `raw` (which goes first swaps every pair).
template <class Ours, class Raw>
void compare(const char* name, double goal, Ours ours, Raw raw) {
  std::vector<double> wall, cpu;
  for (int pair = 0; pair < pairs; ++pair) {
    Cost a, b;
    if (pair % 2 == 0) {
      a = ours();
      b = raw();
    } else {
      b = raw();
      a = ours();
    }
    // Dividing within the pair lets a slow spell that covers both sides largely cancel out. Above
    // 1, the store is the slower one.
    wall.push_back(a.wall / b.wall);
    cpu.push_back(a.cpu / b.cpu);
  }
  auto line = [&](const char* what, const std::vector<double>& ratios) {
    std::printf("%-15s %s: median %.3f x raw SQLite, middle half %.3f-%.3f, range %.3f-%.3f\n",
                name, what, at(ratios, 0.5), at(ratios, 0.25), at(ratios, 0.75), at(ratios, 0.0),
                at(ratios, 1.0));
  };
  line("wall", wall);
  line("CPU ", cpu);
  // The goal is only printed; missing it does not change the exit status.
  std::printf("%-15s goal <= %.1f over %d pairs\n", name, goal, pairs);
}

}  // namespace

int main() {
  // Declared before the databases, so destroyed after them: both are closed before their
  // directories go.
  Folder ours_folder, raw_folder;
  auto store = quillon::store::open_store(ours_folder.file());
  if (!store) return 1;
  RawStore raw(raw_folder.file());

  constexpr int sets = 200;  // per round
  // Shared by both sides and never reset. Keys cycle through 64 names and a round makes 200
  // writes, so each side inserts in its first 64 and replaces existing rows from then on.
  long n = 0;
  compare(
      "store_set", 1.2,
      [&] {
        return timed(sets, [&](int) {
          return quillon::store::store_set(*store, "queue", "sale-" + std::to_string(n++ % 64),
                                           sample_value())
              .has_value();
        });
      },
      [&] {
        return timed(sets, [&](int) {
          // Like the store, the baseline writes the JSON text at each call.
          std::vector<std::pair<std::string, std::string>> one = {
              {"sale-" + std::to_string(n++ % 64), sample_value().dump()}};
          return raw.write(one);
        });
      });

  // Built once, outside the timing. Every batch reuses the same 1,000 keys, so after a side's
  // first batch its writes replace rows and the table stops growing.
  std::vector<StoreEntry> entries;
  for (int i = 0; i < batch; ++i) entries.push_back({"item-" + std::to_string(i), sample_value()});
  constexpr int batches = 5;  // per round
  compare(
      "store_set_many", 1.3,
      [&] {
        return timed(batches, [&](int) {
          return quillon::store::store_set_many(*store, "queue", entries).has_value();
        });
      },
      [&] {
        return timed(batches, [&](int) {
          std::vector<std::pair<std::string, std::string>> texts;
          texts.reserve(batch);
          for (int i = 0; i < batch; ++i)
            texts.emplace_back("item-" + std::to_string(i), sample_value().dump());
          return raw.write(texts);
        });
      });
}
