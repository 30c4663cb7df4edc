/*
 * Checks UTF-8 reading against tables of byte sequences. The first table decodes the scalar at
 * offset 0 under three policies for broken input, and the second asks whether whole strings are
 * well formed. A few direct calls then show which bytes become U+FFFD in a repaired string.
 */
#include "base/utf8.hpp"

#include <gtest/gtest.h>

namespace quillon::base {
namespace {

TEST(DecodeScalar, EachPolicyOnGoodAndBadSequences) {
  struct Read {
    char32_t value;
    std::size_t length;
  };
  // Doubles as the failure mark: `valid` is expected exactly when the expected value differs from
  // it. A row for a well-formed U+FFFD (EF BF BD) would therefore not fit this table.
  constexpr char32_t bad = 0xFFFD;
  struct Case {
    std::string_view input;
    // The length decides where the next read starts. For E2 82 the per-byte policy takes 1 byte,
    // leaving 82 to fail on its own, while the per-subpart policy takes both bytes as one failure.
    Read per_byte, per_subpart, shape_only;
  };
  const Case cases[] = {
      {"A", {'A', 1}, {'A', 1}, {'A', 1}},
      {"\xC3\xA9", {0xE9, 2}, {0xE9, 2}, {0xE9, 2}},
      {"\xE2\x82\xAC", {0x20AC, 3}, {0x20AC, 3}, {0x20AC, 3}},
      {"\xF0\x9F\x98\x80", {0x1F600, 4}, {0x1F600, 4}, {0x1F600, 4}},
      {"\xF4\x8F\xBF\xBF", {0x10FFFF, 4}, {0x10FFFF, 4}, {0x10FFFF, 4}},
      {"\x80", {bad, 1}, {bad, 1}, {bad, 1}},
      {"\xFF", {bad, 1}, {bad, 1}, {bad, 1}},
      {"\xF8\x88\x80\x80\x80", {bad, 1}, {bad, 1}, {bad, 1}},
      // Overlong forms, surrogates and values past U+10FFFF keep their shape.
      {"\xC0\xA0", {bad, 1}, {bad, 1}, {0x20, 2}},
      {"\xE0\x80\xA0", {bad, 1}, {bad, 1}, {0x20, 3}},
      {"\xED\xA0\x80", {bad, 1}, {bad, 1}, {0xD800, 3}},
      {"\xF4\x90\x80\x80", {bad, 1}, {bad, 1}, {0x110000, 4}},
      {"\xF5\x80\x80\x80", {bad, 1}, {bad, 1}, {0x140000, 4}},
      // Cut short or broken off: the subpart is the bytes that could still begin one.
      {"\xE2\x82", {bad, 1}, {bad, 2}, {bad, 1}},
      {"\xE2\x82!", {bad, 1}, {bad, 2}, {bad, 1}},
      {"\xF0\x9F\x98", {bad, 1}, {bad, 3}, {bad, 1}},
      {"\xC3!", {bad, 1}, {bad, 1}, {bad, 1}},
  };
  for (const Case& c : cases) {
    const std::pair<Utf8Policy, Read> reads[] = {{Utf8Policy::strict_per_byte, c.per_byte},
                                                 {Utf8Policy::strict_per_subpart, c.per_subpart},
                                                 {Utf8Policy::shape_only, c.shape_only}};
    for (const auto& [policy, read] : reads) {
      const Scalar s = decode_scalar(c.input, 0, policy);
      EXPECT_EQ(s.value, read.value) << c.input << " policy " << static_cast<int>(policy);
      EXPECT_EQ(s.length, read.length) << c.input << " policy " << static_cast<int>(policy);
      EXPECT_EQ(s.valid, read.value != bad) << c.input << " policy " << static_cast<int>(policy);
    }
  }
}

TEST(Utf8, WellFormedAndReplaced) {
  const std::pair<std::string_view, bool> checks[] = {
      {"", true},       {"till", true},          {"\xC3\xA9", true},
      {"\xC3", false},  {"\xED\xA0\x80", false}, {"\xF4\x90\x80\x80", false},
      {"a\x80", false}, {"\xC0\xAF", false},     {"\xF4\x8F\xBF\xBF", true},
  };
  for (const auto& [text, valid] : checks) EXPECT_EQ(is_utf8(text), valid) << text;

  EXPECT_EQ(valid_utf8("caf\xC3\xA9"), "caf\xC3\xA9");
  // One mark stands for each broken subpart: E2 82 gives a single one, while FF, C0 and AF give
  // one each, because C0 cannot begin a well-formed sequence.
  EXPECT_EQ(valid_utf8("a\xE2\x82z\xFF\xC0\xAF"), "a\uFFFDz\uFFFD\uFFFD\uFFFD");
  EXPECT_EQ(valid_utf8("\xF0\x9F\x98"), "\uFFFD");
}

}  // namespace
}  // namespace quillon::base
