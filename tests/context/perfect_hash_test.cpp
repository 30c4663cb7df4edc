/*
 * Builds asset tables from made-up files and looks paths up in them, then holds the compiled-in
 * table against the front-end directories on disk. Lookups run in layers: perfect_hash_index names
 * a slot, find_asset returns the entry for a path, and AssetProvider::get returns its decoded
 * content. The last tests give the Brotli decoder bad streams and check which inline scripts are
 * taken from a page.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "context/assets.hpp"
#include "table_builder.hpp"

namespace quillon::context {
namespace {

using asset_table::BuiltTable;
using asset_table::SourceFile;

// The index in each name keeps the paths distinct: i = 2 gives 15838-2.js. The first one, 0-0.js,
// is the base of the near misses looked up below.
std::vector<std::string> synthetic_paths(std::size_t n) {
  std::vector<std::string> out;
  for (std::size_t i = 0; i < n; ++i) {
    out.push_back("/_next/static/chunks/" + std::to_string(i * 7919) + "-" + std::to_string(i) +
                  ".js");
  }
  return out;
}

TEST(PerfectHash, PlacesEveryKeyInItsOwnSlotForManySizes) {
  for (std::size_t n : {1u, 2u, 3u, 4u, 13u, 100u, 292u, 600u}) {
    const std::vector<std::string> keys = synthetic_paths(n);
    const asset_table::PerfectHash hash = asset_table::build_perfect_hash(keys, n);
    ASSERT_EQ(hash.displacements.size(), asset_table::displacement_count(n));
    std::set<std::size_t> used;
    for (std::size_t slot = 0; slot < n; ++slot) {
      const std::size_t key_index = hash.order[slot];
      // order leads from a slot to its key and the hash leads from the key back; agreement on all
      // n slots means that no two keys collide.
      EXPECT_EQ(perfect_hash_index(hash.key, hash.displacements, n, keys[key_index]), slot);
      used.insert(key_index);
    }
    EXPECT_EQ(used.size(), n);
  }
  // Three keys per displacement pair, as the shipped table has.
  EXPECT_EQ(asset_table::displacement_count(292), 98u);
  // The division by three rounds up: 292 / 3 gives 98 and 13 / 3 gives 5.
  EXPECT_EQ(asset_table::displacement_count(13), 5u);
}

TEST(PerfectHash, FindsEveryPathAndNoOther) {
  std::vector<SourceFile> files;
  // Each content includes its own path, so an entry that led to another file's body would fail the
  // comparison.
  for (const std::string& path : synthetic_paths(292)) files.push_back({path, "x" + path});
  for (std::string_view page : {"/index.html", "/pos/index.html", "/sign-in/offline/index.html"}) {
    files.push_back({std::string(page), "<p>" + std::string(page) + "</p>"});
  }
  const BuiltTable built(files, 42);
  const AssetTable table = built.view();
  ASSERT_EQ(table.entries.size(), files.size());
  const AssetProvider provider(table);
  for (const SourceFile& file : files) {
    const AssetEntry* entry = find_asset(table, file.path);
    ASSERT_NE(entry, nullptr) << file.path;
    EXPECT_EQ(entry->path, file.path);
    EXPECT_EQ(provider.get(file.path), file.content);
  }
  // A perfect hash yields a slot for unknown strings too, so only a comparison with the stored
  // path can reject these. /pos is absent here because the step to /pos/index.html belongs to
  // serve_local_request, not to the table.
  for (std::string_view absent :
       {"", "/", "/index", "/index.htm", "/index.html/", "index.html", "/INDEX.HTML",
        "/_next/static/chunks/0-0.j", "/_next/static/chunks/0-0.jsx", "/pos", "/pos/"}) {
    EXPECT_EQ(find_asset(table, absent), nullptr) << absent;
    EXPECT_EQ(provider.get(absent), std::nullopt) << absent;
  }
  // The page map uses the same key and holds the HTML files only.
  ASSERT_EQ(table.pages.size(), 3u);
  // These pages have no inline script and still have an entry; null means that the path is not a
  // page.
  EXPECT_NE(find_page_scripts(table, "/pos/index.html"), nullptr);
  EXPECT_EQ(find_page_scripts(table, "/_next/static/chunks/0-0.js"), nullptr);
}

TEST(PerfectHash, EmptyTableFindsNothing) {
  const BuiltTable built({}, 1);
  EXPECT_EQ(find_asset(built.view(), "/index.html"), nullptr);
  EXPECT_EQ(find_page_scripts(built.view(), "/index.html"), nullptr);
}

TEST(CompiledTable, HoldsEveryFileOfTheFrontEndDecodedExactly) {
  namespace fs = std::filesystem;
  const AssetProvider provider(compiled_asset_table());
  std::size_t files = 0;
  std::set<std::string> seen;
  for (const char* root : {QLN_LAUNCHER_DIR, QLN_TILL_DIST_DIR}) {
    if (!fs::is_directory(root)) continue;
    for (const auto& item : fs::recursive_directory_iterator(root)) {
      if (!item.is_regular_file()) continue;
      const std::string path = "/" + fs::relative(item.path(), root).generic_string();
      // Both roots share one set of paths and the first root wins: a till file whose path the
      // launcher already has is neither compared nor counted.
      if (!seen.insert(path).second) continue;
      std::ifstream in(item.path(), std::ios::binary);
      std::ostringstream content;
      // An empty file inserts nothing and sets failbit on content, but str() is still empty and
      // the comparison holds.
      content << in.rdbuf();
      EXPECT_EQ(provider.get(path), content.str()) << path;
      ++files;
    }
  }
  // The loop proves that no file on disk is missing from the table; the equal count proves that
  // the table has no others.
  EXPECT_EQ(provider.list().size(), files);
  ASSERT_TRUE(provider.get("/index.html").has_value());
}

TEST(CompiledTable, ScriptHashesAreSortedUniqueOnePerScript) {
  const AssetTable table = compiled_asset_table();
  const AssetProvider provider(table);
  std::set<std::string> digests;
  for (const AssetEntry& entry : table.entries) {
    if (entry.path.ends_with(".js")) {
      // Scripts with equal content share one digest, so there can be fewer digests than .js files.
      digests.insert(asset_table::sha256_source(provider.get(entry.path).value()));
    }
  }
  EXPECT_EQ(std::set<std::string>(table.script_hashes.begin(), table.script_hashes.end()), digests);
  // Building a set hides repeated hashes; comparing the sizes reveals them.
  ASSERT_EQ(table.script_hashes.size(), digests.size());
  for (std::size_t i = 0; i < table.script_hashes.size(); ++i) {
    const std::string_view hash = table.script_hashes[i];
    EXPECT_TRUE(hash.starts_with("'sha256-")) << hash;
    // The opening 'sha256- takes 8 characters and the closing quote 1. Base64 turns 32 digest
    // bytes into 11 groups of 4, which is 44, with one = of padding.
    EXPECT_EQ(hash.size(), 8u + 44u + 1u) << hash;
    EXPECT_EQ(hash.substr(hash.size() - 2), "='") << hash;
    if (i > 0) {
      EXPECT_LT(table.script_hashes[i - 1], hash);
    }
  }
  // The launcher runs no inline script.
  const PageScripts* launcher = find_page_scripts(table, "/index.html");
  ASSERT_NE(launcher, nullptr);
  EXPECT_TRUE(launcher->hashes.empty());
}

TEST(Brotli, DamagedTruncatedOrTrailingStreamsDecodeToNothing) {
  std::string big;
  // The values repeat every 977 numbers, 3798 characters a cycle; the 40 full cycles alone make
  // 151,920 characters, over 37 times 4096.
  for (int i = 0; i < 40000; ++i) big += std::to_string(i * 31 % 977) + ",";
  const std::string stream = asset_table::brotli_compress(big);
  EXPECT_EQ(decode_brotli(stream), big);  // many 4096-byte rounds
  EXPECT_EQ(decode_brotli(asset_table::brotli_compress("")), "");
  EXPECT_EQ(decode_brotli(stream.substr(0, stream.size() / 2)), std::nullopt);
  EXPECT_EQ(decode_brotli(stream + "junk"), std::nullopt);
  // No bytes at all is not a stream, unlike the compressed empty string above, which decodes to an
  // empty value.
  EXPECT_EQ(decode_brotli(""), std::nullopt);
  EXPECT_EQ(decode_brotli("\xff\xff\xff\xff not brotli"), std::nullopt);
}

TEST(InlineScripts, TakesScriptsWithContentAndNoSource) {
  struct Case {
    std::string html;
    std::vector<std::string> expected;
  };
  // Tag names match in either case, a > inside a quoted attribute does not end the tag, and
  // comments are skipped. A script with src is left out even when it has content.
  const Case cases[] = {
      {"<script src=\"/a.js\"></script>", {}},
      {"<script></script><script>one()</script>", {"one()"}},
      {"<SCRIPT type=\"module\">two()</SCRIPT >", {"two()"}},
      {"<script data-x=\"a>b\" async>three()</script>", {"three()"}},
      {"<!-- <script>not()</script> --><script>four()</script>", {"four()"}},
      {"<script SRC=/b.js>ignored</script><script id=x>five()</script>", {"five()"}},
      {"<scripts>no</scripts><noscript>x</noscript>", {}},
      {"<script>a</script><p>t</p><script>b</script>", {"a", "b"}},
  };
  for (const Case& c : cases) EXPECT_EQ(asset_table::inline_scripts(c.html), c.expected) << c.html;
  EXPECT_EQ(asset_table::sha256_source(""),
            "'sha256-47DEQpj8HBSa+/TImW+5JCeuQeRkm5NMpJWZG3hSuFU='");
}

}  // namespace
}  // namespace quillon::context
