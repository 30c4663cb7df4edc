// store_set and a 1,000-entry store_set_many against raw SQLite doing the same
// work (same open flags, pragmas, statements and transactions), printed as
// ratios measured in the same run.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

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

constexpr int kBatch = 1000;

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

class Folder {
 public:
  Folder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "qln-bench-XXXXXX").string();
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
    sqlite3_exec(db_,
                 "PRAGMA journal_mode = WAL; PRAGMA synchronous = FULL;"
                 "CREATE TABLE IF NOT EXISTS entries (part TEXT NOT NULL, key TEXT NOT NULL,"
                 " value TEXT NOT NULL, PRIMARY KEY (part, key)) WITHOUT ROWID;",
                 nullptr, nullptr, nullptr);
  }
  ~RawStore() { sqlite3_close_v2(db_); }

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
      ok = sqlite3_step(statement) == SQLITE_DONE && ok;
      sqlite3_finalize(statement);
    }
    return run("COMMIT") && ok;
  }

 private:
  bool run(const char* sql) {
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(db_, sql, -1, &statement, nullptr);
    bool ok = sqlite3_step(statement) == SQLITE_DONE;
    sqlite3_finalize(statement);
    return ok;
  }
  sqlite3* db_ = nullptr;
};

void raw_set(benchmark::State& state) {
  Folder folder;
  RawStore raw(folder.file());
  long n = 0;
  for (auto _ : state) {
    // Like the store, the baseline writes the JSON text at each call.
    std::vector<std::pair<std::string, std::string>> one = {
        {"sale-" + std::to_string(n++ % 64), sample_value().dump()}};
    if (!raw.write(one)) state.SkipWithError("raw write failed");
  }
}

void store_set(benchmark::State& state) {
  Folder folder;
  auto store = quillon::store::open_store(folder.file());
  long n = 0;
  for (auto _ : state) {
    if (!quillon::store::store_set(*store, "queue", "sale-" + std::to_string(n++ % 64),
                                   sample_value())) {
      state.SkipWithError("store write failed");
    }
  }
}

void raw_set_many(benchmark::State& state) {
  Folder folder;
  RawStore raw(folder.file());
  for (auto _ : state) {
    std::vector<std::pair<std::string, std::string>> entries;
    entries.reserve(kBatch);
    for (int i = 0; i < kBatch; ++i) {
      entries.emplace_back("item-" + std::to_string(i), sample_value().dump());
    }
    if (!raw.write(entries)) state.SkipWithError("raw write failed");
  }
}

void store_set_many(benchmark::State& state) {
  Folder folder;
  auto store = quillon::store::open_store(folder.file());
  std::vector<StoreEntry> entries;
  for (int i = 0; i < kBatch; ++i) entries.push_back({"item-" + std::to_string(i), sample_value()});
  for (auto _ : state) {
    if (!quillon::store::store_set_many(*store, "queue", entries)) {
      state.SkipWithError("store write failed");
    }
  }
}

BENCHMARK(raw_set)->Repetitions(5)->ReportAggregatesOnly(true)->MinTime(0.5);
BENCHMARK(store_set)->Repetitions(5)->ReportAggregatesOnly(true)->MinTime(0.5);
BENCHMARK(raw_set_many)->Repetitions(5)->ReportAggregatesOnly(true)->MinTime(0.5);
BENCHMARK(store_set_many)->Repetitions(5)->ReportAggregatesOnly(true)->MinTime(0.5);

// Keeps the median of each benchmark for the ratios printed at the end.
class MedianReporter : public benchmark::ConsoleReporter {
 public:
  MedianReporter() : ConsoleReporter(OO_Tabular) {}
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const auto& run : runs) {
      if (run.aggregate_name == "median")
        medians[run.run_name.function_name] = run.GetAdjustedRealTime();
    }
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> medians;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  MedianReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  auto ratio = [&](const char* ours, const char* raw, double goal) {
    auto a = reporter.medians.find(ours);
    auto b = reporter.medians.find(raw);
    if (a == reporter.medians.end() || b == reporter.medians.end() || b->second == 0) return;
    std::printf("%-16s %.3f x raw SQLite (goal <= %.1f)\n", ours, a->second / b->second, goal);
  };
  ratio("store_set", "raw_set", 1.2);
  ratio("store_set_many", "raw_set_many", 1.3);
}
