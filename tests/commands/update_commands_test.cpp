#include "commands/update_commands.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <future>
#include <thread>

#include "base/command_error.hpp"
#include "closed_port.hpp"
#include "command_probe.hpp"
#include "commands/commands.hpp"
#include "commands/update_info.hpp"
#include "fixtures.hpp"
#include "printer_fixtures.hpp"
#include "shell/app_handle.hpp"
#include "update/check.hpp"
#include "update/updater.hpp"

namespace quillon::commands {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using update::testing::UpdateServer;

constexpr auto guard = std::chrono::seconds(60);  // against a hang only

TEST(UpdateResult, IsWrittenByteForByte) {
  struct Case {
    std::optional<UpdateInfo> info;
    std::string text;
  } cases[] = {
      {std::nullopt, "null"},
      {UpdateInfo{"0.2.0", std::nullopt}, R"({"version":"0.2.0","notes":null})"},
      {UpdateInfo{"0.2.0", ""}, R"({"version":"0.2.0","notes":""})"},
      {UpdateInfo{"1.0.0-rc.1+b.2", "Faster \"receipts\"\\\n\x01\t caf\xc3\xa9"},
       "{\"version\":\"1.0.0-rc.1+b.2\",\"notes\":\"Faster \\\"receipts\\\"\\\\\\n\\u0001\\t "
       "caf\xc3\xa9\"}"},
  };
  for (const auto& c : cases) EXPECT_EQ(serialize_update_result(c.info), c.text);
  std::string buffer = "x";
  serialize_update_info({"0.2.0", "n"}, buffer);
  EXPECT_EQ(buffer, R"(x{"version":"0.2.0","notes":"n"})");
}

using quillon::testing::Answer;
using quillon::testing::CommandProbe;

const json update_failed_answer = serialize_command_error(base::errors::update_failed());

class UpdateCommands : public ::testing::Test {
 protected:
  static constexpr const char* manifest_path = "/desktop/linux/latest.json";

  UpdateCommands() {
    use({{server.base_url() + "/desktop/{{target}}/latest.json"},
         key.pubkey_text(),
         update::InstallMode::passive});
    app->set_exit([this](int status) { exit_status.set_value(status); });
  }

  // The finished updater for these settings, as start-up registers it; settings
  // it cannot be made from leave none.
  void use(update::UpdaterSettings settings,
           std::optional<update::NetworkBounds> bounds = std::nullopt) {
    auto updater =
        update::make_updater(std::move(settings), update::UpdaterEnvironment{
                                                      .before_exit = {},
                                                      .after_failed_start = {},
                                                      .ca_file = update::testing::test_ca().ca_file,
                                                      .temp_dir = temp.path(),
                                                      .arguments = std::vector<std::string>{},
                                                      .platform = std::nullopt,
                                                      .bounds = bounds,
                                                  });
    app->manage(updater ? std::make_shared<update::Updater>(std::move(*updater)) : nullptr);
  }

  // Starts the command; the probe holds its answers.
  CommandProbe& call(CommandArm command, json payload = json::object()) {
    return last.emplace(command, std::move(payload), app);
  }

  Answer settle(CommandArm command, json payload = json::object()) {
    auto answer = call(command, std::move(payload)).first(guard);
    if (!answer) throw std::runtime_error("hang");
    return *answer;
  }

  void publish(const std::string& version, const std::vector<std::uint8_t>& download,
               const std::string& signature, UpdateServer& from, json extra = json::object()) {
    json manifest = {{"version", version},
                     {"pub_date", "2026-12-15T09:00:00+01:00"},
                     {"platforms",
                      {{update::platform_keys(update::build_platform).front(),
                        {{"url", from.base_url() + "/quillon.zip"}, {"signature", signature}}}}}};
    manifest.update(extra);
    server.route(manifest_path, {200, manifest.dump()});
    from.route("/quillon.zip", {200, std::string(download.begin(), download.end())});
  }

  std::vector<fs::path> temp_entries() const {
    std::vector<fs::path> out;
    for (const auto& e : fs::recursive_directory_iterator(temp.path())) out.push_back(e.path());
    return out;
  }

  UpdateServer server;
  update::testing::TestKey key;
  update::testing::TempFolder temp;
  std::shared_ptr<shell::AppHandle> app = std::make_shared<shell::AppHandle>();
  std::promise<int> exit_status;
  std::optional<CommandProbe> last;
};

TEST_F(UpdateCommands, CheckAnswersTheReleaseOrNull) {
  struct Case {
    const char* what;
    UpdateServer::Reply reply;
    json answer;
  } cases[] = {
      {"204", {204, ""}, nullptr},
      {"500", {500, ""}, nullptr},
      {"equal",
       {200, json{{"version", "0.1.0"}, {"url", "https://d.test/q"}, {"signature", "s"}}.dump()},
       nullptr},
      {"lower",
       {200, json{{"version", "0.0.1"}, {"url", "https://d.test/q"}, {"signature", "s"}}.dump()},
       nullptr},
      {"v and no notes",
       {200, json{{"version", "v0.2.0"}, {"url", "https://d.test/q"}, {"signature", "s"}}.dump()},
       json{{"version", "0.2.0"}, {"notes", nullptr}}},
      {"empty notes",
       {200,
        json{{"version", "0.2.0"}, {"notes", ""}, {"url", "https://d.test/q"}, {"signature", "s"}}
            .dump()},
       json{{"version", "0.2.0"}, {"notes", ""}}},
      {"not JSON", {200, "nope"}, nullptr},
  };
  for (const auto& c : cases) {
    server.route(manifest_path, c.reply);
    Answer answer = settle(arm_of<check_update>, json{{"ignored", 1}});
    EXPECT_TRUE(answer.resolved) << c.what;
    EXPECT_EQ(answer.value, c.answer) << c.what;
  }
}

TEST_F(UpdateCommands, TheHandlerRunsBothOnTheAsyncRuntime) {
  server.route(manifest_path, {204, ""});
  const std::pair<const char*, Answer> cases[] = {
      {"check_update", {true, nullptr, "null"}},
      {"install_update", {false, update_failed_answer, update_failed_answer.dump()}},
  };
  for (const auto& [name, expected] : cases) {
    // A payload that is not even an object is ignored.
    CommandProbe probe(name, json::array({1}), app);
    EXPECT_TRUE(probe.handled());
    auto answer = probe.first(guard);
    ASSERT_TRUE(answer.has_value()) << name;
    Answer got = *answer;
    EXPECT_EQ(got.resolved, expected.resolved) << name;
    EXPECT_EQ(got.value, expected.value) << name;
  }
}

TEST_F(UpdateCommands, CheckAnswersNullWhenOfflineOrUnconfigured) {
  const quillon::testing::ClosedPort closed;
  use({{"https://127.0.0.1:" + std::to_string(closed.port()) + "/latest.json"},
       key.pubkey_text(),
       update::InstallMode::passive});
  Answer offline = settle(arm_of<check_update>);
  EXPECT_TRUE(offline.resolved);
  EXPECT_EQ(offline.value, nullptr);

  use({});
  Answer unconfigured = settle(arm_of<check_update>);
  EXPECT_TRUE(unconfigured.resolved);
  EXPECT_EQ(unconfigured.value, nullptr);

  app = std::make_shared<shell::AppHandle>();  // no updater registered at all
  Answer bare = settle(arm_of<check_update>);
  EXPECT_TRUE(bare.resolved);
  EXPECT_EQ(bare.value, nullptr);
}

std::string recording_installer(const fs::path& record) {
  return "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + record.string() + ".part' && mv '" +
         record.string() + ".part' '" + record.string() + "'\n";
}

TEST_F(UpdateCommands, InstallStartsTheVerifiedInstallerAndEndsTheProgram) {
  update::testing::TempFolder records;
  const fs::path record = records.path() / "installer-args.txt";
  const auto zip = update::testing::make_zip(
      {{"Quillon_0.2.0_x64-setup.exe", recording_installer(record)}, {"LICENSE", "text"}});
  // The download may be plain http: the signature decides.
  UpdateServer plain(false);
  publish("0.2.0", zip, key.sign(zip, "timestamp:1\tfile:quillon.zip\tversion:v0.2.0"), plain);

  call(arm_of<install_update>, json{{"ignored", true}});
  auto status = exit_status.get_future();
  ASSERT_EQ(status.wait_for(guard), std::future_status::ready);
  EXPECT_EQ(status.get(), 0);
  for (int i = 0; i < 600 && !fs::exists(record); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  std::ifstream in(record);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "/P\n/UPDATE\n/R\n/ARGS\n");
  EXPECT_FALSE(last->responder().answered());

  auto requests = plain.requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].headers.at("accept"), "application/octet-stream");
}

TEST_F(UpdateCommands, InstallRejectsEveryFailureWithTheOneError) {
  update::testing::TestKey other;
  const auto zip = update::testing::make_zip({{"setup.exe", "#!/bin/sh\ntouch /tmp/never\n"}});
  const auto text = update::testing::bytes_of("a plain text file");
  struct Case {
    const char* what;
    std::function<void()> arrange;
  } cases[] = {
      {"no update (204)",
       [&] {
         server.route(manifest_path, {204, ""});
       }},
      {"service error",
       [&] {
         server.route(manifest_path, {500, ""});
       }},
      {"same version", [&] { publish("0.1.0", zip, key.sign(zip, "x"), server); }},
      {"signed by another key", [&] { publish("0.2.0", zip, other.sign(zip, "x"), server); }},
      {"signed for another version",
       [&] { publish("0.2.0", zip, key.sign(zip, "version:0.3.0"), server); }},
      {"tampered download",
       [&] {
         auto tampered = zip;
         tampered.back() ^= 1;
         publish("0.2.0", tampered, key.sign(zip, "x"), server);
       }},
      {"download missing",
       [&] {
         publish("0.2.0", zip, key.sign(zip, "x"), server);
         server.route("/quillon.zip", {404, ""});
       }},
      {"signed text file", [&] { publish("0.2.0", text, key.sign(text, "x"), server); }},
      {"no settings", [&] { use({}); }},
  };
  for (const auto& c : cases) {
    c.arrange();
    Answer answer = settle(arm_of<install_update>);
    EXPECT_FALSE(answer.resolved) << c.what;
    EXPECT_EQ(answer.value.dump(), update_failed_answer.dump()) << c.what;
    EXPECT_TRUE(temp_entries().empty()) << c.what;
  }
  EXPECT_EQ(update_failed_answer.dump(),
            R"({"code":"update_failed","message":"The update couldn't be installed. Quillon will )"
            R"(try again next time it starts."})");
  EXPECT_FALSE(fs::exists("/tmp/never"));
}

TEST_F(UpdateCommands, InstallMakesItsOwnCheck) {
  const auto zip = update::testing::make_zip({{"setup.exe", "#!/bin/sh\ntouch /tmp/never\n"}});
  publish("0.2.0", zip, key.sign(zip, "x"), server);
  Answer offered = settle(arm_of<check_update>);
  EXPECT_EQ(offered.text, R"({"version":"0.2.0","notes":null})");
  server.route(manifest_path, {204, ""});  // withdrawn before the user presses install
  Answer installed = settle(arm_of<install_update>);
  EXPECT_FALSE(installed.resolved);
  EXPECT_EQ(installed.value, update_failed_answer);
  EXPECT_TRUE(temp_entries().empty());
}

// Checks left hanging by a service that never answers leave printing alone:
// a few wait at once, the rest answer null at once without a request, a
// receipt prints meanwhile, and the waiting ones end at the network bounds.
TEST_F(UpdateCommands, HangingChecksLeavePrintingAlone) {
  printer::testing::TestNamespace net;
  if (!net.failure().empty()) GTEST_SKIP() << net.failure();
  printer::testing::Sink printer_sink("0.0.0.0", net.name());
  ASSERT_NE(printer_sink.port(), 0);
  update::testing::HangingServer silent(update::testing::HangingServer::Stage::silent);
  use({{silent.url("https", "/desktop/{{target}}/latest.json")},
       key.pubkey_text(),
       update::InstallMode::passive},
      update::NetworkBounds{std::chrono::seconds(10), std::chrono::seconds(10)});

  std::vector<std::unique_ptr<CommandProbe>> checks;
  for (int i = 0; i < 10; ++i)
    checks.push_back(std::make_unique<CommandProbe>(arm_of<check_update>, json::object(), app));
  auto answered = [&] {
    return std::count_if(checks.begin(), checks.end(),
                         [](const auto& check) { return !check->answers().empty(); });
  };
  const auto deadline = std::chrono::steady_clock::now() + guard;
  while (answered() < 6 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  ASSERT_EQ(answered(), 6) << "only the checks beyond the cap answer at once";

  const json receipt = {{"lines", json::array({{{"kind", "text"}, {"text", "Thanks"}}})}};
  const json printer = {{"connection", "network"},
                        {"host", net.printer_ip()},
                        {"port", printer_sink.port()},
                        {"paperWidth", "80"}};
  CommandProbe printed("print_receipt", json{{"receipt", receipt}, {"settings", printer}}, app);
  auto answer = printed.first(guard);
  ASSERT_TRUE(answer.has_value());
  EXPECT_TRUE(answer->resolved) << answer->value.dump();
  EXPECT_TRUE(printer_sink.job(0).has_value());
  EXPECT_EQ(answered(), 6) << "the print did not wait for the hanging checks";

  for (const auto& check : checks) {
    auto ended = check->first(guard);
    ASSERT_TRUE(ended.has_value()) << "a hanging check ends at the connect bound";
    EXPECT_TRUE(ended->resolved);
    EXPECT_EQ(ended->value, nullptr);
  }
  EXPECT_EQ(silent.connections(), 4u);
}

}  // namespace
}  // namespace quillon::commands
