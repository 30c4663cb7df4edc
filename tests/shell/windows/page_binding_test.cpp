// The web view's own logic: pages served, navigations decided, messages
// taken and answered, scripts and settings, all against the SDK's interfaces
// as the test double implements them.
#include "shell/webview2/page_binding.hpp"

#include <gtest/gtest.h>

#include <deque>

#include "app/setup.hpp"
#include "context/app_context.hpp"
#include "context/assets.hpp"
#include "context/grants.hpp"
#include "context/serving.hpp"
#include "platform/opener.hpp"
#include "platform/windows/utf16.hpp"
#include "webview2_double.hpp"

namespace quillon::shell::webview2 {
namespace {

using testing::webview2::Environment;
using testing::webview2::make;
using testing::webview2::WebView;
using Outcome = WebView::Outcome;

constexpr const wchar_t* launcher = L"http://quillon.localhost/index.html";
constexpr const char* hosted_text = "http://localhost:3000";

std::wstring wide(std::string_view text) { return *platform::windows::to_utf16(text); }
std::string narrow(std::wstring_view text) { return *platform::windows::to_utf8(text); }

class RecordingOpener final : public platform::UrlOpener {
 public:
  std::expected<void, std::string> open(std::string_view url) override {
    opened.emplace_back(url);
    return {};
  }
  std::vector<std::string> opened;
};

// One window "main" as set-up makes it, its web view the double's.
struct Page {
  context::AppContext context = *context::build_app_context(context::compiled_asset_table());
  std::shared_ptr<AppHandle> app = std::make_shared<AppHandle>();
  std::shared_ptr<RecordingOpener> opener = std::make_shared<RecordingOpener>();
  std::vector<std::string> ran;  // commands that reached the handler
  std::vector<std::wstring> notices;
  std::vector<std::pair<std::wstring, int>> restarts;  // views built again
  std::shared_ptr<Bridge> bridge;
  std::deque<std::function<void()>> ui;  // the hop to the UI thread, run by the test
  ComPtr<Environment> environment = make<Environment>();
  ComPtr<WebView> view = make<WebView>();
  std::shared_ptr<PageBinding> binding;
  std::optional<HRESULT> ready;

  explicit Page(HRESULT scripts = S_OK, bool developer = false, int version = 22) {
    view->version = version;
    app->manage<platform::UrlOpener>(opener);
    bridge = std::make_shared<Bridge>(
        app, context.authority,
        [this](CommandCall call) {
          ran.push_back(call.name);
          call.responder.resolve(nlohmann::json{{"ran", call.name}});
          call.responder.resolve("a second answer");  // dropped
          return true;
        },
        std::vector<Plugin>{});
    const auto hosted = *base::Url::parse(hosted_text);
    EXPECT_TRUE(bridge->add_capability(context::hosted_app_capability(hosted)));
    auto spec = app::main_window(app, hosted, app::injected_script(hosted));
    view->script_result = scripts;
    PageHost host{&context,
                  bridge,
                  [this](std::function<void()> task) { ui.push_back(std::move(task)); },
                  developer,
                  [this](std::wstring_view notice) { notices.emplace_back(notice); },
                  [this](std::wstring address, int recoveries) {
                    restarts.emplace_back(std::move(address), recoveries);
                  }};
    binding = PageBinding::attach(environment, view, host, spec,
                                  [this](HRESULT result) { ready = result; });
  }

  void run_ui() {
    while (!ui.empty()) {
      auto task = std::move(ui.front());
      ui.pop_front();
      task();
    }
  }

  // A call posted by the top document at `from`, the window showing `committed`.
  void call(const std::wstring& from, const std::string& command,
            const std::wstring& committed = L"") {
    view->source = committed.empty() ? from : committed;
    nlohmann::json message = {{"id", 5}, {"cmd", command}, {"args", nlohmann::json::object()}};
    view->post(from, wide(message.dump()));
    run_ui();
  }
};

TEST(PageBinding, ServesLocalPagesWithTheirPolicyAndNothingElseOfTheLocalHost) {
  Page page;
  ASSERT_EQ(page.ready, S_OK);
  const auto launcher_body = page.context.assets.get("/index.html");
  ASSERT_TRUE(launcher_body);
  struct Case {
    const wchar_t* uri;
    Outcome outcome;
    int status;
    const char* served;  // the table's page, or "" for none
    bool policy;
  };
  for (const Case& c : {
           Case{L"http://quillon.localhost/", Outcome::served, 200, "/index.html", true},
           Case{L"http://quillon.localhost/index.html?from=till#top", Outcome::served, 200,
                "/index.html", true},
           Case{L"http://quillon.localhost/start.js", Outcome::served, 200, "/start.js", false},
           // What the table lacks is answered with the launcher page.
           Case{L"http://quillon.localhost/pos/sales/123", Outcome::served, 200, "/index.html",
                true},
           Case{L"http://quillon.localhost/manifest.webmanifest", Outcome::served, 200,
                "/index.html", true},
           // Another port or scheme of the host is not the pages' origin, and
           // is not asked of the network either.
           Case{L"http://quillon.localhost:8080/", Outcome::served, 404, "", false},
           Case{L"https://quillon.localhost/index.html", Outcome::served, 404, "", false},
           Case{L"http://user@quillon.localhost/", Outcome::served, 404, "", false},
           // Other hosts are none of the shell's business.
           Case{L"http://quillon.localhost.example/", Outcome::left, 0, "", false},
           Case{L"http://localhost:3000/pos", Outcome::left, 0, "", false},
           Case{L"http://localhost:3000/?next=quillon.localhost", Outcome::left, 0, "", false},
       }) {
    SCOPED_TRACE(narrow(c.uri));
    auto load = page.view->request(c.uri, COREWEBVIEW2_WEB_RESOURCE_CONTEXT_SCRIPT);
    ASSERT_EQ(load.outcome, c.outcome);
    if (c.outcome != Outcome::served) continue;
    EXPECT_EQ(load.response->status, c.status);
    if (*c.served) {
      EXPECT_EQ(load.response->body, *page.context.assets.get(c.served));
      EXPECT_EQ(load.response->header(L"Content-Type"),
                wide(context::content_type_for(c.served, load.response->body)));
    } else {
      EXPECT_TRUE(load.response->body.empty());
    }
    const auto policy = load.response->header(L"Content-Security-Policy");
    ASSERT_EQ(policy.has_value(), c.policy);
    if (c.policy) {
      EXPECT_TRUE(policy->starts_with(L"default-src 'self'"));
      EXPECT_NE(policy->find(L"style-src 'self' 'unsafe-inline'"), std::wstring::npos);
    }
  }
  EXPECT_EQ(page.view->network.size(), 3u);
}

TEST(PageBinding, ANavigationThePolicyRefusesNeverReachesARequest) {
  Page page;
  page.view->network.clear();
  struct Case {
    const wchar_t* uri;
    bool allowed;
    bool handed_out;  // to the system's default handler
  };
  for (const Case& c : {
           Case{launcher, true, false},
           Case{L"http://localhost:3000/pos", true, false},
           Case{L"about:blank", true, false},
           Case{L"https://evil.example/login", false, true},
           Case{L"http://localhost:3001/", false, true},
           Case{L"mailto:till@example.com", false, true},
           Case{L"ftp://files.example/", false, false},
           Case{L"data:text/html,<p>hi</p>", false, false},
           Case{L"about:blank#x", false, false},
       }) {
    SCOPED_TRACE(narrow(c.uri));
    page.opener->opened.clear();
    page.view->network.clear();
    auto load = page.view->navigate(c.uri);
    EXPECT_EQ(load.outcome != Outcome::refused, c.allowed);
    EXPECT_TRUE(c.allowed || page.view->network.empty());
    EXPECT_EQ(page.opener->opened.size(), c.handed_out ? 1u : 0u);

    // A sub-frame gets the same verdict, and hands nothing to the system.
    page.opener->opened.clear();
    page.view->network.clear();
    auto frame = page.view->navigate_frame(c.uri);
    EXPECT_EQ(frame.outcome != Outcome::refused, c.allowed);
    EXPECT_TRUE(c.allowed || page.view->network.empty());
    EXPECT_TRUE(page.opener->opened.empty());

    // No second window opens, whatever the address; the system may get it.
    page.opener->opened.clear();
    EXPECT_FALSE(page.view->open_window(c.uri));
    EXPECT_EQ(page.opener->opened.size(), c.handed_out ? 1u : 0u);
  }
  EXPECT_EQ(page.view->navigate_frame(L"about:srcdoc").outcome, Outcome::left);
}

TEST(PageBinding, OnlyTheTopDocumentOfAGrantedOriginReachesACommand) {
  struct Case {
    const wchar_t* from;
    const char* command;
    bool runs;
  };
  for (const Case& c : {
           Case{launcher, "hosted_url", true},
           Case{L"http://quillon.localhost/pos", "store_get", true},
           Case{L"http://localhost:3000/pos", "store_get", true},
           Case{L"http://localhost:3000/pos", "hosted_url", false},
           Case{L"https://evil.example/", "store_get", false},
           // Impostors of the local origin.
           Case{L"http://quillon.localhost:8080/", "hosted_url", false},
           Case{L"https://quillon.localhost/", "hosted_url", false},
           Case{L"http://quillon.localhost.evil.example/", "hosted_url", false},
           Case{L"http://user@quillon.localhost/", "hosted_url", false},
       }) {
    SCOPED_TRACE(narrow(c.from) + " " + c.command);
    Page page;
    page.call(c.from, c.command);
    EXPECT_EQ(page.ran.size(), c.runs ? 1u : 0u);
    ASSERT_EQ(page.view->posted.size(), 1u);  // refused calls are answered too
    const auto answer = nlohmann::json::parse(narrow(page.view->posted.front()));
    EXPECT_EQ(answer["id"], 5);
    EXPECT_EQ(answer["ok"], c.runs);
    if (c.runs) {
      EXPECT_EQ(answer["value"]["ran"], c.command);
    } else {
      EXPECT_EQ(answer["error"], not_allowed_text(c.command));
    }
  }

  // A local address the window no longer shows holds nothing.
  Page page;
  page.call(launcher, "hosted_url", L"https://evil.example/");
  EXPECT_TRUE(page.ran.empty());

  // A frame's message reaches only the frame's own channel, which the shell never opens.
  Page framed;
  framed.view->source = launcher;
  framed.view->post_from_frame(launcher, LR"({"id":1,"cmd":"hosted_url","args":{}})");
  framed.run_ui();
  EXPECT_TRUE(framed.ran.empty());
  EXPECT_TRUE(framed.view->posted.empty());
  EXPECT_EQ(framed.view->frame_created.size(), 0u);

  // Something that is not a string is not the relay's: it gets nothing.
  Page odd;
  odd.view->source = launcher;
  odd.view->post(launcher, std::nullopt);
  odd.run_ui();
  EXPECT_TRUE(odd.ran.empty());
  EXPECT_TRUE(odd.view->posted.empty());
}

TEST(PageBinding, ACallTheShellCannotReadIsRefusedByItsNumber) {
  std::wstring deep =
      L"{\"id\":4,\"cmd\":\"store_set\",\"args\":{\"part\":\"local\",\"key\":\"k\",\"value\":";
  deep.append(200000, L'[');
  deep.append(200000, L']');
  deep += L"}}";
  struct Case {
    const wchar_t* from;
    std::wstring text;
    nlohmann::json id;
  };
  for (const Case& c : {
           // A lone surrogate as the page posted it, which is no UTF-8.
           Case{launcher,
                std::wstring(L"{\"id\":2,\"cmd\":\"store_get\",\"args\":{\"part\":\"") +
                    wchar_t(0xD800) + L"\",\"key\":\"k\"}}",
                2},
           // The same surrogate escaped, as JSON.stringify writes it.
           Case{launcher, LR"({"id":3,"cmd":"store_get","args":{"part":"\ud800","key":"k"}})", 3},
           Case{launcher, deep, 4},
           Case{L"http://localhost:3000/pos", deep, 4},
           Case{launcher, LR"({"id":6,"cmd":5})", 6},
           Case{launcher, L"not a call", nullptr},
       }) {
    SCOPED_TRACE("call " + c.id.dump() + " from " + narrow(c.from));
    Page page;
    page.view->source = c.from;
    page.view->post(c.from, c.text);
    page.run_ui();
    EXPECT_TRUE(page.ran.empty());
    ASSERT_EQ(page.view->posted.size(), 1u);
    EXPECT_EQ(
        nlohmann::json::parse(narrow(page.view->posted.front())),
        (nlohmann::json{{"id", c.id}, {"ok", false}, {"error", "the call could not be read"}}));
  }
}

TEST(PageBinding, AGrantedCallIsAnsweredOnceAndNotAfterTheWindowHasGone) {
  Page page;
  page.call(launcher, "hosted_url");
  EXPECT_EQ(page.ran, std::vector<std::string>{"hosted_url"});
  EXPECT_EQ(page.view->posted.size(), 1u);

  // The answer's hop is on its way when the window loads another document,
  // whose own calls may bear the same number.
  page.view->source = launcher;
  page.view->post(launcher, LR"({"id":1,"cmd":"hosted_url","args":{}})");
  ASSERT_EQ(page.ui.size(), 1u);
  page.view->navigate(L"http://localhost:3000/pos");
  page.run_ui();
  EXPECT_EQ(page.view->posted.size(), 1u);

  // The answer's hop is on its way when the window goes.
  page.view->source = launcher;
  page.view->post(launcher, LR"({"id":6,"cmd":"hosted_url","args":{}})");
  ASSERT_EQ(page.ui.size(), 1u);
  page.binding->detach();
  page.run_ui();
  EXPECT_EQ(page.view->posted.size(), 1u);
  // Unhooked: the view's later events find nobody.
  EXPECT_EQ(page.view->web_message_received.size(), 0u);
  EXPECT_EQ(page.view->navigation_starting.size(), 0u);
  EXPECT_EQ(page.view->web_resource_requested.size(), 0u);
}

TEST(PageBinding, AFailedPageProcessShowsThePageAgainThenTheLauncherWithANotice) {
  constexpr const wchar_t* till = L"http://localhost:3000/pos";
  Page page;
  ASSERT_EQ(page.binding->open("index.html"), S_OK);
  page.view->navigate(till);
  page.view->loads_complete = false;
  page.view->network.clear();

  // Another process's end, or a page that hangs, leaves the page as it is.
  for (auto kind : {COREWEBVIEW2_PROCESS_FAILED_KIND_FRAME_RENDER_PROCESS_EXITED,
                    COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_UNRESPONSIVE,
                    COREWEBVIEW2_PROCESS_FAILED_KIND_GPU_PROCESS_EXITED,
                    COREWEBVIEW2_PROCESS_FAILED_KIND_UTILITY_PROCESS_EXITED}) {
    page.view->fail_process(kind);
    page.run_ui();
  }
  EXPECT_TRUE(page.view->network.empty());
  EXPECT_TRUE(page.notices.empty());

  const auto fail = [&page] {
    page.view->network.clear();
    page.view->fail_process(COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED);
    page.run_ui();
  };
  // The page the user was on, again.
  fail();
  EXPECT_EQ(page.view->network, std::vector<std::wstring>{till});
  EXPECT_EQ(page.view->source, till);
  EXPECT_EQ(page.notices, std::vector<std::wstring>{std::wstring(page_failed_notice)});
  // It takes the new process down before it has loaded: the launcher.
  fail();
  EXPECT_TRUE(page.view->network.empty());
  EXPECT_EQ(page.view->source, launcher);
  EXPECT_EQ(page.notices.size(), 2u);
  // And the launcher too: nothing more to try.
  fail();
  EXPECT_EQ(page.view->source, launcher);
  EXPECT_EQ(page.notices.size(), 2u);

  // Once a page has loaded, a later failure shows that page again.
  page.view->navigate(till);
  page.view->complete_load(TRUE);
  fail();
  EXPECT_EQ(page.view->network, std::vector<std::wstring>{till});
  EXPECT_EQ(page.notices.size(), 3u);
  // A load that failed counts for nothing.
  page.view->complete_load(FALSE);
  fail();
  EXPECT_EQ(page.view->source, launcher);

  // Unhooked with the window.
  page.binding->detach();
  EXPECT_EQ(page.view->process_failed.size(), 0u);
  EXPECT_EQ(page.view->navigation_completed.size(), 0u);
}

TEST(PageBinding, AnExitedBrowserProcessHasTheViewBuiltAgainOnThePage) {
  constexpr const wchar_t* till = L"http://localhost:3000/pos";
  Page page;
  ASSERT_EQ(page.binding->open("index.html"), S_OK);
  page.view->navigate(till);
  page.view->loads_complete = false;
  page.view->network.clear();
  const auto exit = [&page] {
    page.view->fail_process(COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED);
    page.run_ui();
  };
  // The dead view is asked for nothing; a new one is to open the page the user was on.
  exit();
  EXPECT_TRUE(page.view->network.empty());
  using Restarts = std::vector<std::pair<std::wstring, int>>;
  EXPECT_EQ(page.restarts, (Restarts{{till, 1}}));
  EXPECT_EQ(page.notices, std::vector<std::wstring>{std::wstring(page_failed_notice)});

  // The view built again carries the count: a page that takes it down again
  // before it has loaded gives way to the launcher, and then to nothing.
  Page again;
  again.view->loads_complete = false;
  ASSERT_EQ(again.binding->reopen("index.html", till, 1), S_OK);
  EXPECT_EQ(again.view->source, till);
  again.view->fail_process(COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED);
  again.run_ui();
  EXPECT_EQ(again.restarts, (Restarts{{launcher, 2}}));
  Page last;
  last.view->loads_complete = false;
  ASSERT_EQ(last.binding->reopen("index.html", launcher, 2), S_OK);
  last.view->fail_process(COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED);
  last.run_ui();
  EXPECT_TRUE(last.restarts.empty());
  EXPECT_TRUE(last.notices.empty());
}

TEST(PageBinding, WorkersRequestsOfTheLocalHostAreServedWhereTheRuntimeCan) {
  const std::wstring filter = L"*quillon.localhost*";
  struct Case {
    int version;
    COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS sources;
    Outcome worker;  // a service worker's fetch of a local page
  };
  for (const Case& c : {
           Case{22, COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS_ALL, Outcome::served},
           // An older runtime has only the filter that documents meet.
           Case{21, COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS_DOCUMENT, Outcome::left},
       }) {
    SCOPED_TRACE(c.version);
    Page page(S_OK, false, c.version);
    ASSERT_EQ(page.ready, S_OK);
    using Filter = WebView::Filter;
    const std::vector<Filter> filters = {
        {filter, COREWEBVIEW2_WEB_RESOURCE_CONTEXT_ALL, c.sources}};
    EXPECT_EQ(page.view->filters, filters);
    EXPECT_EQ(page.view
                  ->request(L"http://quillon.localhost/index.html",
                            COREWEBVIEW2_WEB_RESOURCE_CONTEXT_DOCUMENT)
                  .outcome,
              Outcome::served);
    for (auto source : {COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS_SERVICE_WORKER,
                        COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS_SHARED_WORKER}) {
      auto load = page.view->request(L"http://quillon.localhost/start.js",
                                     COREWEBVIEW2_WEB_RESOURCE_CONTEXT_FETCH, source);
      ASSERT_EQ(load.outcome, c.worker);
      if (c.worker == Outcome::served) {
        EXPECT_EQ(load.response->body, *page.context.assets.get("/start.js"));
      }
    }
  }
}

TEST(PageBinding, ADownloadStartsNowhereAndAsksNobody) {
  Page page;
  bool asks = true;
  EXPECT_FALSE(page.view->download(&asks));
  EXPECT_FALSE(asks);
  page.binding->detach();
  EXPECT_EQ(page.view->download_starting.size(), 0u);

  // A runtime without the event: the web view is set up all the same.
  Page older(S_OK, false, 3);
  EXPECT_EQ(older.ready, S_OK);
  EXPECT_EQ(older.view->download_starting.size(), 0u);
}

TEST(PageBinding, ScriptsAreAddedForTheTopDocumentBeforeTheFirstPage) {
  Page page;
  ASSERT_EQ(page.ready, S_OK);
  ASSERT_EQ(page.view->scripts.size(), 3u);
  for (const auto& script : page.view->scripts)
    EXPECT_TRUE(script.starts_with(L"if (window.top === window) {\n")) << narrow(script);
  EXPECT_NE(page.view->scripts[0].find(L"isQuillonDesktop"), std::wstring::npos);
  EXPECT_NE(page.view->scripts[1].find(L"chrome.webview"), std::wstring::npos);
  EXPECT_NE(page.view->scripts[2].find(L"\"http://localhost:3000/\""), std::wstring::npos);
  EXPECT_NE(page.view->scripts[2].find(L"Open Full App"), std::wstring::npos);

  EXPECT_EQ(page.binding->open("index.html"), S_OK);
  EXPECT_EQ(page.view->source, launcher);

  Page refused(E_ACCESSDENIED);
  EXPECT_EQ(refused.ready, E_ACCESSDENIED);
}

TEST(PageBinding, EveryPermissionIsRefusedWithoutAPrompt) {
  Page page;
  for (const wchar_t* from : {launcher, L"http://localhost:3000/pos", L"https://evil.example/"}) {
    for (auto kind :
         {COREWEBVIEW2_PERMISSION_KIND_MICROPHONE, COREWEBVIEW2_PERMISSION_KIND_CAMERA,
          COREWEBVIEW2_PERMISSION_KIND_GEOLOCATION, COREWEBVIEW2_PERMISSION_KIND_NOTIFICATIONS,
          COREWEBVIEW2_PERMISSION_KIND_CLIPBOARD_READ}) {
      SCOPED_TRACE(narrow(from) + " " + std::to_string(kind));
      EXPECT_EQ(page.view->ask_permission(from, kind), COREWEBVIEW2_PERMISSION_STATE_DENY);
    }
  }
  page.binding->detach();
  EXPECT_EQ(page.view->permission_requested.size(), 0u);
}

TEST(PageBinding, SettingsFitATill) {
  for (bool developer : {false, true}) {
    Page page(S_OK, developer);
    auto& values = page.view->settings->values;
    EXPECT_EQ(values["IsWebMessageEnabled"], TRUE);
    EXPECT_EQ(values["IsStatusBarEnabled"], FALSE);
    EXPECT_EQ(values["AreBrowserAcceleratorKeysEnabled"], FALSE);
    EXPECT_EQ(values["AreDefaultContextMenusEnabled"], developer ? TRUE : FALSE);
    EXPECT_EQ(values["AreDevToolsEnabled"], developer ? TRUE : FALSE);
  }
}

}  // namespace
}  // namespace quillon::shell::webview2
