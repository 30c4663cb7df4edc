// A minisign public key, a signature file, a release version and the signed
// bytes, each from the input: reading and verifying end in a verdict.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "update/signature.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  const std::string pubkey = input.ConsumeRandomLengthString();
  const std::string signature = input.ConsumeRandomLengthString();
  const std::string version = input.ConsumeRandomLengthString();
  const auto bytes = input.ConsumeRemainingBytes<std::uint8_t>();
  (void)quillon::update::verify_update_signature(bytes, signature, pubkey, version);
  return 0;
}
