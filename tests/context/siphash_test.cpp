/*
 * Checks the SipHash functions and path_hash against fixed outputs. The template arguments are the
 * rounds per message block and the rounds at the end: the 2-4 form is held against published
 * vectors first, then the 1-3 form, then path_hash with its single 64-bit key.
 */
#include "context/siphash.hpp"

#include <gtest/gtest.h>

#include <string>

namespace quillon::context {
namespace {

// Returns the bytes 0, 1, 2 and so on up to n - 1, the message form of the reference vectors.
std::string counting_bytes(std::size_t n) {
  std::string out;
  for (std::size_t i = 0; i < n; ++i) out.push_back(static_cast<char>(i));
  return out;
}

// Key 00 01 … 0f as the two little-endian halves.
constexpr std::uint64_t k0 = 0x0706050403020100ULL;
constexpr std::uint64_t k1 = 0x0f0e0d0c0b0a0908ULL;

TEST(SipHash, TwoFourMatchesThePublishedVectors) {
  // The round function and both output forms, against the reference vectors.
  EXPECT_EQ((siphash64<2, 4>(k0, k1, "")), 0x726fdb47dd0e0e31ULL);
  // The extra parentheses are needed: without them the macro would split its arguments at the
  // comma in <2, 4>.
  EXPECT_EQ((siphash64<2, 4>(k0, k1, counting_bytes(15))), 0xa129ca6149be45e5ULL);
  EXPECT_EQ((siphash128<2, 4>(k0, k1, "")), (Hash128{0xe6a825ba047f81a3ULL, 0x930255c71472f66dULL}));
}

TEST(SipHash, OneThreeMatchesReferenceVectors) {
  struct Case {
    std::string message;
    std::uint64_t expected;
  };
  // 64-bit SipHash-1-3 with the zero key.
  const Case cases[] = {
      {"a", 0x407448d2b89b1813ULL},
      {"abcdefgh", 0x3f7b849c0b8e35eaULL},
      {"/pos/index.html", 0x5854f41186b1834eULL},
      {counting_bytes(15), 0xf30eb725bb91c9eaULL},
  };
  for (const Case& c : cases) {
    EXPECT_EQ((siphash64<1, 3>(0, 0, c.message)), c.expected) << c.message;
  }
  struct WideCase {
    std::size_t length;
    Hash128 expected;
  };
  // SipHash reads 8-byte blocks: length 0 has none, 15 has one and a 7-byte tail, 64 has eight and
  // no tail.
  const WideCase wide[] = {
      {0, {0xbea58827b2bc7ee7ULL, 0x013030dd6adb62fdULL}},
      {15, {0x6c52bdb205557ec1ULL, 0x09017e1eeccd2129ULL}},
      {64, {0x36a54a4bf2de5312ULL, 0xc2666aba59a7c84eULL}},
  };
  for (const WideCase& c : wide) {
    EXPECT_EQ((siphash128<1, 3>(k0, k1, counting_bytes(c.length))), c.expected) << c.length;
  }
}

TEST(SipHash, PathHashPrefixesTheLengthAndKeysTheSecondHalf) {
  struct Case {
    std::uint64_t key;
    std::string path;
    Hash128 expected;
  };
  const Case cases[] = {
      {0, "", {0xec4827ee54e8eed6ULL, 0x9ddcabcca2183c5fULL}},
      {0, "/index.html", {0xb16632f74809ca4aULL, 0x48f56ccd9ec7cf5dULL}},
      {0x0123456789abcdefULL, "/pos/index.html", {0xfe08e8da3a410269ULL, 0x5ebff6459cf7c16fULL}},
      {0xfedcba9876543210ULL,
       "/static/chunks/app-0f1e2d.js",
       {0xf12ac3463b67ff98ULL, 0xde0a51ba35bdbfc5ULL}},
  };
  for (const Case& c : cases) EXPECT_EQ(path_hash(c.key, c.path), c.expected) << c.path;
  // Evaluated by the compiler, so a path_hash that stops being constexpr breaks the build.
  static_assert(path_hash(1, "/a") == path_hash(1, "/a"), "usable at compile time");
}

}  // namespace
}  // namespace quillon::context
