/*
 * Checks read_receipt_value, which turns parsed JSON into a Receipt or an error text. Each table
 * row holds a JSON text that json::parse must accept, so a refusal comes from the receipt reader
 * and not from the parser. Accepted rows are compared with a Receipt built by of(), and refused
 * rows are checked for a word in the complaint. The last test skips the parser and hands over a
 * value built in code, because its numbers are stored differently.
 */
#include <gtest/gtest.h>

#include "escpos/escpos.hpp"

namespace quillon::escpos {
namespace {

using nlohmann::json;

// Takes the lines by value and moves them into the Receipt, so a table row can pass a braced list,
// and of({}) is a receipt without lines.
Receipt of(std::vector<Line> lines) { return Receipt{std::move(lines)}; }

TEST(ReadReceipt, AcceptedForms) {
  struct Case {
    const char* json_text;
    Receipt expected;
  };
  // A receipt and its lines may each be an object with named fields or an array with fields in
  // order, and the two can be mixed. In [[["feed",3]]] the outer array is the receipt, the next
  // its list of lines, the innermost one line. Omitted optional fields take defaults, such as one
  // line for a feed. Unknown keys in objects are ignored, even when they belong to another kind.
  const Case cases[] = {
      {R"({"lines":[]})", of({})},
      {R"([[]])", of({})},
      {R"({"lines":[{"kind":"text","text":"Hi"}]})", of({Line{Line::Text{"Hi"}}})},
      {R"({"lines":[{"kind":"text","text":"Hi","align":"center","bold":true,"large":true}]})",
       of({Line{Line::Text{"Hi", Align::Center, true, true}}})},
      {R"({"lines":[{"kind":"text","text":"Hi","align":{"right":null}}]})",
       of({Line{Line::Text{"Hi", Align::Right}}})},
      {R"({"lines":[{"kind":"pair","left":"A","right":"B"}]})", of({Line{Line::Pair{"A", "B"}}})},
      {R"({"lines":[{"kind":"pair","left":"A","right":"B","bold":true}]})",
       of({Line{Line::Pair{"A", "B", true}}})},
      {R"({"lines":[{"kind":"rule","text":5,"anything":[1]}]})", of({Line{Line::Rule{}}})},
      {R"({"lines":[{"kind":"feed"}]})", of({Line{Line::Feed{1}}})},
      {R"({"lines":[{"kind":"feed","lines":0}]})", of({Line{Line::Feed{0}}})},
      {R"({"lines":[{"kind":"feed","lines":255}]})", of({Line{Line::Feed{255}}})},
      {R"({"lines":[{"kind":"text","text":"x","id":"abc","left":7}],"extra":1})",
       of({Line{Line::Text{"x"}}})},
      {R"([[["text","Hi"]]])", of({Line{Line::Text{"Hi"}}})},
      {R"([[["text","Hi","right",true,false]]])", of({Line{Line::Text{"Hi", Align::Right, true}}})},
      {R"([[["pair","A","B",true]]])", of({Line{Line::Pair{"A", "B", true}}})},
      {R"([[["rule"],["feed"],["feed",3]]])",
       of({Line{Line::Rule{}}, Line{Line::Feed{1}}, Line{Line::Feed{3}}})},
      {R"({"lines":[["text"," spaced "]]})", of({Line{Line::Text{" spaced "}}})},
  };
  for (const auto& c : cases) {
    auto read = read_receipt_value(json::parse(c.json_text));
    // The streamed error() is evaluated when the assertion fails, which is when the result does
    // hold an error.
    ASSERT_TRUE(read.has_value()) << c.json_text << ": " << read.error();
    EXPECT_EQ(*read, c.expected) << c.json_text;
  }
}

TEST(ReadReceipt, RefusedForms) {
  struct Case {
    const char* json_text;
    const char* reason_mentions;  // the complaint names what was wrong
  };
  // Optional means absent, not null: a feed without "lines" is accepted above, but "lines":null is
  // refused here. Feed counts must be whole numbers from 0 to 255, so 256, -1 and 1.5 fail. An
  // array with surplus elements is refused, unlike an object with surplus keys. An align object
  // needs exactly one name with a null value.
  const Case cases[] = {
      {R"(null)", ""},
      {R"("lines")", ""},
      {R"(5)", ""},
      {R"({})", "lines"},
      {R"({"lines":{}})", "lines"},
      {R"([])", ""},
      {R"([[],[]])", ""},
      {R"([{}])", ""},
      {R"({"lines":[5]})", ""},
      {R"({"lines":[{}]})", "kind"},
      {R"({"lines":[[]]})", "kind"},
      {R"({"lines":[{"kind":"TEXT","text":"x"}]})", "TEXT"},
      {R"({"lines":[{"kind":0,"text":"x"}]})", "kind"},
      {R"({"lines":[{"kind":"text"}]})", "text"},
      {R"({"lines":[{"kind":"text","text":5}]})", "text"},
      {R"({"lines":[{"kind":"text","text":"x","bold":"true"}]})", "bold"},
      {R"({"lines":[{"kind":"text","text":"x","bold":1}]})", "bold"},
      {R"({"lines":[{"kind":"text","text":"x","large":null}]})", "large"},
      {R"({"lines":[{"kind":"text","text":"x","align":null}]})", "align"},
      {R"({"lines":[{"kind":"text","text":"x","align":"Center"}]})", "Center"},
      {R"({"lines":[{"kind":"text","text":"x","align":{"left":null,"right":null}}]})", "align"},
      {R"({"lines":[{"kind":"text","text":"x","align":{"left":1}}]})", "align"},
      {R"({"lines":[{"kind":"pair","left":"A"}]})", "right"},
      {R"({"lines":[{"kind":"pair"}]})", "left"},
      {R"({"lines":[{"kind":"pair","left":"A","right":"B","bold":null}]})", "bold"},
      {R"({"lines":[{"kind":"feed","lines":256}]})", "lines"},
      {R"({"lines":[{"kind":"feed","lines":-1}]})", "lines"},
      {R"({"lines":[{"kind":"feed","lines":1.5}]})", "lines"},
      {R"({"lines":[{"kind":"feed","lines":null}]})", "lines"},
      {R"({"lines":[{"kind":"feed","lines":"2"}]})", "lines"},
      {R"([[["rule",1]]])", ""},
      {R"([[["text"]]])", "text"},
      {R"([[["text","a","left",false,false,1]]])", ""},
      {R"([[["pair","a"]]])", "right"},
      {R"([[["pair","a","b",true,1]]])", ""},
      {R"([[["feed",1,2]]])", ""},
      {R"({"lines":[{"kind":"text","text":"good"},{"kind":"text"}]})", "text"},
  };
  for (const auto& c : cases) {
    auto read = read_receipt_value(json::parse(c.json_text));
    ASSERT_FALSE(read.has_value()) << c.json_text;
    // An empty reason_mentions is found at position 0 of whatever text there is, so those rows
    // check the refusal alone.
    EXPECT_NE(read.error().find(c.reason_mentions), std::string::npos)
        << c.json_text << ": " << read.error();
  }
}

TEST(ReadReceipt, SignedNumbersBuiltInCodeCount) {
  // The parser stores a literal 4 as an unsigned number, while an int from C++ code is stored as
  // signed. The reader has to take both.
  const json value = {{"lines", json::array({{{"kind", "feed"}, {"lines", 4}}})}};
  auto read = read_receipt_value(value);
  ASSERT_TRUE(read.has_value());
  EXPECT_EQ(*read, of({Line{Line::Feed{4}}}));
}

}  // namespace
}  // namespace quillon::escpos
