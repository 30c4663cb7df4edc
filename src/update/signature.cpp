// minisign's file format, read by hand; libsodium does the cryptography.
#include "update/signature.hpp"

#include <sodium.h>

#include <array>
#include <cstring>

#include "base/utf8.hpp"
#include "update/result.hpp"
#include "update/semver.hpp"

namespace quillon::update {

namespace {

constexpr std::size_t key_id_bytes = 8;

struct PublicKey {
  std::array<std::uint8_t, key_id_bytes> key_id;
  std::array<std::uint8_t, crypto_sign_PUBLICKEYBYTES> key;
};

// The first signature covers the download, or its hash when `prehashed` is set. The global one
// covers that signature followed by the trusted comment.
struct Signature {
  bool prehashed = false;
  std::array<std::uint8_t, key_id_bytes> key_id;
  std::array<std::uint8_t, crypto_sign_BYTES> signature;
  std::string trusted_comment;
  std::array<std::uint8_t, crypto_sign_BYTES> global_signature;
};

Failure fail(std::string cause) { return Failure{std::move(cause)}; }

// sodium_init gives 1 when the library was already set up, so only a negative result is a failure.
// The static keeps the first outcome for the life of the process.
bool sodium_ready() {
  static const bool ready = sodium_init() >= 0;
  return ready;
}

// Standard base64 with exactly the padding a canonical encoder writes.
std::optional<std::vector<std::uint8_t>> decode_base64(std::string_view text) {
  // Four characters decode to at most three bytes; the extra three leave room for an incomplete
  // last group.
  std::vector<std::uint8_t> out(text.size() / 4 * 3 + 3);
  std::size_t len = 0;
  if (sodium_base642bin(out.data(), out.size(), text.data(), text.size(), nullptr, &len, nullptr,
                        sodium_base64_VARIANT_ORIGINAL) != 0) {
    return std::nullopt;
  }
  out.resize(len);
  std::string again(sodium_base64_ENCODED_LEN(len, sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(again.data(), again.size(), out.data(), out.size(),
                    sodium_base64_VARIANT_ORIGINAL);
  // The encoded length counts the closing zero byte, which must go before the comparison or no
  // text would ever match.
  again.resize(std::strlen(again.c_str()));
  if (again != text) return std::nullopt;
  return out;
}

// The outer base64 holds UTF-8 text; returns its lines without line ends.
std::optional<std::vector<std::string>> decode_file(std::string_view text) {
  auto bytes = decode_base64(text);
  if (!bytes) return std::nullopt;
  std::string file(bytes->begin(), bytes->end());
  if (!base::is_utf8(file)) return std::nullopt;
  std::vector<std::string> lines;
  std::size_t start = 0;
  // A line end at the very end of the file adds no empty line, so "a\nb\n" gives two lines. The
  // readers below depend on this, as they demand an exact line count; a blank line in between does
  // count.
  while (start < file.size()) {
    std::size_t end = file.find('\n', start);
    if (end == std::string::npos) end = file.size();
    std::string line = file.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(std::move(line));
    start = end + 1;
  }
  return lines;
}

constexpr std::string_view untrusted_prefix = "untrusted comment: ";
constexpr std::string_view trusted_prefix = "trusted comment: ";

std::optional<PublicKey> read_public_key(std::string_view text) {
  auto lines = decode_file(text);
  if (!lines || lines->size() != 2 || !(*lines)[0].starts_with(untrusted_prefix))
    return std::nullopt;
  auto raw = decode_base64((*lines)[1]);
  // The layout is a two-byte algorithm tag, the key id and the key: 2 + 8 + 32 = 42 bytes.
  // Checking the exact size here keeps the copies below within bounds.
  if (!raw || raw->size() != 2 + key_id_bytes + crypto_sign_PUBLICKEYBYTES) return std::nullopt;
  if ((*raw)[0] != 'E' || (*raw)[1] != 'd') return std::nullopt;
  PublicKey key;
  std::memcpy(key.key_id.data(), raw->data() + 2, key_id_bytes);
  std::memcpy(key.key.data(), raw->data() + 2 + key_id_bytes, key.key.size());
  return key;
}

std::optional<Signature> read_signature(std::string_view text) {
  auto lines = decode_file(text);
  if (!lines || lines->size() != 4 || !(*lines)[0].starts_with(untrusted_prefix) ||
      !(*lines)[2].starts_with(trusted_prefix)) {
    return std::nullopt;
  }
  auto raw = decode_base64((*lines)[1]);
  if (!raw || raw->size() != 2 + key_id_bytes + crypto_sign_BYTES) return std::nullopt;
  Signature sig;
  // The tag's second letter picks the mode: "ED" means the signature was made over a hash of the
  // file, "Ed" over the file itself. Other tags are refused.
  if ((*raw)[0] == 'E' && (*raw)[1] == 'D') {
    sig.prehashed = true;
  } else if (!((*raw)[0] == 'E' && (*raw)[1] == 'd')) {
    return std::nullopt;
  }
  std::memcpy(sig.key_id.data(), raw->data() + 2, key_id_bytes);
  std::memcpy(sig.signature.data(), raw->data() + 2 + key_id_bytes, crypto_sign_BYTES);
  // The prefix is dropped because the global signature covers only the text after it.
  sig.trusted_comment = (*lines)[2].substr(trusted_prefix.size());
  auto global = decode_base64((*lines)[3]);
  if (!global || global->size() != crypto_sign_BYTES) return std::nullopt;
  std::memcpy(sig.global_signature.data(), global->data(), crypto_sign_BYTES);
  return sig;
}

// When both texts parse, "v1.2.0" matches "1.2.0", and pre-release and build metadata must be
// equal too. If either does not parse, the texts must be identical, a leading "v" included.
bool versions_match(std::string_view signed_version, std::string_view release) {
  auto a = parse_semver(strip_leading_v(signed_version));
  auto b = parse_semver(strip_leading_v(release));
  if (a && b) return *a == *b;
  return signed_version == release;
}

}  // namespace

// The order matters: the trusted comment is read for its version only after the global signature
// has shown that the key's holder wrote it. Each failed step returns at once with its own cause.
Result<void> verify_update_signature(std::span<const std::uint8_t> bytes,
                                     std::string_view signature_text, std::string_view pubkey_text,
                                     std::string_view release_version) {
  if (!sodium_ready()) return std::unexpected(fail("libsodium"));
  auto key = read_public_key(pubkey_text);
  if (!key) return std::unexpected(fail("public key does not read"));
  auto sig = read_signature(signature_text);
  if (!sig) return std::unexpected(fail("signature does not read"));
  // The id is only a label that tells a wrong key from a damaged file; the proof comes from the
  // verifications below.
  if (key->key_id != sig->key_id) return std::unexpected(fail("signed with another key"));

  bool ok;
  if (sig->prehashed) {
    // minisign signs the 64-byte unkeyed BLAKE2b hash in this mode, so another length or a key
    // would make every such signature fail.
    std::array<std::uint8_t, crypto_generichash_BYTES_MAX> hash;
    crypto_generichash(hash.data(), hash.size(), bytes.data(), bytes.size(), nullptr, 0);
    ok = crypto_sign_verify_detached(sig->signature.data(), hash.data(), hash.size(),
                                     key->key.data()) == 0;
  } else {
    ok = crypto_sign_verify_detached(sig->signature.data(), bytes.data(), bytes.size(),
                                     key->key.data()) == 0;
  }
  if (!ok) return std::unexpected(fail("signature does not verify"));

  // The signed message is the 64 signature bytes followed directly by the comment, which ties the
  // comment to this one download. Swapping the parts or adding a separator would break
  // verification.
  std::vector<std::uint8_t> global(sig->signature.begin(), sig->signature.end());
  global.insert(global.end(), sig->trusted_comment.begin(), sig->trusted_comment.end());
  if (crypto_sign_verify_detached(sig->global_signature.data(), global.data(), global.size(),
                                  key->key.data()) != 0) {
    return std::unexpected(fail("global signature does not verify"));
  }

  // The comment is a row of tab-separated fields, and the first that starts with "version:"
  // settles the match. For "timestamp:1\tversion:1.2.0" the first pass skips the timestamp, and
  // the second compares "1.2.0" with the release.
  std::string_view comment = sig->trusted_comment;
  while (true) {
    std::size_t tab = comment.find('\t');
    std::string_view field = comment.substr(0, tab);
    if (field.starts_with("version:")) {
      if (!versions_match(field.substr(8), release_version)) {
        return std::unexpected(fail("signed for another version"));
      }
      break;
    }
    if (tab == std::string_view::npos) break;
    comment.remove_prefix(tab + 1);
  }
  return {};
}

}  // namespace quillon::update
