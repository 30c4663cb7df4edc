// The shell's windows: created on the double's environment and controller,
// or refused with the runtime notice when the loader finds no runtime.
#include "shell/webview2/window_host.hpp"

#include <gtest/gtest.h>

#include "app/setup.hpp"
#include "context/app_context.hpp"
#include "context/assets.hpp"
#include "shell/webview2/environment.hpp"
#include "webview2_double.hpp"

namespace quillon::shell::webview2 {
namespace {

using testing::webview2::Environment;
using testing::webview2::later;
using testing::webview2::make;

// Fixture that builds a WindowHost on the doubles and records what it asks for. The factory and
// notice lambdas capture `this`, and the page host keeps the address of `context`, so a Host has
// to stay where it was built. `host` is declared last so that it is destroyed first, while the
// vectors and the environment it reaches still exist.
struct Host {
  context::AppContext context = *context::build_app_context(context::compiled_asset_table());
  std::shared_ptr<AppHandle> app = std::make_shared<AppHandle>();
  std::vector<std::wstring> notices;
  std::vector<std::wstring> folders;
  ComPtr<Environment> environment = make<Environment>();
  std::unique_ptr<WindowHost> host;

  explicit Host(EnvironmentFactory factory = nullptr) {
    // Only a test that passes no factory gets this one, so `folders` stays empty when a test
    // brings its own.
    if (!factory)
      factory = [this](const std::wstring& folder,
                       ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* done) {
        folders.push_back(folder);
        // The ComPtr holds its own reference to the handler, which has to outlive this call
        // because it is invoked from the deferred lambda.
        ComPtr<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler> handler(done);
        later([handler, environment = environment] { handler->Invoke(S_OK, environment.Get()); });
        return S_OK;
      };
    auto bridge = std::make_shared<Bridge>(app, context.authority, nullptr, std::vector<Plugin>{});
    host = std::make_unique<WindowHost>(WindowHost::Parts{
        std::move(factory), [this](std::wstring_view notice) { notices.emplace_back(notice); },
        std::filesystem::path(L"C:\\Users\\till\\AppData\\Local\\com.quillon.desktop"),
        PageHost{&context, bridge, nullptr, false, nullptr, nullptr}});
  }

  WindowSpec main_window() {
    const auto hosted = *base::Url::parse("http://localhost:3000");
    return app::main_window(app, hosted, app::injected_script(hosted));
  }
};

// Turns logical pixels into device pixels at the screen's DPI, so the size checks hold on any
// display scale: at 144 DPI, 1280 becomes 1280 * 144 / 96 = 1920, and at 96 DPI it stays 1280.
int scaled(int logical) {
  HDC screen = GetDC(nullptr);
  const int dpi = GetDeviceCaps(screen, LOGPIXELSX);
  ReleaseDC(nullptr, screen);
  return MulDiv(logical, dpi, 96);
}

TEST(WindowHost, NoRuntimeShowsTheNoticeAndTheWindowIsNotMade) {
  const HRESULT missing = HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
  // The loader says so at once, or through its completion.
  for (bool at_once : {true, false}) {
    // The first pass fails in the factory's own return value. The second returns S_OK and delivers
    // the same HRESULT with a null environment through the handler, so build_window has to treat
    // both routes alike.
    Host host([at_once, missing](const std::wstring&,
                                 ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* done) {
      if (at_once) return missing;
      ComPtr<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler> handler(done);
      later([handler, missing] { handler->Invoke(missing, nullptr); });
      return S_OK;
    });
    auto built = host.host->build_window(host.main_window());
    ASSERT_FALSE(built);
    EXPECT_EQ(built.error().message, missing_runtime_failure);
    ASSERT_EQ(host.notices.size(), 1u);
    EXPECT_TRUE(host.notices.front().starts_with(L"Could not find the WebView2 Runtime."));
    // A refused window must not stay registered with the host.
    EXPECT_TRUE(host.host->empty());
  }

  // Any other failure shows no notice.
  Host broken([](const std::wstring&, ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler*) {
    return E_ACCESSDENIED;
  });
  auto built = broken.host->build_window(broken.main_window());
  ASSERT_FALSE(built);
  // 0x80070005 is E_ACCESSDENIED; the message carries the code because no notice explains the
  // failure to the user.
  EXPECT_NE(built.error().message.find("0x80070005"), std::string::npos);
  EXPECT_TRUE(broken.notices.empty());
}

TEST(WindowHost, TheMainWindowOpensTheLauncherAtItsSizes) {
  Host host;
  ASSERT_TRUE(host.host->build_window(host.main_window()));
  // Comparing the whole vector also proves that the factory ran exactly once for this window.
  ASSERT_EQ(host.folders,
            std::vector<std::wstring>{L"C:\\Users\\till\\AppData\\Local\\com.quillon.desktop"});
  ASSERT_EQ(host.environment->controllers.size(), 1u);
  // The environment double keeps a reference to the controller, so its fields can still be read
  // after the window is destroyed below.
  auto& controller = *host.environment->controllers.front().Get();
  HWND window = controller.parent;
  ASSERT_TRUE(IsWindow(window));

  wchar_t title[64] = {};
  GetWindowTextW(window, title, 64);
  EXPECT_STREQ(title, L"Quillon");
  RECT client;
  GetClientRect(window, &client);
  // The specified size is that of the client area, without frame and caption. A client rectangle
  // starts at 0,0, so the controller's right and bottom edges can be compared with it directly.
  EXPECT_EQ(client.right - client.left, scaled(1280));
  EXPECT_EQ(client.bottom - client.top, scaled(800));
  EXPECT_EQ(controller.bounds.right, client.right);
  EXPECT_EQ(controller.bounds.bottom, client.bottom);
  EXPECT_TRUE(controller.visible);
  MINMAXINFO limits{};
  SendMessageW(window, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&limits));
  // Windows takes the minimum track size for the whole window, while the limit of 1024 by 640 is
  // meant for the client area. The frame is therefore added first; AdjustWindowRectEx moves left
  // and top below zero, hence the subtractions.
  RECT min_client{0, 0, scaled(1024), scaled(640)};
  AdjustWindowRectEx(&min_client, WS_OVERLAPPEDWINDOW, FALSE, 0);
  EXPECT_EQ(limits.ptMinTrackSize.x, min_client.right - min_client.left);
  EXPECT_EQ(limits.ptMinTrackSize.y, min_client.bottom - min_client.top);
  EXPECT_EQ(controller.view->source, L"http://quillon.localhost/index.html");

  // The first window is still open, so a second build from the same spec is refused.
  auto again = host.host->build_window(host.main_window());
  ASSERT_FALSE(again);

  // Its close button ends the window, its web view with it.
  host.host->close_window("main");
  EXPECT_FALSE(IsWindow(window));
  EXPECT_TRUE(controller.closed);
  EXPECT_TRUE(host.host->empty());
  MSG quit;
  // Closing the last window posts WM_QUIT. PM_REMOVE also takes it off this thread's queue, where
  // it would otherwise end the message loop of a later test.
  EXPECT_TRUE(PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
}

// Runs the message loop until `done` holds, for at most the deadline.
template <class Done>
bool pump_until(Done done) {
  // The condition is tested before each wait, so one that already holds returns at once. Each wait
  // lasts at most the time left of the ten seconds, and the queue is then emptied before the
  // condition is tested again. A WM_QUIT found there is removed like any other message and does
  // not stop the loop.
  const ULONGLONG deadline = GetTickCount64() + 10000;
  while (!done()) {
    const ULONGLONG now = GetTickCount64();
    if (now >= deadline) return false;
    MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(deadline - now), QS_ALLINPUT);
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
  }
  return true;
}

TEST(WindowHost, AWindowClosedWhileItsWebViewStartsEndsWithIt) {
  Host host;
  // The user closes the window before its web view is there; the web view
  // comes after.
  HWND window = nullptr;
  // The hook runs when the controller is requested and defers the close, so WM_CLOSE arrives while
  // build_window is still waiting for its web view.
  host.environment->on_create = [&window](HWND parent) {
    window = parent;
    later([parent] { SendMessageW(parent, WM_CLOSE, 0, 0); });
  };
  auto built = host.host->build_window(host.main_window());
  ASSERT_FALSE(built);
  EXPECT_EQ(built.error().message, "the program was closed while the web view started");
  EXPECT_FALSE(IsWindow(window));
  EXPECT_TRUE(host.host->empty());
  ASSERT_EQ(host.environment->controllers.size(), 1u);
  auto& controller = *host.environment->controllers.front().Get();
  // The controller can arrive after build_window has given up, so messages are pumped until the
  // host has closed it. It must never have been shown.
  ASSERT_TRUE(pump_until([&controller] { return controller.closed; }));
  EXPECT_FALSE(controller.visible);

  // The next window is made as ever.
  host.environment->on_create = nullptr;
  ASSERT_TRUE(host.host->build_window(host.main_window()));
  EXPECT_TRUE(host.host->has_window("main"));
}

TEST(WindowHost, AnExitedBrowserProcessHasTheWindowBuiltAgainOnThePageItShowed) {
  Host host;
  ASSERT_TRUE(host.host->build_window(host.main_window()));
  ASSERT_EQ(host.environment->controllers.size(), 1u);
  // This copies the ComPtr instead of referring to the element, since adding the second controller
  // may reallocate the vector.
  auto first = host.environment->controllers.front();
  HWND window = first->parent;
  constexpr const wchar_t* till = L"http://localhost:3000/pos";
  // Moving off the launcher first lets the source check below tell a restored page from a freshly
  // opened start page.
  first->view->navigate(till);

  first->view->fail_process(COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED);
  // Both conditions are awaited because the new controller and the notice need not come in the
  // same message.
  ASSERT_TRUE(pump_until(
      [&host] { return host.environment->controllers.size() == 2 && !host.notices.empty(); }));
  // A new environment and a new view in the same window, on the same page.
  EXPECT_EQ(host.folders.size(), 2u);
  EXPECT_TRUE(first->closed);
  auto second = host.environment->controllers.back();
  EXPECT_EQ(second->parent, window);
  EXPECT_TRUE(second->visible);
  EXPECT_EQ(second->view->source, till);
  // Scripts are registered per view, so the replacement has to receive its own three.
  EXPECT_EQ(second->view->scripts.size(), 3u);
  EXPECT_EQ(host.notices, std::vector<std::wstring>{std::wstring(page_failed_notice)});
  // The old view's events reach nobody; the new one's policy holds.
  EXPECT_EQ(first->view->navigation_starting.size(), 0u);
  EXPECT_EQ(second->view->navigate(L"https://evil.example/").outcome,
            testing::webview2::WebView::Outcome::refused);

  host.host->close_window("main");
  EXPECT_TRUE(second->closed);
  EXPECT_TRUE(host.host->empty());
  MSG quit;
  EXPECT_TRUE(PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
}

}  // namespace
}  // namespace quillon::shell::webview2
