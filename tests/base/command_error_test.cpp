#include "base/command_error.hpp"

#include <gtest/gtest.h>

namespace quillon::base {
namespace {

TEST(CommandError, JsonHasCodeThenMessageOnly) {
  auto text = serialize_command_error(errors::invalid_store("Queue")).dump();
  EXPECT_EQ(text,
            R"({"code":"invalid_store","message":"There is no offline store called \"Queue\"."})");
}

TEST(CommandError, TemplatesTakeValuesAsGiven) {
  struct Case {
    CommandError error;
    std::string_view code;
    std::string message;
  };
  const Case cases[] = {
      {errors::invalid_store(""), codes::invalid_store, "There is no offline store called \"\"."},
      {errors::printer_unreachable("192.168.1.50", 9100), codes::printer_unreachable,
       "Can't reach the printer at 192.168.1.50:9100. Check it is switched on and on the same "
       "network as this PC."},
      {errors::printer_refused_receipt("EPSON TM-T20"), codes::printer_failed,
       "The printer \"EPSON TM-T20\" didn't take the receipt. Check it is switched on and has "
       "paper."},
      {errors::update_failed(), codes::update_failed,
       "The update couldn't be installed. Quillon will try again next time it starts."},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.error.code, c.code);
    EXPECT_EQ(c.error.message, c.message);
  }
}

TEST(CommandError, EveryMessageUsesTheAsciiApostropheAndEndsWithAFullStop) {
  const CommandError all[] = {
      errors::store_failed(),
      errors::invalid_store("x"),
      errors::settings_folder_missing(),
      errors::printer_save_failed(),
      errors::printer_list_failed(),
      errors::printer_refused_receipt("P"),
      errors::printing_stopped(),
      errors::printer_not_set_up(),
      errors::drawer_not_set_up(),
      errors::invalid_printer(InvalidPrinter::choose_printer),
      errors::invalid_printer(InvalidPrinter::enter_address),
      errors::invalid_printer(InvalidPrinter::not_shop_network),
      errors::invalid_printer(InvalidPrinter::enter_port),
      errors::printer_unreachable("10.0.0.1", 1),
      errors::update_failed(),
  };
  for (const auto& e : all) {
    EXPECT_EQ(e.message.find("\xE2\x80\x99"), std::string::npos) << e.message;
    EXPECT_EQ(e.message.back(), '.') << e.message;
    auto json = serialize_command_error(e);
    EXPECT_EQ(json.size(), 2u);
  }
}

}  // namespace
}  // namespace quillon::base
