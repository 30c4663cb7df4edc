#include "base/percent_encoding.hpp"

#include <gtest/gtest.h>

#include <string>

namespace quillon::base {
namespace {

TEST(PercentDecode, DecodesWhatTwoHexDigitsFollow) {
  const struct {
    std::string input;
    std::string decoded;
  } cases[] = {
      {"", ""},
      {"plain", "plain"},
      {"%41%42", "AB"},
      {"%2f%2F", "//"},
      {"caf%C3%A9", "caf\xC3\xA9"},
      {"%00", std::string(1, '\0')},
      {"%FF", "\xFF"},
      {"100%", "100%"},    // nothing follows
      {"%4", "%4"},        // one digit at the end
      {"%4x%41", "%4xA"},  // one digit, then a whole escape
      {"%zz", "%zz"},
      {"%%41", "%A"},
      {"%2541", "%41"},  // decoded once, not again
  };
  for (const auto& c : cases) EXPECT_EQ(percent_decode(c.input), c.decoded) << c.input;
}

TEST(PercentEncode, EncodesEachSetAndOnlyIt) {
  const struct {
    std::string input;
    EncodeSet set;
    std::string encoded;
  } cases[] = {
      {"a b\x7f\xC3\xA9", EncodeSet::c0_control, "a b%7F%C3%A9"},
      {"a b`", EncodeSet::fragment, "a%20b%60"},
      {"'#", EncodeSet::query, "'%23"},
      {"'#", EncodeSet::special_query, "%27%23"},
      {"?{}", EncodeSet::path, "%3F%7B%7D"},
      {"a:b@c/", EncodeSet::userinfo, "a%3Ab%40c%2F"},
  };
  for (const auto& c : cases) EXPECT_EQ(percent_encode(c.input, c.set), c.encoded) << c.input;
}

// '%' itself is in no set: an address keeps the escapes it was given.
TEST(PercentDecode, UndoesEveryEncoding) {
  std::string every;
  for (int c = 0; c < 256; ++c)
    if (c != '%') every += static_cast<char>(c);
  EXPECT_EQ(percent_decode(percent_encode(every, EncodeSet::userinfo)), every);
}

}  // namespace
}  // namespace quillon::base
