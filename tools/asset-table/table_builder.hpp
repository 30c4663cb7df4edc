#pragma once
// Turning the built front end into the compiled-in asset table: brotli bodies,
// the perfect hash over their paths, and the pages' script hashes. Used by the
// build-time generator and by tests that need a table of their own.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "context/assets.hpp"

namespace quillon::asset_table {

struct PerfectHash {
  std::uint64_t key = 0;
  std::vector<context::Displacement> displacements;
  std::vector<std::size_t> order;  // order[slot] = index of the key placed there
};

// Tries hash keys drawn from `seed` until every key gets a slot of its own.
PerfectHash build_perfect_hash(std::span<const std::string> keys, std::uint64_t seed);
// Places `keys` with one fixed hash key; nothing when two of them collide for good.
std::optional<PerfectHash> try_perfect_hash(std::span<const std::string> keys, std::uint64_t key);
// Displacement pairs for a map of `n` keys (three keys per pair).
std::size_t displacement_count(std::size_t n);

std::string brotli_compress(std::string_view data);
// "'sha256-<base64>'" of the bytes.
std::string sha256_source(std::string_view data);
// Text of every script element with content and no src attribute, in order.
std::vector<std::string> inline_scripts(std::string_view html);

struct SourceFile {
  std::string path;  // "/pos/index.html"
  std::string content;
};

// A finished table that owns its data; `view()` is valid while it lives.
class BuiltTable {
 public:
  BuiltTable(std::vector<SourceFile> files, std::uint64_t seed);
  BuiltTable(const BuiltTable&) = delete;
  BuiltTable& operator=(const BuiltTable&) = delete;
  // For tests: replaces the stored body of `path` as is.
  void replace_body(std::string_view path, std::string body);

  context::AssetTable view() const;

  std::uint64_t key() const { return key_; }
  const std::vector<std::string>& paths() const { return paths_; }
  const std::vector<std::string>& bodies() const { return bodies_; }
  const std::vector<context::Displacement>& displacements() const { return displacements_; }
  const std::vector<std::string>& script_hashes() const { return script_hashes_; }
  const std::vector<context::Displacement>& page_displacements() const {
    return page_displacements_;
  }
  const std::vector<std::string>& page_paths() const { return page_paths_; }
  const std::vector<std::vector<std::string>>& page_hashes() const { return page_hashes_; }
  std::size_t decoded_size() const { return decoded_size_; }

 private:
  void compress_all(const std::vector<SourceFile>& files, const std::vector<std::size_t>& order);
  void refresh_views();

  std::uint64_t key_ = 0;
  std::vector<std::string> paths_;   // in slot order
  std::vector<std::string> bodies_;  // brotli, in slot order
  std::vector<context::Displacement> displacements_;
  std::vector<std::string> script_hashes_;
  std::vector<context::Displacement> page_displacements_;
  std::vector<std::string> page_paths_;
  std::vector<std::vector<std::string>> page_hashes_;
  std::size_t decoded_size_ = 0;

  std::vector<context::AssetEntry> entry_views_;
  std::vector<std::string_view> script_views_;
  std::vector<std::vector<std::string_view>> page_hash_views_;
  std::vector<context::PageScripts> page_views_;
};

// Every file under each root, keyed "/<relative path>"; an earlier root wins a path.
std::vector<SourceFile> read_roots(std::span<const std::string> roots);

}  // namespace quillon::asset_table
