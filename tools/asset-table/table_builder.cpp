/*
 * Turns a set of files into a lookup table of brotli bodies in which each path has a slot of its
 * own. read_roots collects the files; the BuiltTable constructor then hashes the scripts, draws
 * keys until one places both the full path list and the HTML pages, and stores everything in slot
 * order. refresh_views derives the views that view() hands out from the owned strings, so it must
 * run after every change to them. The same files and seed lead to the same key and order.
 */
#include "table_builder.hpp"

#include <brotli/encode.h>
#include <sodium.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <numeric>
#include <set>
#include <sstream>
#include <stdexcept>

#include "context/siphash.hpp"

namespace quillon::asset_table {
namespace {

constexpr std::size_t keys_per_pair = 3;

// Steps the state by a fixed amount and mixes a copy of it, so one seed gives the same sequence of
// keys on every run.
std::uint64_t splitmix(std::uint64_t& state) {
  std::uint64_t z = (state += 0x9e3779b97f4a7c15ULL);
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
  return z ^ (z >> 31);
}

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// The word must be given in lower case, as only the text is folded.
bool starts_with_ci(std::string_view text, std::size_t at, std::string_view word) {
  if (at + word.size() > text.size()) return false;
  for (std::size_t i = 0; i < word.size(); ++i) {
    if (lower(text[at + i]) != word[i]) return false;
  }
  return true;
}

std::size_t find_ci(std::string_view text, std::size_t from, std::string_view word) {
  for (std::size_t i = from; i + word.size() <= text.size(); ++i) {
    if (starts_with_ci(text, i, word)) return i;
  }
  return std::string_view::npos;
}

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

// Reads the attributes of a start tag from `at` (just after its name); answers
// the position after '>' and whether a src attribute is present.
std::size_t scan_tag(std::string_view html, std::size_t at, bool& has_src) {
  has_src = false;
  std::size_t i = at;
  // Each round consumes something even on malformed input: a stray "=" gives an empty name and is
  // then skipped as the sign before a value.
  while (i < html.size()) {
    while (i < html.size() && (is_space(html[i]) || html[i] == '/')) ++i;
    if (i >= html.size()) break;
    if (html[i] == '>') return i + 1;
    const std::size_t name_start = i;
    while (i < html.size() && !is_space(html[i]) && html[i] != '>' && html[i] != '=' &&
           html[i] != '/') {
      ++i;
    }
    std::string name;
    for (std::size_t k = name_start; k < i; ++k) name.push_back(lower(html[k]));
    // The whole name is compared, so data-src does not count as src.
    if (name == "src") has_src = true;
    while (i < html.size() && is_space(html[i])) ++i;
    if (i < html.size() && html[i] == '=') {
      ++i;
      while (i < html.size() && is_space(html[i])) ++i;
      if (i < html.size() && (html[i] == '"' || html[i] == '\'')) {
        const char quote = html[i];
        // A ">" inside quotes does not end the tag: in <script data-x="a>b"> the second one does.
        // A quote left open runs to the end of the text.
        const std::size_t close = html.find(quote, i + 1);
        i = close == std::string_view::npos ? html.size() : close + 1;
      } else {
        while (i < html.size() && !is_space(html[i]) && html[i] != '>') ++i;
      }
    }
  }
  return html.size();
}

}  // namespace

// Rounds up: 7 keys need (7 + 2) / 3 = 3 pairs, and 0 keys need none.
std::size_t displacement_count(std::size_t n) { return (n + keys_per_pair - 1) / keys_per_pair; }

std::optional<PerfectHash> try_perfect_hash(std::span<const std::string> keys, std::uint64_t key) {
  const std::size_t n = keys.size();
  PerfectHash result;
  result.key = key;
  // Leaves early on an empty list, as the remainders below would divide by zero.
  if (n == 0) return result;
  const std::size_t pairs = displacement_count(n);
  struct Hashes {
    std::uint32_t g, f1, f2;
  };
  std::vector<Hashes> hashes(n);
  std::vector<std::vector<std::size_t>> buckets(pairs);
  for (std::size_t i = 0; i < n; ++i) {
    const context::Hash128 h = context::path_hash(key, keys[i]);
    // One hash serves three uses: g picks the bucket, while f1 and f2 feed the slot formula.
    hashes[i] = {static_cast<std::uint32_t>(h.h1 >> 32), static_cast<std::uint32_t>(h.h1),
                 static_cast<std::uint32_t>(h.h2)};
    buckets[hashes[i].g % pairs].push_back(i);
  }
  std::vector<std::size_t> bucket_order(pairs);
  std::iota(bucket_order.begin(), bucket_order.end(), 0);
  // Large buckets are hardest to fit, so they go first while most slots are free. The stable sort
  // keeps ties in index order and the result reproducible.
  std::stable_sort(bucket_order.begin(), bucket_order.end(),
                   [&](std::size_t a, std::size_t b) { return buckets[a].size() > buckets[b].size(); });

  constexpr std::size_t empty = static_cast<std::size_t>(-1);
  std::vector<std::size_t> slots(n, empty);
  // Holds the number of the attempt that last claimed each slot, so nothing needs clearing between
  // attempts. If two keys of a bucket both land on slot 4, the second finds the current number
  // there and the pair is dropped.
  std::vector<std::uint64_t> tried(n, 0);
  std::uint64_t generation = 0;
  result.displacements.assign(pairs, {0, 0});
  std::vector<std::size_t> placed;
  for (std::size_t b : bucket_order) {
    const std::vector<std::size_t>& bucket = buckets[b];
    if (bucket.empty()) continue;
    bool done = false;
    for (std::uint32_t d1 = 0; d1 < n && !done; ++d1) {
      for (std::uint32_t d2 = 0; d2 < n && !done; ++d2) {
        ++generation;
        placed.clear();
        bool fits = true;
        for (std::size_t k : bucket) {
          // Lookups must repeat this formula with the same n, including the 32-bit wrap. With d1 =
          // 1, d2 = 2, f1 = 10, f2 = 5 and n = 7 it gives 17, so slot 3.
          const std::uint32_t mixed = d2 + hashes[k].f1 * d1 + hashes[k].f2;
          const std::size_t slot = mixed % n;
          if (slots[slot] != empty || tried[slot] == generation) {
            fits = false;
            break;
          }
          tried[slot] = generation;
          placed.push_back(slot);
        }
        if (!fits) continue;
        // Slots are taken only once the whole bucket fits, so a failed attempt leaves nothing to
        // undo.
        for (std::size_t j = 0; j < bucket.size(); ++j) slots[placed[j]] = bucket[j];
        result.displacements[b] = {d1, d2};
        done = true;
      }
    }
    // No pair fits this bucket under this key; the caller has to try another key.
    if (!done) return std::nullopt;
  }
  // All n keys now sit in n different slots, so no empty mark is left.
  result.order = std::move(slots);
  return result;
}

PerfectHash build_perfect_hash(std::span<const std::string> keys, std::uint64_t seed) {
  std::uint64_t state = seed;
  for (int attempt = 0; attempt < 1000; ++attempt) {
    // Equal keys hash alike under every hash key, so a duplicate uses up all 1000 attempts and
    // ends in the throw.
    if (auto found = try_perfect_hash(keys, splitmix(state))) return std::move(*found);
  }
  throw std::runtime_error("no perfect hash found (duplicate paths?)");
}

std::string brotli_compress(std::string_view data) {
  // Starts at the worst-case size; the encoder then sets size to the length really used.
  std::string out(BrotliEncoderMaxCompressedSize(data.size()), '\0');
  std::size_t size = out.size();
  if (BrotliEncoderCompress(BROTLI_MAX_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC,
                            data.size(), reinterpret_cast<const std::uint8_t*>(data.data()), &size,
                            reinterpret_cast<std::uint8_t*>(out.data())) == BROTLI_FALSE) {
    throw std::runtime_error("brotli compression failed");
  }
  out.resize(size);
  return out;
}

std::string sha256_source(std::string_view data) {
  unsigned char digest[crypto_hash_sha256_BYTES];
  crypto_hash_sha256(digest, reinterpret_cast<const unsigned char*>(data.data()), data.size());
  // The encoded length includes the closing zero, so the text can be appended as a C string.
  char text[sodium_base64_ENCODED_LEN(crypto_hash_sha256_BYTES, sodium_base64_VARIANT_ORIGINAL)];
  sodium_bin2base64(text, sizeof text, digest, sizeof digest, sodium_base64_VARIANT_ORIGINAL);
  return std::string("'sha256-") + text + "'";
}

std::vector<std::string> inline_scripts(std::string_view html) {
  std::vector<std::string> out;
  std::size_t i = 0;
  while (i < html.size()) {
    const std::size_t lt = html.find('<', i);
    if (lt == std::string_view::npos) break;
    // Comments are skipped whole, so a script element inside one is not listed.
    if (html.substr(lt, 4) == "<!--") {
      const std::size_t end = html.find("-->", lt + 4);
      i = end == std::string_view::npos ? html.size() : end + 3;
      continue;
    }
    // The character after the name must end it, so <scripts> is no match; lt + 7 is "<" plus six
    // letters.
    if (starts_with_ci(html, lt + 1, "script") && lt + 7 < html.size() &&
        (is_space(html[lt + 7]) || html[lt + 7] == '>' || html[lt + 7] == '/')) {
      bool has_src = false;
      const std::size_t body = scan_tag(html, lt + 7, has_src);
      // Script text is raw up to its closing tag, so a "<" within it starts nothing. Without a
      // closing tag it runs to the end.
      std::size_t close = find_ci(html, body, "</script");
      if (close == std::string_view::npos) close = html.size();
      const std::string_view text = html.substr(body, close - body);
      if (!has_src && !text.empty()) out.emplace_back(text);
      i = close;
      continue;
    }
    i = lt + 1;
  }
  return out;
}

BuiltTable::BuiltTable(std::vector<SourceFile> files, std::uint64_t seed) {
  // A repeated sodium_init returns 1, so only a negative result is a failure.
  if (sodium_init() < 0) throw std::runtime_error("libsodium could not start");
  std::vector<std::string> all_paths;
  std::vector<std::string> html_paths;
  std::vector<std::size_t> html_files;
  // The set drops equal hashes and sorts the rest.
  std::set<std::string> scripts;
  for (std::size_t i = 0; i < files.size(); ++i) {
    all_paths.push_back(files[i].path);
    decoded_size_ += files[i].content.size();
    if (files[i].path.ends_with(".js")) scripts.insert(sha256_source(files[i].content));
    if (files[i].path.ends_with(".html")) {
      html_paths.push_back(files[i].path);
      // Remembers which file each page came from, as the page map numbers only the HTML files.
      html_files.push_back(i);
    }
  }
  script_hashes_.assign(scripts.begin(), scripts.end());

  // Both maps share one key, so draw keys until both are perfect.
  std::uint64_t state = seed;
  std::optional<PerfectHash> assets;
  std::optional<PerfectHash> pages;
  for (int attempt = 0; attempt < 1000 && !(assets && pages); ++attempt) {
    const std::uint64_t key = splitmix(state);
    assets = try_perfect_hash(all_paths, key);
    // Pages are reset when the assets do not fit, so the two results always come from the same
    // key.
    pages = assets ? try_perfect_hash(html_paths, key) : std::nullopt;
  }
  if (!assets || !pages) throw std::runtime_error("no perfect hash found (duplicate paths?)");
  key_ = assets->key;
  displacements_ = assets->displacements;
  for (std::size_t index : assets->order) {
    paths_.push_back(files[index].path);
    bodies_.push_back(brotli_compress(files[index].content));
  }
  page_displacements_ = pages->displacements;
  for (std::size_t index : pages->order) {
    // Two steps lead back to the file: the slot gives the page number, and html_files turns that
    // into the file index.
    const SourceFile& page = files[html_files[index]];
    page_paths_.push_back(page.path);
    std::vector<std::string> hashes;
    for (const std::string& script : inline_scripts(page.content)) {
      hashes.push_back(sha256_source(script));
    }
    page_hashes_.push_back(std::move(hashes));
  }
  refresh_views();
}

void BuiltTable::replace_body(std::string_view path, std::string body) {
  for (std::size_t i = 0; i < paths_.size(); ++i) {
    if (paths_[i] == path) bodies_[i] = std::move(body);
  }
  // The new string may lie elsewhere in memory, so the views are rebuilt. An unknown path changes
  // no body.
  refresh_views();
}

void BuiltTable::refresh_views() {
  entry_views_.clear();
  for (std::size_t i = 0; i < paths_.size(); ++i) entry_views_.push_back({paths_[i], bodies_[i]});
  script_views_.assign(script_hashes_.begin(), script_hashes_.end());
  // The hash views must be complete before the page views, which are made from them.
  page_hash_views_.clear();
  for (const auto& hashes : page_hashes_) {
    page_hash_views_.emplace_back(hashes.begin(), hashes.end());
  }
  page_views_.clear();
  for (std::size_t i = 0; i < page_paths_.size(); ++i) {
    page_views_.push_back({page_paths_[i], page_hash_views_[i]});
  }
}

context::AssetTable BuiltTable::view() const {
  return {key_, displacements_, entry_views_, script_views_, page_displacements_, page_views_};
}

std::vector<SourceFile> read_roots(std::span<const std::string> roots) {
  namespace fs = std::filesystem;
  std::vector<SourceFile> files;
  std::set<std::string> seen;
  for (const std::string& root : roots) {
    // A root that is not a directory is passed over without an error.
    if (!fs::is_directory(root)) continue;
    std::vector<fs::path> found;
    for (const auto& item : fs::recursive_directory_iterator(root)) {
      if (item.is_regular_file()) found.push_back(item.path());
    }
    // Directory iteration has no fixed order; sorting keeps the table the same from run to run.
    std::sort(found.begin(), found.end());
    for (const fs::path& file : found) {
      // With root "dist", the file "dist/pos/index.html" becomes "/pos/index.html", with forward
      // slashes on every platform.
      const std::string path = "/" + fs::relative(file, root).generic_string();
      if (!seen.insert(path).second) continue;
      std::ifstream in(file, std::ios::binary);
      std::ostringstream content;
      content << in.rdbuf();
      // Tests the input stream because copying an empty file marks only the output stream as
      // failed; empty files are therefore kept.
      if (!in) throw std::runtime_error("cannot read " + file.string());
      files.push_back({path, std::move(content).str()});
    }
  }
  return files;
}

}  // namespace quillon::asset_table
