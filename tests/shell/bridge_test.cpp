/*
 * Drives the bridge that takes a page's JSON call, decides whether that window and document may
 * make it, and hands it to a handler or refuses it. Most tests go through a harness whose handler
 * records each command and answers at once, so a test sees both the reply and whether the handler
 * ran. A call that can be read gets exactly one reply; one that can't makes handle() return false
 * without a reply, and a separate set of functions builds the answer from the number the text
 * begins with.
 */
#include "shell/bridge.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "context/grants.hpp"

namespace quillon::shell {
namespace {

constexpr const char* local_page = "quillon://localhost/index.html";
constexpr const char* hosted_page = "http://localhost:3000/sale?x=1";

// The commands the capability for the hosted origin grants; the local pages hold these too.
const std::vector<std::string> hosted_commands = {
    "list_printers", "printer_settings", "save_printer_settings",
    "print_receipt", "open_cash_drawer", "store_get",
    "store_set",     "store_set_many",   "store_delete",
    "store_all",     "store_keys"};
// Granted to the local pages alone, so the hosted page must be refused each of them.
const std::vector<std::string> local_only_commands = {"hosted_url", "check_update",
                                                      "install_update"};

// The handler captures `this`, so a harness must stay where it was built. `handled` is declared
// before `bridge` and therefore outlives it.
struct Harness {
  std::vector<std::string> handled;
  Bridge bridge;

  Harness()
      : bridge(std::make_shared<AppHandle>(), context::CommandAuthority::compiled(),
               [this](CommandCall call) {
                 // Recorded before answering, so an empty `handled` proves that a refusal came
                 // from the bridge. The other commands echo the page address, which lets a test
                 // see which page the handler was told about.
                 handled.push_back(call.name);
                 call.responder.resolve(call.name == "store_keys"
                                            ? nlohmann::json::array({"a"})
                                            : nlohmann::json(call.page.url.href()));
                 return call.name != "unknown_thing";
               },
               {}) {
    // The hosted origin is granted at run time, on top of the compiled authority.
    EXPECT_TRUE(bridge
                    .add_capability(
                        context::hosted_app_capability(*base::Url::parse("http://localhost:3000")))
                    .has_value());
  }

  // The answer text the relay would hand back to the page.
  nlohmann::json call(const std::string& window, const std::string& document,
                      const std::string& committed, const std::string& command,
                      nlohmann::json args = nlohmann::json::object()) {
    nlohmann::json message = {{"id", 7}, {"cmd", command}, {"args", args}};
    std::vector<std::string> replies;
    // handle() takes the committed address before the document's, the reverse of call()'s own
    // order. The replies are captured by reference, so they have to arrive before handle()
    // returns.
    bridge.handle(window, committed, document, message.dump(),
                  [&](std::string text) { replies.push_back(std::move(text)); });
    EXPECT_EQ(replies.size(), 1u);
    // With no reply the count above has already failed the test; the null only keeps front() off
    // an empty vector.
    return replies.empty() ? nlohmann::json() : nlohmann::json::parse(replies.front());
  }
};

// Expects the id 7 that the harness and the tests using this put in their messages.
void expect_refused(const nlohmann::json& answer, const std::string& command) {
  EXPECT_EQ(answer["id"], 7);
  EXPECT_EQ(answer["ok"], false) << command;
  EXPECT_EQ(answer["error"], not_allowed_text(command)) << command;
  EXPECT_TRUE(answer["error"].get<std::string>().find(command) != std::string::npos);
}

// `document` is the address that posted the call, `committed` the one the window shows. Every
// command in `allowed` must reach the handler and every one in `refused` must not.
struct GrantCase {
  const char* window;
  const char* document;
  const char* committed;
  std::vector<std::string> allowed;
  std::vector<std::string> refused;
};

TEST(Bridge, GrantsFollowWindowAndTopLevelOrigin) {
  std::vector<std::string> all = hosted_commands;
  all.insert(all.end(), local_only_commands.begin(), local_only_commands.end());
  const GrantCase cases[] = {
      {"main", local_page, local_page, all, {"plugin:opener|open_url", "plugin:updater|check"}},
      {"main", "quillon://localhost/pos/pay", "quillon://localhost/pos", all, {}},
      {"main", hosted_page, hosted_page, hosted_commands, local_only_commands},
      {"main",
       "http://localhost:3000/",
       "http://localhost:3000/other",
       hosted_commands,
       {"plugin:opener|open_url"}},
      {"main", "http://127.0.0.1:3000/", "http://127.0.0.1:3000/", {}, all},
      {"main", "http://localhost:3001/", "http://localhost:3001/", {}, all},
      {"main", "https://localhost:3000/", "https://localhost:3000/", {}, all},
      {"main", "about:blank", "about:blank", {}, all},
      {"main", "data:text/html,x", "data:text/html,x", {}, all},
      {"second", local_page, local_page, {}, all},
      {"second", hosted_page, hosted_page, {}, all},
      // A document that is not the committed one holds nothing.
      {"main", local_page, hosted_page, {}, all},
      {"main", hosted_page, local_page, {}, all},
      {"main", local_page, "", {}, all},
  };
  for (const auto& c : cases) {
    for (const auto& command : c.allowed) {
      // A fresh harness for each command, so `handled` holds that one name and nothing from
      // earlier rounds.
      Harness h;
      auto answer = h.call(c.window, c.document, c.committed, command);
      EXPECT_EQ(answer["ok"], true) << c.window << " " << c.document << " " << command;
      EXPECT_EQ(h.handled, std::vector<std::string>{command});
    }
    for (const auto& command : c.refused) {
      Harness h;
      expect_refused(h.call(c.window, c.document, c.committed, command), command);
      EXPECT_TRUE(h.handled.empty()) << command;
    }
  }
}

TEST(Bridge, HandsTheCallOver) {
  Harness h;
  auto answer = h.call("main", local_page, local_page, "store_keys", {{"part", "cache"}});
  // The inner braces around "a" make a one-element array, the same value the harness answers for
  // store_keys.
  EXPECT_EQ(answer, (nlohmann::json{{"id", 7}, {"ok", true}, {"value", {"a"}}}));
  auto page = h.call("main", hosted_page, hosted_page, "store_get");
  // The whole address comes back, path and query included, so the handler sees more than the
  // origin.
  EXPECT_EQ(page["value"], hosted_page);
}

TEST(Bridge, TheShellAnswersItsVersionAndInstallerKindToTheLocalPages) {
  struct Case {
    const char* command;
    const char* value;
  };
  // The bridge answers these two itself, which is why `handled` stays empty even for the local
  // page. The hosted page is refused them like any command it doesn't hold.
  for (const Case& c : {Case{"app.version", "0.1.0"}, Case{"app.installer_kind", "nsis"}}) {
    Harness h;
    EXPECT_EQ(h.call("main", local_page, local_page, c.command),
              (nlohmann::json{{"id", 7}, {"ok", true}, {"value", c.value}}));
    expect_refused(h.call("main", hosted_page, hosted_page, c.command), c.command);
    EXPECT_TRUE(h.handled.empty());
  }
}

TEST(Bridge, UnknownGrantedNameIsNotFound) {
  // Only a granted name reaches the handler; one it does not know is not found.
  Bridge bridge(std::make_shared<AppHandle>(), context::CommandAuthority::compiled(),
                [](CommandCall) { return false; }, {});
  std::vector<std::string> replies;
  // No "args" member: the call is still readable without one.
  nlohmann::json message = {{"id", 1}, {"cmd", "store_get"}};
  bridge.handle("main", local_page, local_page, message.dump(),
                [&](std::string t) { replies.push_back(t); });
  // The handler returned false and never used its responder, so this one reply is the bridge's
  // own.
  ASSERT_EQ(replies.size(), 1u);
  auto answer = nlohmann::json::parse(replies[0]);
  EXPECT_EQ(answer["ok"], false);
  EXPECT_EQ(answer["error"], not_found_text("store_get"));
}

TEST(Bridge, TheCallTextCannotNameItsOwnAddress) {
  Harness h;
  // hosted_url is granted to local pages only. Were the "url" member believed, this call from the
  // hosted page would pass.
  nlohmann::json message = {{"id", 7}, {"cmd", "hosted_url"}, {"url", local_page}};
  std::vector<std::string> replies;
  h.bridge.handle("main", hosted_page, hosted_page, message.dump(),
                  [&](std::string t) { replies.push_back(t); });
  ASSERT_EQ(replies.size(), 1u);
  expect_refused(nlohmann::json::parse(replies[0]), "hosted_url");
  EXPECT_TRUE(h.handled.empty());
}

TEST(Bridge, MalformedMessagesGetNoAnswer) {
  Harness h;
  // In turn: no text, no object, no JSON, no command, and a command that isn't a string.
  for (std::string message : {"", "[]", "not json", R"({"id":1})", R"({"id":1,"cmd":5})"}) {
    int replies = 0;
    // The false result tells the caller that nothing was answered, so it can reply by other means.
    EXPECT_FALSE(
        h.bridge.handle("main", local_page, local_page, message, [&](std::string) { ++replies; }));
    EXPECT_EQ(replies, 0) << message;
  }
  EXPECT_TRUE(h.handled.empty());
}

// A page's bracket text nested far beyond anything the program writes.
std::string nested(std::string_view head, std::size_t depth, std::string_view tail) {
  // Opens and closes the same number of brackets, so the text stays well-formed: a depth of 2
  // gives head[[]]tail. Only the depth can be the reason for refusing it.
  std::string text(head);
  text.append(depth, '[');
  text.append(depth, ']');
  text.append(tail);
  return text;
}

TEST(Bridge, OverDeepMessagesAreRefusedUnreadFromAnyPage) {
  Harness h;
  // The nesting sits in the id, in a stored value and in the arguments, under commands the hosted
  // page holds and one it doesn't.
  const std::string messages[] = {
      nested(R"({"cmd":"store_keys","id":)", 200000, "}"),
      nested(R"({"cmd":"install_update","id":)", 200000, "}"),
      nested(R"({"id":1,"cmd":"store_set","args":{"part":"cache","key":"k","value":)", 200000,
             "}}"),
      nested(R"({"id":1,"cmd":"store_set","args":)", 129, "}"),
  };
  // The last page holds no grants, yet it gets false and no reply instead of a refusal: depth is
  // judged before permission.
  for (const char* page : {local_page, hosted_page, "https://elsewhere.example/"}) {
    for (const auto& message : messages) {
      int replies = 0;
      EXPECT_FALSE(h.bridge.handle("main", page, page, message, [&](std::string) { ++replies; }));
      EXPECT_EQ(replies, 0);
    }
  }
  EXPECT_TRUE(h.handled.empty());
  // The deepest the program accepts still gets through.
  int replies = 0;
  // The object around the brackets counts as a level too: 127 brackets make 128 levels and pass,
  // while the 129 above make 130 and fail.
  EXPECT_TRUE(h.bridge.handle("main", local_page, local_page,
                              nested(R"({"id":1,"cmd":"store_keys","args":)", 127, "}"),
                              [&](std::string) { ++replies; }));
  EXPECT_EQ(replies, 1);
}

TEST(Bridge, RejectionsAreTexts) {
  EXPECT_EQ(not_allowed_text("hosted_url"), "command hosted_url not allowed for this page");
  EXPECT_EQ(not_found_text("store_gets"), "command store_gets not found");
  // The body is JSON text already and goes in as it stands, under "error" when the call failed and
  // "value" when it succeeded.
  EXPECT_EQ(answer_text(3, false, R"("x")"), R"({"id":3,"ok":false,"error":"x"})");
  // Members of an answer keep the order the body wrote them in.
  EXPECT_EQ(answer_text(4, true, R"({"version":"1","date":null})"),
            R"({"id":4,"ok":true,"value":{"version":"1","date":null}})");
}

TEST(Bridge, AnUnreadableCallIsAnsweredByTheNumberItBegins) {
  struct Case {
    std::string text;
    nlohmann::json id;
  };
  // The number counts only if the text begins with {"id": and plain digits, followed by a comma or
  // closing brace. So 0 passes, while 07, 7.5, -7 and a cut-off 7 don't. The largest number taken
  // is 2^53 - 1; one more gives null.
  for (const Case& c : {
           Case{R"({"id":7,"cmd":"store_get","args":{"part":"\ud800","key":"k"}})", 7},
           Case{nested(R"({"id":12,"cmd":"store_set","args":)", 200000, "}"), 12},
           Case{R"({"id":9007199254740991,"cmd":"x"})", 9007199254740991ULL},
           Case{R"({"id":0})", 0},
           // Not the page API's own writing: no number to answer by.
           Case{R"({"cmd":"store_get","id":7})", nullptr},
           Case{R"({"id":"7","cmd":"x"})", nullptr},
           Case{R"({"id":-7,"cmd":"x"})", nullptr},
           Case{R"({"id":7.5,"cmd":"x"})", nullptr},
           Case{R"({"id":07,"cmd":"x"})", nullptr},
           Case{R"({"id":9007199254740992,"cmd":"x"})", nullptr},
           Case{R"({"id":12345678901234567,"cmd":"x"})", nullptr},
           Case{R"({"id":7)", nullptr},
           Case{R"( {"id":7,"cmd":"x"})", nullptr},
           Case{"", nullptr},
       }) {
    // Cut short because one of the texts holds 400,000 brackets.
    SCOPED_TRACE(c.text.substr(0, 60));
    EXPECT_EQ(leading_call_id(c.text), c.id);
    // Without a number the reply is still valid JSON, with a null id.
    const auto answer = nlohmann::json::parse(unreadable_answer(c.text));
    EXPECT_EQ(answer, (nlohmann::json{
                          {"id", c.id}, {"ok", false}, {"error", "the call could not be read"}}));
  }
}

}  // namespace
}  // namespace quillon::shell
