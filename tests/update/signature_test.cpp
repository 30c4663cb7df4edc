/*
 * Checks which signatures the updater's verification accepts for an installer and which it
 * refuses. Each test makes fresh keys, signs the shared installer bytes and passes bytes,
 * signature and public key to verifies(). Tampered signatures are made by unwrapping the base64,
 * changing one line of the minisign text and wrapping it again, so that a case differs from a good
 * signature in one chosen respect.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "fixtures.hpp"

namespace quillon::update {
namespace {

namespace fs = std::filesystem;
using testing::base64;
using testing::bytes_of;
using testing::TestKey;
using testing::unbase64;

using testing::verifies;
const std::vector<std::uint8_t>& installer_bytes = testing::installer_bytes();

// Replaces one line of a base64-wrapped minisign file.
std::string with_line(const std::string& wrapped, std::size_t index, const std::string& line) {
  std::string file = unbase64(wrapped);
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < file.size()) {
    auto end = file.find('\n', start);
    lines.push_back(file.substr(start, end - start));
    start = end + 1;
  }
  // at() throws on a line that does not exist, so a wrong index cannot pass as a tamper.
  lines.at(index) = line;
  std::string out;
  for (const auto& l : lines) out += l + "\n";
  return base64(out);
}

std::string line_of(const std::string& wrapped, std::size_t index) {
  std::string file = unbase64(wrapped);
  std::size_t start = 0;
  // Steps over one newline per line skipped: index 2 starts just after the second newline.
  for (std::size_t i = 0; i < index; ++i) start = file.find('\n', start) + 1;
  return file.substr(start, file.find('\n', start) - start);
}

TEST(UpdateSignature, AcceptsBothFormsFromTheRightKey) {
  TestKey key;
  // Minisign can sign a hash of the file or the file itself; both must pass.
  for (bool prehashed : {true, false}) {
    EXPECT_TRUE(verifies(installer_bytes,
                         key.sign(installer_bytes, "timestamp:1\tfile:q.zip", prehashed),
                         key.pubkey_text()))
        << prehashed;
  }
}

TEST(UpdateSignature, AppliesTheTrustedCommentVersionRule) {
  TestKey key;
  // A comment that names no version is accepted. Otherwise the first version field must equal the
  // release exactly, apart from a leading "v": "version:0.2.0" followed by "version:0.3.0" passes
  // for 0.2.0, while a build suffix or a stray space is refused.
  struct Case {
    const char* comment;
    const char* release;
    bool ok;
  } cases[] = {
      {"timestamp:1700000000\tfile:quillon.zip", "0.2.0", true},
      {"version:0.2.0", "0.2.0", true},
      {"version:v0.2.0", "0.2.0", true},
      {"file:q.zip\tversion:0.2.0", "0.2.0", true},
      {"version:0.2.0\tversion:0.3.0", "0.2.0", true},
      {"version:0.3.0", "0.2.0", false},
      {"version:0.2.0+build.1", "0.2.0", false},
      {"version:0.2.0-rc.1", "0.2.0", false},
      {"version:0.2.0 ", "0.2.0", false},
      {"version:latest", "0.2.0", false},
      {"version:", "0.2.0", false},
      {"version: 0.2.0", "0.2.0", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(verifies(installer_bytes, key.sign(installer_bytes, c.comment), key.pubkey_text(),
                       c.release),
              c.ok)
        << c.comment;
  }
}

TEST(UpdateSignature, RefusesEveryTamper) {
  TestKey key, other;
  const std::string good = key.sign(installer_bytes, "version:0.2.0");
  // The untouched signature must pass first, or the refusals below would prove nothing.
  ASSERT_TRUE(verifies(installer_bytes, good, key.pubkey_text()));

  std::vector<std::uint8_t> flipped = installer_bytes;
  flipped[10] ^= 0x01;
  std::vector<std::uint8_t> longer = installer_bytes;
  longer.push_back(0);

  // The trusted comment changed without a new global signature.
  const std::string other_comment = with_line(good, 2, "trusted comment: version:0.3.0");
  // The global signature of another key.
  const std::string foreign_global =
      with_line(good, 3, line_of(other.sign(installer_bytes, "version:0.2.0"), 3));
  // The signature line with one bit flipped.
  std::string sig_raw = unbase64(line_of(good, 1));
  // The decoded line holds 2 bytes of algorithm, 8 of key id and then the signature, so byte 20
  // lies in the signature itself.
  sig_raw[20] ^= 0x01;
  const std::string broken_sig = with_line(good, 1, base64(sig_raw));
  // The key id of the right key on another key's signature.
  std::string other_raw = unbase64(line_of(other.sign(installer_bytes, "version:0.2.0"), 1));
  // Copies bytes 2 to 9, the key id, so the lookup by id matches and only the signature check can
  // refuse it.
  std::copy_n(unbase64(line_of(good, 1)).begin() + 2, 8, other_raw.begin() + 2);
  const std::string borrowed_id = with_line(good, 1, base64(other_raw));
  // An unknown algorithm.
  std::string alg_raw = unbase64(line_of(good, 1));
  // Byte 1 is the second letter of the algorithm mark; key id and signature stay as they were.
  alg_raw[1] = 'X';
  const std::string unknown_alg = with_line(good, 1, base64(alg_raw));
  std::string padded = good;
  while (!padded.empty() && padded.back() == '=') padded.pop_back();

  struct Case {
    const char* what;
    // A reference, so the altered byte vectors must outlive the table.
    const std::vector<std::uint8_t>& bytes;
    std::string signature;
    std::string pubkey;
  } cases[] = {
      {"flipped byte", flipped, good, key.pubkey_text()},
      {"extra byte", longer, good, key.pubkey_text()},
      {"other key", installer_bytes, good, other.pubkey_text()},
      {"signed by other key", installer_bytes, other.sign(installer_bytes, "version:0.2.0"),
       key.pubkey_text()},
      {"other version in trusted comment", installer_bytes, other_comment, key.pubkey_text()},
      {"broken global signature", installer_bytes, foreign_global, key.pubkey_text()},
      {"broken signature", installer_bytes, broken_sig, key.pubkey_text()},
      {"borrowed key id", installer_bytes, borrowed_id, key.pubkey_text()},
      {"unknown algorithm", installer_bytes, unknown_alg, key.pubkey_text()},
      {"padding removed", installer_bytes, padded, key.pubkey_text()},
      {"not base64", installer_bytes, "not base64!", key.pubkey_text()},
      {"empty", installer_bytes, "", key.pubkey_text()},
      {"key not base64", installer_bytes, good, "%%%"},
      {"signature as key", installer_bytes, good, good},
      {"key as signature", installer_bytes, key.pubkey_text(), key.pubkey_text()},
      {"missing trusted comment", installer_bytes, with_line(good, 2, "comment: version:0.2.0"),
       key.pubkey_text()},
  };
  for (const auto& c : cases) {
    EXPECT_FALSE(verifies(c.bytes, c.signature, c.pubkey)) << c.what;
  }
}

}  // namespace
}  // namespace quillon::update
