// Serving the largest compiled-in script against serving an uncompressed copy
// of it through the same path: the copy sits in the table as a brotli stream of
// stored (uncompressed) meta-blocks, so the only difference is the decoding.
// Prints the ratio; the goal is at most 2.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "context/assets.hpp"
#include "context/configuration.hpp"
#include "context/serving.hpp"

namespace {

using namespace quillon::context;

// Bits written least significant first, as brotli reads them.
class BitWriter {
 public:
  void put(std::uint32_t value, int bits) {
    for (int i = 0; i < bits; ++i) {
      if (used_ == 0) out_.push_back(0);
      if ((value >> i) & 1u) out_.back() = static_cast<char>(out_.back() | (1 << used_));
      used_ = (used_ + 1) % 8;
    }
  }
  void align() { used_ = 0; }
  void bytes(std::string_view data) {
    align();
    out_.append(data);
  }
  std::string take() { return std::move(out_); }

 private:
  std::string out_;
  int used_ = 0;
};

std::string stored_brotli(std::string_view data) {
  BitWriter w;
  w.put(1, 1);  // window bits 22
  w.put(5, 3);
  for (std::size_t at = 0; at < data.size(); at += 65536) {
    const std::string_view block = data.substr(at, 65536);
    w.put(0, 1);  // not last
    w.put(0, 2);  // four length nibbles
    w.put(static_cast<std::uint32_t>(block.size() - 1), 16);
    w.put(1, 1);  // uncompressed
    w.bytes(block);
  }
  w.put(1, 1);  // last
  w.put(1, 1);  // and empty
  return w.take();
}

double seconds_per_serve(const AssetProvider& provider, std::string_view policy,
                         std::span<const std::string_view> protected_dirs, std::string_view path) {
  double best = 1e9;
  for (int round = 0; round < 7; ++round) {
    int iterations = 0;
    std::size_t sink = 0;
    const auto start = std::chrono::steady_clock::now();
    auto now = start;
    do {
      sink += serve_local_request(provider, policy, protected_dirs, path).body.size();
      ++iterations;
      now = std::chrono::steady_clock::now();
    } while (now - start < std::chrono::milliseconds(60));
    if (sink == 0) std::puts("");
    best = std::min(best, std::chrono::duration<double>(now - start).count() / iterations);
  }
  return best;
}

}  // namespace

int main() {
  const AssetTable table = compiled_asset_table();
  const AssetProvider provider(table);
  const AssetEntry* largest = nullptr;
  std::size_t largest_size = 0;
  for (const AssetEntry& entry : table.entries) {
    if (!entry.path.ends_with(".js")) continue;
    const std::size_t size = provider.get(entry.path).value_or("").size();
    if (size > largest_size) {
      largest = &entry;
      largest_size = size;
    }
  }
  if (largest == nullptr) {
    std::puts("context_bench: the table holds no script");
    return 1;
  }
  const std::string plain = *provider.get(largest->path);
  const std::string stored = stored_brotli(plain);
  if (decode_brotli(stored) != plain) {
    std::puts("context_bench: the stored copy does not decode");
    return 1;
  }
  // The same table with the one body swapped for its stored copy.
  std::vector<AssetEntry> entries(table.entries.begin(), table.entries.end());
  for (AssetEntry& entry : entries) {
    if (entry.path == largest->path) entry.body = stored;
  }
  AssetTable copy = table;
  copy.entries = entries;
  const AssetProvider uncompressed(copy);

  const std::string_view policy = content_security_policy();
  const auto protected_dirs = protected_csp_directives();
  const double compressed_s = seconds_per_serve(provider, policy, protected_dirs, largest->path);
  const double baseline_s = seconds_per_serve(uncompressed, policy, protected_dirs, largest->path);
  std::printf(
      "serve %.*s (%zu bytes, %zu compressed): brotli / uncompressed copy = %.2f (goal <= 2)\n",
      static_cast<int>(largest->path.size()), largest->path.data(), largest_size,
      largest->body.size(), compressed_s / baseline_s);
  return 0;
}
