// minisign itself as the peer, run as a tool (not on Windows, where the tool
// is not at hand).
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
// The bytes live in a static inside the function, created on first use. That makes this reference
// valid even though it is bound during start-up, before tests/update/fixtures.cpp may have run its
// own initialisers.
const std::vector<std::uint8_t>& installer_bytes = testing::installer_bytes();

// minisign itself as the peer: its keys and signatures verify here, and ours there.
TEST(UpdateSignature, AgreesWithMinisign) {
  testing::TempFolder dir;
  const fs::path d = dir.path();
  auto slurp = [](const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  };
  // The commands go through a shell, so paths are quoted to keep one with spaces together. A path
  // must not contain a single quote.
  auto q = [](const fs::path& p) { return "'" + p.string() + "'"; };
  {
    // The temporary stream closes at the end of the statement, so the file is complete before
    // minisign opens it.
    std::ofstream(d / "quillon.zip", std::ios::binary)
        .write(reinterpret_cast<const char*>(installer_bytes.data()),
               static_cast<std::streamsize>(installer_bytes.size()));
  }
  // -W makes a key without a password, so the tool does not stop to ask for one.
  testing::run_tool("minisign -G -W -p " + q(d / "key.pub") + " -s " + q(d / "key.sec"));
  const std::string pubkey = base64(slurp(d / "key.pub"));
  // The default signs a hash of the file, and -l selects the legacy form that signs the file
  // itself.
  for (const char* legacy : {"", " -l"}) {
    testing::run_tool("minisign -S" + std::string(legacy) + " -s " + q(d / "key.sec") + " -m " +
                      q(d / "quillon.zip") + " -t 'version:v0.2.0'");
    const std::string signature = base64(slurp(d / "quillon.zip.minisig"));
    EXPECT_TRUE(verifies(installer_bytes, signature, pubkey)) << legacy;
    // The signature is genuine but names v0.2.0, so it must not pass for another release.
    EXPECT_FALSE(verifies(installer_bytes, signature, pubkey, "0.2.1")) << legacy;
    std::vector<std::uint8_t> flipped = installer_bytes;
    flipped.back() ^= 0x80;
    EXPECT_FALSE(verifies(flipped, signature, pubkey)) << legacy;
  }

  TestKey key;
  for (bool prehashed : {true, false}) {
    { std::ofstream(d / "ours.pub") << unbase64(key.pubkey_text()); }
    {
      std::ofstream(d / "ours.minisig")
          << unbase64(key.sign(installer_bytes, "version:0.2.0", prehashed));
    }
    // minisign's exit status is the check here.
    testing::run_tool("minisign -V -q -p " + q(d / "ours.pub") + " -x " + q(d / "ours.minisig") +
                      " -m " + q(d / "quillon.zip"));
  }
}

}  // namespace
}  // namespace quillon::update
