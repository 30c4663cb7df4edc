/*
 * Tests the update check and the installer download against local servers that give prepared
 * replies. A helper builds an updater for a fixed Windows target and a list of endpoints; each
 * test routes replies on a server, runs the check or the download, and looks at the outcome. A
 * check has three outcomes: an error, success with no update, and success holding an update, which
 * is why results are tested on two levels. Several tests also read the requests a server received,
 * to prove which addresses were asked and which were not.
 */
#include "update/check.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

#include "closed_port.hpp"
#include "fixtures.hpp"
#include "update/fetch.hpp"
#include "update/updater.hpp"

namespace quillon::update {
namespace {

using nlohmann::json;
using testing::UpdateServer;

constexpr PlatformTarget windows_target{"windows", "x86_64", InstallerKind::nsis};
// The path the servers see once "{{target}}" in an endpoint has been filled in with "windows".
constexpr const char* manifest_path = "/desktop/windows/latest.json";

// Throws with the cause when the settings are refused, since a helper that returns a value cannot
// use ASSERT. With trust_test_ca false the updater is left with the system's roots.
Updater updater_for(std::vector<std::string> endpoints, bool trust_test_ca = true) {
  UpdaterEnvironment env;
  if (trust_test_ca) env.ca_file = testing::test_ca().ca_file;
  env.platform = windows_target;
  env.arguments = std::vector<std::string>{};
  auto updater = make_updater(UpdaterSettings{std::move(endpoints), "", InstallMode::passive}, env);
  if (!updater) throw std::runtime_error(updater.error().cause);
  return *updater;
}

// The placeholder stays in the address on purpose, so that each check also tests that the updater
// fills it in.
std::string endpoint(const UpdateServer& server) {
  return server.base_url() + "/desktop/{{target}}/latest.json";
}

// Builds a complete release and then merges extra over it: new members are added and existing ones
// replaced. Passing a name, for example, gives a release with both "version" and "name".
json release(const char* version, json extra = json::object()) {
  json m = {{"version", version},
            {"url", "https://dl.test/quillon.zip"},
            {"signature", "c2ln"},
            {"notes", "Faster receipts"}};
  m.update(extra);
  return m;
}

// The version, notes and url are compared only when the outcome is update.
struct Expect {
  enum { failure, none, update } outcome;
  std::string version = {};
  std::optional<std::string> notes = {};
  std::string url = {};
};

TEST(UpdateCheck, AnswersEachKindOfServiceReply) {
  // The two entries have different addresses, so the address in the result tells which was chosen.
  // The one that names the installer kind, nsis, must win over the plain one.
  const json platforms = {
      {"windows-x86_64", {{"url", "https://dl.test/plain.zip"}, {"signature", "cA=="}}},
      {"windows-x86_64-nsis", {{"url", "https://dl.test/nsis.zip"}, {"signature", "bg=="}}}};
  // The running version is 0.1.0, so 0.1.0-rc.1 is lower and gives no update. Build metadata does
  // count here: 0.1.0+build.7 is offered as newer, although semantic versioning gives it no
  // weight. A leading "v" is dropped, and "name" may stand in for "version" but not appear beside
  // it. Once "platforms" is present the top-level address is no fallback: with only an msi entry
  // the check fails, even though release() supplies a usable address.
  struct Case {
    const char* what;
    UpdateServer::Reply reply;
    Expect expect;
  } cases[] = {
      {"204", {204, ""}, {Expect::none}},
      {"304", {304, ""}, {Expect::failure}},
      {"500", {500, "oops"}, {Expect::failure}},
      {"404", {404, ""}, {Expect::failure}},
      {"not JSON", {200, "<html>"}, {Expect::failure}},
      {"equal", {200, release("0.1.0").dump()}, {Expect::none}},
      {"equal with v", {200, release("v0.1.0").dump()}, {Expect::none}},
      {"lower", {200, release("0.0.9").dump()}, {Expect::none}},
      {"pre-release of running", {200, release("0.1.0-rc.1").dump()}, {Expect::none}},
      {"build metadata added",
       {200, release("0.1.0+build.7").dump()},
       {Expect::update, "0.1.0+build.7", "Faster receipts", "https://dl.test/quillon.zip"}},
      {"pre-release of next minor",
       {200, release("0.2.0-beta.1").dump()},
       {Expect::update, "0.2.0-beta.1", "Faster receipts", "https://dl.test/quillon.zip"}},
      {"leading v and no notes",
       {200, json{{"version", "v0.2.0"}, {"url", "https://dl.test/q"}, {"signature", "s"}}.dump()},
       {Expect::update, "0.2.0", std::nullopt, "https://dl.test/q"}},
      {"name for version",
       {200, json{{"name", "0.3.0"}, {"url", "https://dl.test/q"}, {"signature", "s"}}.dump()},
       {Expect::update, "0.3.0", std::nullopt, "https://dl.test/q"}},
      {"version and name", {200, release("0.2.0", {{"name", "0.2.0"}}).dump()}, {Expect::failure}},
      {"bad pub_date",
       {200, release("0.2.0", {{"pub_date", "2026-12-01"}}).dump()},
       {Expect::failure}},
      {"missing signature",
       {200, json{{"version", "0.2.0"}, {"url", "https://dl.test/q"}}.dump()},
       {Expect::failure}},
      {"platforms win over top level",
       {200, release("0.2.0", {{"platforms", platforms}}).dump()},
       {Expect::update, "0.2.0", "Faster receipts", "https://dl.test/nsis.zip"}},
      {"only msi platform",
       {200,
        release("0.2.0", {{"platforms", {{"windows-x86_64-msi", platforms["windows-x86_64"]}}}})
            .dump()},
       {Expect::failure}},
  };
  UpdateServer server;
  const Updater updater = updater_for({endpoint(server)});
  for (const auto& c : cases) {
    // Routing the same path again replaces the reply, so one server and one updater serve all the
    // cases.
    server.route(manifest_path, c.reply);
    auto result = check_for_update(updater);
    switch (c.expect.outcome) {
      case Expect::failure:
        EXPECT_FALSE(result) << c.what;
        break;
      case Expect::none:
        // The outer result must be a success before the inner optional is read; an error here
        // would mean the reply was refused, not that there was no update.
        ASSERT_TRUE(result) << c.what << ": " << result.error().cause;
        EXPECT_FALSE(*result) << c.what;
        break;
      case Expect::update:
        ASSERT_TRUE(result && *result) << c.what;
        EXPECT_EQ((*result)->version, c.expect.version) << c.what;
        EXPECT_EQ((*result)->notes, c.expect.notes) << c.what;
        EXPECT_EQ((*result)->download_url, c.expect.url) << c.what;
        EXPECT_EQ((*result)->current_version, "0.1.0");
        break;
    }
  }
  // The requests of all the cases have collected in the server, so this loop covers each of them.
  for (const auto& request : server.requests()) {
    EXPECT_EQ(request.path, manifest_path);
    EXPECT_EQ(request.headers.at("accept"), "application/json");
    EXPECT_FALSE(request.headers.at("user-agent").empty());
  }
}

TEST(UpdateCheck, TriesTheEndpointsInOrder) {
  // Held until the test ends, so that no other server can take the port and answer in its place.
  const quillon::testing::ClosedPort closed;
  const std::string refused =
      "https://127.0.0.1:" + std::to_string(closed.port()) + "/desktop/{{target}}/latest.json";
  const std::string good = release("0.2.0").dump();
  // "0.2" lacks the third number of a version, so this reply is valid JSON but no valid release.
  const std::string invalid = release("0.2").dump();
  // The next endpoint is asked after an error status, a refused connection or an invalid release.
  // A 204, a body that is not JSON and a good release each end the search. second_asked is the
  // number of requests the second server must have received, which tells a stop from a fallback
  // even where both would fail.
  struct Row {
    const char* what;
    bool first_refused;
    UpdateServer::Reply first, second;
    int outcome;  // 0 failure, 1 none, 2 update
    std::size_t second_asked;
  } rows[] = {
      {"500 then a release", false, {500, ""}, {200, good}, 2, 1},
      {"refused then a release", true, {}, {200, good}, 2, 1},
      {"invalid then a release", false, {200, invalid}, {200, good}, 2, 1},
      {"invalid then 500", false, {200, invalid}, {500, ""}, 0, 1},
      {"refused then 500", true, {}, {500, ""}, 0, 1},
      {"204 stops", false, {204, ""}, {200, good}, 1, 0},
      {"not JSON stops", false, {200, "{"}, {200, good}, 0, 0},
      {"a release stops", false, {200, good}, {200, good}, 2, 0},
  };
  for (const auto& row : rows) {
    // New servers for each row keep the request counts starting from zero.
    UpdateServer first, second;
    first.route(manifest_path, row.first);
    second.route(manifest_path, row.second);
    auto result = check_for_update(
        updater_for({row.first_refused ? refused : endpoint(first), endpoint(second)}));
    if (row.outcome == 0) {
      EXPECT_FALSE(result) << row.what;
    } else {
      ASSERT_TRUE(result) << row.what;
      EXPECT_EQ(result->has_value(), row.outcome == 2) << row.what;
    }
    EXPECT_EQ(second.requests().size(), row.second_asked) << row.what;
  }
}

TEST(UpdateCheck, VerifiesTheServerCertificateAndName) {
  UpdateServer server;
  server.route(manifest_path, {200, release("0.2.0").dump()});
  // The same server and reply must first succeed with the test CA; otherwise the two failures
  // below would prove nothing about certificates.
  ASSERT_TRUE(check_for_update(updater_for({endpoint(server)})).value());
  // The system's roots do not know the test CA.
  EXPECT_FALSE(check_for_update(updater_for({endpoint(server)}, false)));
  // The certificate names 127.0.0.1, not localhost.
  std::string by_name = endpoint(server);
  by_name.replace(by_name.find("127.0.0.1"), 9, "localhost");
  EXPECT_FALSE(check_for_update(updater_for({by_name})));
}

// Addresses are read as browsers read them: a leading space, backslashes, a
// missing "//" and spaces are all still addresses.
TEST(UpdateCheck, ReadsAddressesAsBrowsersDo) {
  UpdateServer server;
  // Leaves only host and port, so the cases below can put their own unusual prefix in front.
  const std::string hostport = server.base_url().substr(std::string("https://").size());
  server.route(manifest_path, {200, release("0.2.0", {{"url", " https:dl.test\\a b.zip"}}).dump()});
  // A space in an address is sent as %20, so the server has to know the path in that form.
  server.route("/desktop/windows/latest%20one.json", {200, release("0.2.0").dump()});
  for (const std::string& address : {
           " " + endpoint(server),
           "https:" + hostport + "/desktop/{{target}}/latest.json",
           "https://" + hostport + "\\desktop\\{{target}}\\latest.json",
           "https://" + hostport + "/desktop/{{target}}/latest one.json",
       }) {
    auto result = check_for_update(updater_for({address}));
    ASSERT_TRUE(result) << address << ": " << result.error().cause;
    EXPECT_TRUE(*result) << address;
  }
  auto found = check_for_update(updater_for({endpoint(server)}));
  ASSERT_TRUE(found && *found);
  // The odd address is accepted but handed on exactly as the release wrote it; it is not rewritten
  // into a tidy form.
  EXPECT_EQ((*found)->download_url, " https:dl.test\\a b.zip");
}

TEST(UpdateCheck, FollowsRedirectsButNeverDownToPlainHttp) {
  UpdateServer secure, plain(false);
  const std::string target = "/desktop/windows/latest.json";
  secure.route("/moved.json", {302, "", {{"Location", target}}});
  secure.route("/down.json", {302, "", {{"Location", plain.base_url() + target}}});
  plain.route("/up.json", {302, "", {{"Location", secure.base_url() + target}}});
  secure.route(target, {200, release("0.2.0").dump()});
  // The plain server has a good release too. Following the downgrade would therefore succeed, and
  // the expected failure can only come from refusing the redirect.
  plain.route(target, {200, release("0.2.0").dump()});

  EXPECT_TRUE(check_for_update(updater_for({secure.base_url() + "/moved.json"})).value());
  EXPECT_TRUE(check_for_update(updater_for({plain.base_url() + "/up.json"})).value());
  EXPECT_FALSE(check_for_update(updater_for({secure.base_url() + "/down.json"})));
  // Shows that the redirect was refused before any request was sent to the plain address, not
  // after its answer came back.
  for (const auto& request : plain.requests()) EXPECT_NE(request.path, target);
}

TEST(UpdateDownload, FetchesAndVerifiesWithinABound) {
  testing::TestKey key;
  UpdateServer server;
  const std::string installer = "MZ a small installer";
  server.route("/a%20b.zip", {200, installer});
  // The size given is 512 × 1,048,576 + 1 = 536,870,913 bytes, one more than the limit, while the
  // body itself stays small.
  server.route("/huge.zip", {200, installer, {}, (std::uint64_t{512} << 20) + 1});

  AvailableUpdate update;
  update.version = "0.2.0";
  // The signature covers the installer's bytes and carries the version, which has to agree with
  // update.version above.
  update.signature = key.sign(testing::bytes_of(installer), "version:0.2.0");
  update.updater = updater_for({endpoint(server)});
  update.updater.settings.pubkey = key.pubkey_text();

  // The backslash and the space are read as in a browser, so this address asks for "/a%20b.zip".
  update.download_url = server.base_url() + "\\a b.zip";
  auto fetched = fetch_update(update);
  ASSERT_TRUE(fetched) << fetched.error().cause;
  EXPECT_EQ(*fetched, testing::bytes_of(installer));

  update.download_url = server.base_url() + "/huge.zip";
  fetched = fetch_update(update);
  ASSERT_FALSE(fetched);
  EXPECT_EQ(fetched.error().cause, "the answer is larger than 512 MiB");
}

// A service that stops answering ends the check or the download at the
// updater's bounds: a TLS handshake that never comes, an answer that never
// starts, one that stops halfway.
TEST(UpdateNetwork, AServiceThatStopsAnsweringEndsAtTheBounds) {
  using Stage = testing::HangingServer::Stage;
  const struct {
    const char* what;
    Stage stage;
    const char* scheme;
    bool download;
  } cases[] = {
      {"no handshake", Stage::silent, "https", false},
      {"no answer", Stage::silent, "http", false},
      {"half an answer", Stage::mid_answer, "http", false},
      {"half a download", Stage::mid_answer, "http", true},
  };
  for (const auto& c : cases) {
    testing::HangingServer server(c.stage);
    AvailableUpdate update;
    update.version = "0.2.0";
    update.download_url = server.url(c.scheme, "/quillon.zip");
    update.updater = updater_for({server.url(c.scheme, "/desktop/{{target}}/latest.json")});
    // Short bounds keep the test quick and leave a wide margin below the 60 seconds it waits for
    // an outcome.
    update.updater.bounds = {std::chrono::milliseconds(500), std::chrono::seconds(1)};
    // A request left waiting would outlive the test: it runs on a thread of its own.
    auto ended = std::make_shared<std::promise<bool>>();
    std::thread([ended, update, download = c.download] {
      ended->set_value(download ? fetch_update(update).has_value()
                                : check_for_update(update.updater).has_value());
    }).detach();
    auto outcome = ended->get_future();
    ASSERT_EQ(outcome.wait_for(std::chrono::seconds(60)), std::future_status::ready) << c.what;
    EXPECT_FALSE(outcome.get()) << c.what;
    // Exactly one connection means that the request reached the server and was not tried again
    // after the time ran out.
    EXPECT_EQ(server.connections(), 1u) << c.what;
  }
}

}  // namespace
}  // namespace quillon::update
