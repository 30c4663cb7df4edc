/*
 * Makes the keys, signatures and archives that the update tests work on. A TestKey draws a fresh
 * key pair and id when it is constructed, and both its public key text and its signatures carry
 * that id. These are laid out as minisign text files and then base64-encoded as a whole, so the
 * key and signature lines end up encoded twice. ZIP archives are written to a temporary folder
 * through libzip and read back as bytes.
 */
#include "fixtures.hpp"

#include <sodium.h>
#include <zip.h>

#include <fstream>
#include <stdexcept>

#include "platform/files.hpp"
#include "update/signature.hpp"

namespace quillon::update::testing {

namespace fs = std::filesystem;

std::vector<std::uint8_t> bytes_of(std::string_view text) {
  return std::vector<std::uint8_t>(text.begin(), text.end());
}

bool verifies(const std::vector<std::uint8_t>& bytes, const std::string& signature,
              const std::string& pubkey, std::string_view version) {
  return verify_update_signature(bytes, signature, pubkey, version).has_value();
}

const std::vector<std::uint8_t>& installer_bytes() {
  static const std::vector<std::uint8_t> bytes = bytes_of("PK\x03\x04 pretend installer bytes");
  return bytes;
}

std::string base64(std::string_view bytes) {
  std::string out(sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(bytes.data()),
                    bytes.size(), sodium_base64_VARIANT_ORIGINAL);
  // The encoded length counts a closing NUL, which is cut off here. Three input bytes give a
  // length of 5 and a string of 4 characters.
  out.resize(out.size() - 1);
  return out;
}

std::string unbase64(std::string_view text) {
  std::string out(text.size(), '\0');
  std::size_t len = 0;
  // With no ignored characters and no end pointer, a stray character such as a newline makes the
  // decoding fail instead of ending it early.
  if (sodium_base642bin(reinterpret_cast<unsigned char*>(out.data()), out.size(), text.data(),
                        text.size(), nullptr, &len, nullptr, sodium_base64_VARIANT_ORIGINAL) != 0) {
    throw std::runtime_error("base64");
  }
  out.resize(len);
  return out;
}

TestKey::TestKey() {
  // sodium_init returns 1 when the library is already set up, so a second key in the same process
  // is no error.
  if (sodium_init() < 0) throw std::runtime_error("sodium");
  crypto_sign_keypair(pk_, sk_);
  randombytes_buf(id_, sizeof id_);
}

std::string TestKey::pubkey_text() const {
  // The raw key is 42 bytes: the two-letter tag, the 8-byte id and the 32-byte public key.
  std::string raw = "Ed";
  raw.append(reinterpret_cast<const char*>(id_), sizeof id_);
  raw.append(reinterpret_cast<const char*>(pk_), sizeof pk_);
  return base64("untrusted comment: minisign public key of the test service\n" + base64(raw) +
                "\n");
}

std::string TestKey::sign(const std::vector<std::uint8_t>& bytes,
                          const std::string& trusted_comment, bool prehashed) const {
  unsigned char sig[crypto_sign_BYTES];
  // The prehashed form signs a 64-byte BLAKE2b hash of the content, the other form the content
  // itself. The tag "ED" or "Ed" below tells the verifier which one to expect.
  if (prehashed) {
    unsigned char hash[crypto_generichash_BYTES_MAX];
    crypto_generichash(hash, sizeof hash, bytes.data(), bytes.size(), nullptr, 0);
    crypto_sign_detached(sig, nullptr, hash, sizeof hash, sk_);
  } else {
    crypto_sign_detached(sig, nullptr, bytes.data(), bytes.size(), sk_);
  }
  std::string raw = prehashed ? "ED" : "Ed";
  raw.append(reinterpret_cast<const char*>(id_), sizeof id_);
  raw.append(reinterpret_cast<const char*>(sig), sizeof sig);
  // The second signature covers the first one followed by the comment text, without its "trusted
  // comment: " label. This ties the version named in the comment to the signed content.
  std::string global_input(reinterpret_cast<const char*>(sig), sizeof sig);
  global_input += trusted_comment;
  unsigned char global[crypto_sign_BYTES];
  crypto_sign_detached(global, nullptr, reinterpret_cast<const unsigned char*>(global_input.data()),
                       global_input.size(), sk_);
  std::string file =
      "untrusted comment: signature from the test key\n" + base64(raw) +
      "\ntrusted comment: " + trusted_comment + "\n" +
      base64(std::string_view(reinterpret_cast<const char*>(global), sizeof global)) + "\n";
  return base64(file);
}

std::vector<std::uint8_t> make_zip(const std::vector<ZipEntry>& entries) {
  TempFolder dir;
  const fs::path file = dir.path() / "archive.zip";
  int error = 0;
  // libzip takes UTF-8 names on every system.
  const std::u8string name = file.u8string();
  zip_t* archive =
      zip_open(reinterpret_cast<const char*>(name.c_str()), ZIP_CREATE | ZIP_TRUNCATE, &error);
  if (!archive) throw std::runtime_error("zip_open");
  for (const auto& entry : entries) {
    // The final 0 leaves the buffer with the caller. libzip reads it only in zip_close, so the
    // entries must live until then.
    zip_source_t* source =
        zip_source_buffer(archive, entry.content.data(), entry.content.size(), 0);
    if (!source || zip_file_add(archive, entry.name.c_str(), source, ZIP_FL_ENC_UTF_8) < 0) {
      // libzip takes over the source only when the add succeeds, so after a failure it is freed
      // here. A null source is accepted.
      zip_source_free(source);
      zip_discard(archive);
      throw std::runtime_error("zip_file_add " + entry.name);
    }
  }
  // Closing is what writes the archive to disk, so it has to come before the file is read.
  if (zip_close(archive) != 0) throw std::runtime_error("zip_close");
  std::ifstream in(file, std::ios::binary);
  return std::vector<std::uint8_t>((std::istreambuf_iterator<char>(in)),
                                   std::istreambuf_iterator<char>());
}

}  // namespace quillon::update::testing
