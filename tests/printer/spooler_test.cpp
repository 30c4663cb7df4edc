/*
 * Runs receipt and drawer jobs against a fake spooler that logs each call and can be told to fail
 * one step, so the order of calls can be checked together with the outcome. The fake hands out a
 * printer that writes its log, the bytes and the title back into the fake, where they can still be
 * read after the job has let the printer go. Further tests check that a receipt arrives as the
 * encoder made it, that a refused connection opens nothing, and how printer names are listed.
 */
#include <gtest/gtest.h>

#include "printer/jobs.hpp"
#include "printer/settings.hpp"
#include "printer/transport.hpp"

namespace quillon::printer {
namespace {

using Calls = std::vector<std::string>;

// Records every step and fails the one it is told to.
struct FakeSpooler final : platform::Spooler {
  // Compared with the bare step name, so "open" matches even though its log entry also carries the
  // name of the printer.
  std::string fail;  // "open", "start_document", "start_page", "write", "close"
  std::optional<std::uint32_t> short_by;  // write reports this many bytes fewer
  // An empty list means the spooler answered and has no printers; no value at all means the
  // listing itself failed.
  std::optional<std::vector<std::string>> names = std::vector<std::string>{};
  Calls calls;
  std::vector<std::uint8_t> written;
  std::string title;

  struct Printer final : platform::SpoolerPrinter {
    // Refers to the fake that opened it, so the printer must not outlive that fake.
    FakeSpooler& spooler;
    explicit Printer(FakeSpooler& s) : spooler(s) {}
    // Logs before it decides, so a step that fails still appears in the expected calls.
    bool step(const char* name) {
      spooler.calls.emplace_back(name);
      return spooler.fail != name;
    }
    bool start_document(std::string_view title) override {
      spooler.title = title;
      return step("start_document");
    }
    bool start_page() override { return step("start_page"); }
    std::optional<std::uint32_t> write(std::span<const std::uint8_t> bytes) override {
      if (!step("write")) return std::nullopt;
      // Copies the bytes, since the span only borrows them from the caller for the length of the
      // call.
      spooler.written.assign(bytes.begin(), bytes.end());
      // The subtraction is unsigned: short_by must not exceed the number of bytes sent, or the
      // count would wrap round to a huge one.
      return static_cast<std::uint32_t>(bytes.size()) - spooler.short_by.value_or(0);
    }
    bool end_page() override { return step("end_page"); }
    bool end_document() override { return step("end_document"); }
    bool close() override { return step("close"); }
  };

  std::unique_ptr<platform::SpoolerPrinter> open(std::string_view name) override {
    // A name of " Receipt " gives "open  Receipt " with two spaces, one from the prefix and one
    // from the name. This shows that the name is passed on untrimmed.
    calls.push_back("open " + std::string(name));
    if (fail == "open") return nullptr;
    return std::make_unique<Printer>(*this);
  }
  std::optional<std::vector<std::string>> printer_names() override { return names; }
};

const Connection receipt_value{Connection::System{" Receipt "}};

TEST(PrintViaSpooler, StepsForEveryOutcome) {
  const std::string refused =
      "The printer \" Receipt \" didn't take the receipt. Check it is switched on and has paper.";
  struct Case {
    std::string fail;
    std::optional<std::uint32_t> short_by;
    bool succeeds;
    Calls calls;
  };
  // Each step that was begun is wound down again, whatever failed. A refused document only needs
  // the close, while a refused page still gets end_page, end_document and close. A write that
  // reports one byte fewer than it was given counts as a failure, although the call itself
  // succeeded. A failed close comes after the document was taken, so the job still succeeds.
  const Case cases[] = {
      {"",
       {},
       true,
       {"open  Receipt ", "start_document", "start_page", "write", "end_page", "end_document",
        "close"}},
      {"open", {}, false, {"open  Receipt "}},
      {"start_document", {}, false, {"open  Receipt ", "start_document", "close"}},
      {"start_page",
       {},
       false,
       {"open  Receipt ", "start_document", "start_page", "end_page", "end_document", "close"}},
      {"write",
       {},
       false,
       {"open  Receipt ", "start_document", "start_page", "write", "end_page", "end_document",
        "close"}},
      {"",
       1,
       false,
       {"open  Receipt ", "start_document", "start_page", "write", "end_page", "end_document",
        "close"}},
      {"close",
       {},
       true,
       {"open  Receipt ", "start_document", "start_page", "write", "end_page", "end_document",
        "close"}},
      // Ending the page never decides the outcome; a refused end of the
      // document is a stream the spooler did not take.
      {"end_page",
       {},
       true,
       {"open  Receipt ", "start_document", "start_page", "write", "end_page", "end_document",
        "close"}},
      {"end_document",
       {},
       false,
       {"open  Receipt ", "start_document", "start_page", "write", "end_page", "end_document",
        "close"}},
  };
  for (const auto& c : cases) {
    FakeSpooler spooler;
    spooler.fail = c.fail;
    spooler.short_by = c.short_by;
    auto result = drawer_job(receipt_value, spooler);
    EXPECT_EQ(spooler.calls, c.calls) << c.fail;
    if (c.succeeds) {
      EXPECT_TRUE(result.has_value()) << c.fail;
      EXPECT_EQ(spooler.written, std::vector<std::uint8_t>(drawer_kick.begin(), drawer_kick.end()));
      EXPECT_EQ(spooler.title, "Quillon receipt");
    } else {
      ASSERT_FALSE(result.has_value()) << c.fail;
      EXPECT_EQ(result.error().code, base::codes::printer_failed);
      EXPECT_EQ(result.error().message, refused);
    }
  }
}

TEST(PrintViaSpooler, ReceiptIsEncodedAndSentWhole) {
  FakeSpooler spooler;
  const escpos::Receipt receipt{{escpos::Line{escpos::Line::Text{"Hi"}}}};
  ASSERT_TRUE(print_job(receipt, receipt_value, PaperWidth::Mm58, spooler).has_value());
  EXPECT_EQ(spooler.written, escpos::encode_receipt(receipt, PaperWidth::Mm58));
}

TEST(PrintViaSpooler, RefusedConnectionTouchesNoSpooler) {
  FakeSpooler spooler;
  // A tab and a space are a blank name, which is refused before the spooler is asked for anything.
  auto result = drawer_job(Connection{Connection::System{"\t "}}, spooler);
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error(), base::errors::invalid_printer(base::InvalidPrinter::choose_printer));
  EXPECT_TRUE(spooler.calls.empty());
}

TEST(EnumeratePrinters, NamesAsTheSpoolerGivesThem) {
  FakeSpooler spooler;
  auto empty = enumerate_printers(spooler);
  ASSERT_TRUE(empty.has_value());
  EXPECT_TRUE(empty->empty());

  // The order, the repeated name and the trailing space must all survive: the list is neither
  // sorted, trimmed nor freed of duplicates.
  spooler.names = std::vector<std::string>{"Zebra ", "Abc", "Abc", "\u00C9pson"};
  auto listed = enumerate_printers(spooler);
  ASSERT_TRUE(listed.has_value());
  EXPECT_EQ(*listed, *spooler.names);

  spooler.names.reset();
  auto failed = enumerate_printers(spooler);
  ASSERT_FALSE(failed.has_value());
  EXPECT_EQ(failed.error(), base::errors::printer_list_failed());
}

}  // namespace
}  // namespace quillon::printer
