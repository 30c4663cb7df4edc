/*
 * Runs the printing code against a private CUPS scheduler, with a loopback sink in the printer's
 * place. The CupsQueues fixture starts both, points libcups at the scheduler's socket and adds
 * three queues that lead to the same sink. A job travels through the spooler code to the scheduler
 * and on to the sink over TCP, where sink.job(n) waits for its bytes. The server address is state
 * of the whole process, so a test must call use_scheduler before it prints or lists. The last two
 * tests set up their own conditions: a small request limit, and no scheduler.
 */
#include <cups/cups.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <cstdlib>
#include <future>
#include <mutex>

#include "command_probe.hpp"
#include "commands/commands.hpp"
#include "printer/jobs.hpp"
#include "printer/settings.hpp"
#include "printer/transport.hpp"
#include "printer_fixtures.hpp"
#include "private_cups.hpp"
#include "shell/app_handle.hpp"

namespace quillon::printer {
namespace {

using testing::PrivateCups;
using testing::Sink;
using Bytes = std::vector<std::uint8_t>;

// Points this process's CUPS client at a scheduler socket.
void use_scheduler(const std::string& socket) {
  ::setenv("CUPS_SERVER", socket.c_str(), 1);
  // Null drops any server set earlier in this process, so libcups goes back to its default, which
  // it takes from CUPS_SERVER.
  cupsSetServer(nullptr);
}

Connection queue(std::string name) { return Connection{Connection::System{std::move(name)}}; }

// GoogleTest builds a new fixture for each test, so every test has its own scheduler and sink, and
// its job numbers start at 0.
class CupsQueues : public ::testing::Test {
 protected:
  void SetUp() override {
    // A skip in SetUp also keeps the test body from running, so a machine where cupsd can't start
    // reports skipped tests, not failed ones.
    if (!cups.failure().empty()) GTEST_SKIP() << cups.failure();
    ASSERT_NE(sink.port(), 0);
    use_scheduler(cups.socket());
    // CUPS sends a RAW job to a file: device without running anything, so the
    // queue's device is a socket printer: the sink on loopback.
    const std::string device = "socket://127.0.0.1:" + std::to_string(sink.port());
    ASSERT_TRUE(cups.add_queue("Receipt", device));
    ASSERT_TRUE(cups.add_queue("Kitchen", device));
    ASSERT_TRUE(cups.add_queue("Closed", device));
    // This queue exists but takes no jobs, a different case from a name that the scheduler doesn't
    // know.
    ASSERT_TRUE(cups.reject_jobs("Closed"));
  }
  PrivateCups cups;
  Sink sink{"127.0.0.1"};
};

TEST_F(CupsQueues, ListsEveryQueue) {
  auto names = enumerate_printers();
  ASSERT_TRUE(names.has_value());
  // Sorted so that the test doesn't depend on the order in which the queues are listed.
  std::sort(names->begin(), names->end());
  EXPECT_EQ(*names, (std::vector<std::string>{"Closed", "Kitchen", "Receipt"}));
}

TEST_F(CupsQueues, ReceiptAndDrawerPulseArriveAsRawJobs) {
  const escpos::Receipt receipt{
      {escpos::Line{escpos::Line::Text{"Caf\u00E9", escpos::Align::Center, true}},
       escpos::Line{escpos::Line::Rule{}}}};
  ASSERT_TRUE(print_job(receipt, queue("Receipt"), PaperWidth::Mm80).has_value());
  // Jobs are numbered by connection to the sink, not by queue. Waiting for job 0 before the drawer
  // job is sent fixes the order, so the pulse is job 1 although it goes to another queue.
  EXPECT_EQ(sink.job(0), escpos::encode_receipt(receipt, PaperWidth::Mm80));
  ASSERT_TRUE(drawer_job(queue("Kitchen")).has_value());
  EXPECT_EQ(sink.job(1), Bytes(drawer_kick.begin(), drawer_kick.end()));

  // Both went as raw jobs under the receipt's title.
  cups_job_t* jobs = nullptr;
  // Asks for jobs in every state, since both may already be finished, and the 0 asks for those of
  // all users.
  const int count = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, nullptr, 0, CUPS_WHICHJOBS_ALL);
  ASSERT_EQ(count, 2);
  for (int i = 0; i < count; ++i) {
    EXPECT_STREQ(jobs[i].title, "Quillon receipt");
    EXPECT_STREQ(jobs[i].format, CUPS_FORMAT_RAW);
  }
  cupsFreeJobs(count, jobs);
}

TEST_F(CupsQueues, QueuesThatDontTakeTheJobFailWithTheNameAsGiven) {
  // Names must be used exactly as given: the padded one must not be trimmed to Receipt, and the
  // one with dots must not resolve to Kitchen. The error repeats the name unchanged.
  for (const std::string name : {" Receipt ", "Nowhere", "Closed", "Receipt/../Kitchen"}) {
    auto result = drawer_job(queue(name));
    ASSERT_FALSE(result.has_value()) << name;
    EXPECT_EQ(result.error(), base::errors::printer_refused_receipt(name));
  }
  // Nothing may reach the sink from any of the four attempts, so a passing run waits out the full
  // two seconds.
  EXPECT_FALSE(sink.job(0, std::chrono::seconds(2)).has_value());
}

// The commands on a system printer, answered through the handler.
TEST_F(CupsQueues, CommandsListAndPrintThroughTheSpooler) {
  using nlohmann::json;
  auto app = std::make_shared<shell::AppHandle>();
  // Runs one command through the probe and returns whether it resolved, together with its value. A
  // command that gives no answer counts as not resolved.
  auto dispatch = [&](std::string name, json payload) -> std::pair<bool, json> {
    quillon::testing::CommandProbe probe(std::move(name), std::move(payload), app);
    EXPECT_TRUE(probe.handled());
    auto answer = probe.first();
    if (!answer) return {false, "no answer"};
    return {answer->resolved, answer->value};
  };
  auto listed = dispatch("list_printers", json::object());
  EXPECT_TRUE(listed.first);
  ASSERT_TRUE(listed.second.is_array());
  EXPECT_EQ(listed.second.size(), 3u);

  const json settings = {
      {"connection", "system"}, {"printerName", "Receipt"}, {"paperWidth", "58"}};
  const json receipt = {
      {"lines", json::array({{{"kind", "pair"}, {"left", "Total"}, {"right", "N1"}}})}};
  auto printed = dispatch("print_receipt", {{"receipt", receipt}, {"settings", settings}});
  EXPECT_TRUE(printed.first) << printed.second.dump();
  // The expected bytes come from decoding the same JSON here and encoding it for 58 mm, so the
  // check also proves that the paper width in the settings was applied.
  auto decoded = escpos::read_receipt_value(receipt);
  ASSERT_TRUE(decoded.has_value());
  EXPECT_EQ(sink.job(0), escpos::encode_receipt(*decoded, PaperWidth::Mm58));

  json closed = settings;
  closed["printerName"] = "Closed";
  auto refused = dispatch("open_cash_drawer", {{"settings", closed}});
  EXPECT_FALSE(refused.first);
  EXPECT_EQ(refused.second,
            base::serialize_command_error(base::errors::printer_refused_receipt("Closed")));
}

TEST_F(CupsQueues, AQueueNamedInBytesThatAreNotUtf8IsLeftOutOfTheList) {
  // The bytes FF and FE never occur in UTF-8. The queue is added successfully, yet the list still
  // has the three names from SetUp.
  const std::string odd = "Till\xff\xfe";
  ASSERT_TRUE(cups.add_queue(odd, "socket://127.0.0.1:" + std::to_string(sink.port())));
  auto names = enumerate_printers();
  ASSERT_TRUE(names.has_value());
  std::sort(names->begin(), names->end());
  EXPECT_EQ(*names, (std::vector<std::string>{"Closed", "Kitchen", "Receipt"}));

  quillon::testing::CommandProbe listed("list_printers", nlohmann::json::object(),
                                        std::make_shared<shell::AppHandle>());
  auto answer = listed.first();
  ASSERT_TRUE(answer.has_value());
  // The odd name must neither make the command fail nor lead to a second answer.
  EXPECT_EQ(listed.answers().size(), 1u);
  EXPECT_TRUE(answer->resolved);
  EXPECT_EQ(answer->value.size(), 3u);
}

// A scheduler that takes no request over a small size: the raw job's end is refused.
TEST(CupsLimits, AJobTheSchedulerRefusesAtItsEndIsNotPrinted) {
  PrivateCups cups("MaxRequestSize 16k\n");
  if (!cups.failure().empty()) GTEST_SKIP() << cups.failure();
  Sink sink{"127.0.0.1"};
  ASSERT_NE(sink.port(), 0);
  use_scheduler(cups.socket());
  ASSERT_TRUE(cups.add_queue("Receipt", "socket://127.0.0.1:" + std::to_string(sink.port())));

  // A job of 1000 bytes fits the limit and shows that the queue works, so the refusal below is due
  // to size.
  const Bytes small(1000, 'a');
  EXPECT_TRUE(print_via_spooler(platform::system_spooler(), "Receipt", small).has_value());
  EXPECT_EQ(sink.job(0), small);

  // 262144 bytes are sixteen times the 16k limit.
  const Bytes large(256 * 1024, 'b');
  auto result = print_via_spooler(platform::system_spooler(), "Receipt", large);
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error(), base::errors::printer_refused_receipt("Receipt"));
  // The small job was number 0, so a large one that got through would appear as number 1.
  EXPECT_FALSE(sink.job(1, std::chrono::seconds(2)).has_value());
}

TEST(CupsWithoutScheduler, ListsNothingAndRefusesJobs) {
  testing::TempFolder empty;
  // No socket exists at this path. Listing then gives an empty list and no error, while a job is
  // refused with the same error as for an unknown queue.
  use_scheduler((empty.path() / "no-such.sock").string());
  auto names = enumerate_printers();
  ASSERT_TRUE(names.has_value());
  EXPECT_TRUE(names->empty());
  auto result = drawer_job(queue("Receipt"));
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error(), base::errors::printer_refused_receipt("Receipt"));
}

}  // namespace
}  // namespace quillon::printer
