#include "base/json_depth.hpp"

#include <gtest/gtest.h>

#include <string>

namespace quillon::base {
namespace {

std::string nested(std::size_t levels) {
  return std::string(levels, '[') + std::string(levels, ']');
}

TEST(JsonTextWithinDepth, AgreesWithTheParserThatBuildsTheValue) {
  const std::string cases[] = {
      "null",
      R"({"a":[1,2.5,"x",true,{"b":null}]})",
      nested(json_depth_limit),
      nested(json_depth_limit + 1),
      std::string(json_depth_limit, '[') + "{}" + std::string(json_depth_limit, ']'),
      "1 2",
      "{not json",
      "",
      "\"\xff\"",
      "[1,]",
  };
  for (const auto& text : cases) {
    EXPECT_EQ(json_text_within_depth(text), parse_json_within_depth(text).has_value()) << text;
  }
  EXPECT_TRUE(json_text_within_depth(nested(json_depth_limit)));
  EXPECT_FALSE(json_text_within_depth(nested(json_depth_limit + 1)));
  EXPECT_FALSE(json_text_within_depth(nested(200000)));
}

}  // namespace
}  // namespace quillon::base
