#pragma once
// The compiled-in front end: the table generated from the built pages, its
// perfect-hash lookup, and the brotli bodies decoded on demand.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quillon::context {

struct Displacement {
  std::uint32_t d1;
  std::uint32_t d2;
};

struct AssetEntry {
  std::string_view path;  // "/pos/index.html"
  std::string_view body;  // one brotli stream
};

struct PageScripts {
  std::string_view path;
  std::span<const std::string_view> hashes;  // inline scripts, document order
};

// The built front end, looked up through a perfect hash keyed with `key`.
struct AssetTable {
  std::uint64_t key = 0;
  std::span<const Displacement> displacements;
  std::span<const AssetEntry> entries;              // in hash order
  std::span<const std::string_view> script_hashes;  // sorted, one per script file
  std::span<const Displacement> page_displacements;
  std::span<const PageScripts> pages;
};

// The table generated from the built front end when the program is built.
AssetTable compiled_asset_table();

// Perfect-hash slot of `path` for a map of `entries` slots; no allocation.
std::size_t perfect_hash_index(std::uint64_t key, std::span<const Displacement> displacements,
                               std::size_t entries, std::string_view path);

const AssetEntry* find_asset(const AssetTable& table, std::string_view path);
const PageScripts* find_page_scripts(const AssetTable& table, std::string_view path);

// The whole of a brotli stream decoded, or nothing when it is damaged.
std::optional<std::string> decode_brotli(std::string_view compressed);

class AssetProvider {
 public:
  AssetProvider() = default;
  explicit AssetProvider(AssetTable table) : table_(table) {}

  // Decoded anew on every call; a damaged body counts as absent.
  std::optional<std::string> get(std::string_view path) const;
  std::span<const AssetEntry> list() const { return table_.entries; }
  // All script hashes, then the page's own inline-script hashes.
  std::vector<std::string_view> script_hashes(std::string_view page_path) const;

  const AssetTable& table() const { return table_; }

 private:
  AssetTable table_;
};

}  // namespace quillon::context
