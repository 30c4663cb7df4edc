// Looking paths up in the compiled-in table and decoding their bodies.
#include "context/assets.hpp"

#include <brotli/decode.h>

#include <algorithm>
#include <memory>

#include "context/siphash.hpp"

namespace quillon::context {

// Finds assets and per-page script hashes in the generated table and unpacks brotli bodies on
// request. A path is hashed with the table's key, the hash picks a displacement pair, and that
// pair yields one slot. An unknown path lands on some slot too, so both find functions compare the
// stored path before they answer. They also rule out empty spans first, because the two sizes are
// divisors here.
std::size_t perfect_hash_index(std::uint64_t key, std::span<const Displacement> displacements,
                               std::size_t entries, std::string_view path) {
  const Hash128 h = path_hash(key, path);
  const auto g = static_cast<std::uint32_t>(h.h1 >> 32);
  const auto f1 = static_cast<std::uint32_t>(h.h1);
  const auto f2 = static_cast<std::uint32_t>(h.h2);
  const Displacement& d = displacements[g % displacements.size()];
  // With d1 = 2, d2 = 3, f1 = 5 and f2 = 7 the sum is 3 + 10 + 7 = 20, which is slot 4 of 8. Wider
  // arithmetic could pick another slot once the sum passes 2^32.
  const std::uint32_t index = d.d2 + f1 * d.d1 + f2;  // wraps modulo 2^32
  return index % entries;
}

const AssetEntry* find_asset(const AssetTable& table, std::string_view path) {
  if (table.entries.empty() || table.displacements.empty()) return nullptr;
  const AssetEntry& entry =
      table.entries[perfect_hash_index(table.key, table.displacements, table.entries.size(), path)];
  return entry.path == path ? &entry : nullptr;
}

const PageScripts* find_page_scripts(const AssetTable& table, std::string_view path) {
  if (table.pages.empty() || table.page_displacements.empty()) return nullptr;
  const PageScripts& page =
      table
          .pages[perfect_hash_index(table.key, table.page_displacements, table.pages.size(), path)];
  return page.path == path ? &page : nullptr;
}

std::optional<std::string> decode_brotli(std::string_view compressed) {
  std::unique_ptr<BrotliDecoderState, decltype(&BrotliDecoderDestroyInstance)> decoder(
      BrotliDecoderCreateInstance(nullptr, nullptr, nullptr), &BrotliDecoderDestroyInstance);
  if (!decoder) return std::nullopt;
  // Decoded straight into the answer, which starts at the compressed length and
  // doubles: staging through small buffers costs as much again as the decoding.
  std::string out(std::max<std::size_t>(compressed.size(), 4096), '\0');
  std::size_t written = 0;
  std::size_t avail_in = compressed.size();
  auto next_in = reinterpret_cast<const std::uint8_t*>(compressed.data());
  for (;;) {
    std::size_t avail_out = out.size() - written;
    // Worked out afresh each round from the offset `written`, because the resize below may move
    // the buffer.
    auto next_out = reinterpret_cast<std::uint8_t*>(out.data()) + written;
    const BrotliDecoderResult result = BrotliDecoderDecompressStream(
        decoder.get(), &avail_in, &next_in, &avail_out, &next_out, nullptr);
    written = out.size() - avail_out;
    switch (result) {
      case BROTLI_DECODER_RESULT_SUCCESS:
        if (avail_in != 0) return std::nullopt;  // trailing bytes: not one stream
        out.resize(written);
        return out;
      case BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT:
        // An output of 10000 bytes from a small body takes rounds of 4096, 8192 and 16384, then is
        // cut to 10000 on success.
        out.resize(out.size() * 2);
        break;
      case BROTLI_DECODER_RESULT_NEEDS_MORE_INPUT:  // truncated
      case BROTLI_DECODER_RESULT_ERROR:
        return std::nullopt;
    }
  }
}

std::optional<std::string> AssetProvider::get(std::string_view path) const {
  const AssetEntry* entry = find_asset(table_, path);
  if (entry == nullptr) return std::nullopt;
  return decode_brotli(entry->body);
}

std::vector<std::string_view> AssetProvider::script_hashes(std::string_view page_path) const {
  std::vector<std::string_view> out(table_.script_hashes.begin(), table_.script_hashes.end());
  // A page without inline scripts of its own gets just the shared hashes.
  if (const PageScripts* page = find_page_scripts(table_, page_path)) {
    out.insert(out.end(), page->hashes.begin(), page->hashes.end());
  }
  return out;
}

}  // namespace quillon::context
