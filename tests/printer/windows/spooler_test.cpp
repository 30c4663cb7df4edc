// The real spooler of this Windows system (Wine's, under test).
#include "platform/spooler.hpp"

#include <gtest/gtest.h>

#include "printer/jobs.hpp"
#include "printer/settings.hpp"
#include "printer/transport.hpp"

namespace quillon::printer {
namespace {

TEST(WindowsSpooler, ListsTheInstalledPrinters) {
  // Whatever is installed: the listing itself succeeds, and holds no empty name.
  auto names = enumerate_printers(platform::system_spooler());
  ASSERT_TRUE(names.has_value());
  for (const auto& name : *names) EXPECT_FALSE(name.empty());
}

TEST(WindowsSpooler, AnUnknownPrinterDoesNotTakeTheReceipt) {
  for (const std::string name : {"No Such Printer 7f3a", " No Such Printer 7f3a ", "Kassé 2"}) {
    auto sent = send_to_printer(Connection{Connection::System{name}}, drawer_kick);
    ASSERT_FALSE(sent.has_value()) << name;
    EXPECT_EQ(sent.error(), base::errors::printer_refused_receipt(name)) << name;
    EXPECT_EQ(sent.error().message, "The printer \"" + name +
                                        "\" didn't take the receipt. Check it is switched on and "
                                        "has paper.");
  }
}

}  // namespace
}  // namespace quillon::printer
