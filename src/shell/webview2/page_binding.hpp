#pragma once
// One window's web view, on the SDK's own interfaces: its settings, the local
// pages served from the asset table, the page scripts of the top document,
// the command bridge over web messages, and the navigation policy, decided
// before any request leaves. Everything runs on the UI thread.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "context/app_context.hpp"
#include "shell/bridge.hpp"
#include "shell/webview2/sdk.hpp"
#include "shell/window.hpp"

namespace quillon::shell::webview2 {

struct PageHost {
  const context::AppContext* context = nullptr;
  std::shared_ptr<Bridge> bridge;
  // Runs a task on the UI thread, from any thread.
  std::function<void(std::function<void()>)> post_to_ui;
  // The default context menu and the developer tools (never in Release).
  bool developer_features = false;
  // Shows the user a notice and returns once it is dismissed; run from the UI queue.
  std::function<void(std::wstring_view)> notice;
  // The web view's browser process has gone, and the view with it: build the
  // view again and open `address`, its reloads since a page last loaded
  // counted as `recoveries`. Run from the UI queue.
  std::function<void(std::wstring address, int recoveries)> restart;
};

// What the user is told when the page's process has failed and the page is
// opened again.
inline constexpr std::wstring_view page_failed_notice =
    L"The till page stopped working. Quillon has opened it again.";

class PageBinding {
 public:
  // Sets `view` up for the window `spec` describes (the hooks move in) and
  // calls `ready` once, when its scripts are in place (S_OK) or could not be
  // added; perhaps before attach returns.
  static std::shared_ptr<PageBinding> attach(ComPtr<ICoreWebView2Environment> environment,
                                             ComPtr<ICoreWebView2> view, PageHost host,
                                             WindowSpec& spec, std::function<void(HRESULT)> ready);
  PageBinding(const PageBinding&) = delete;
  PageBinding& operator=(const PageBinding&) = delete;
  ~PageBinding();

  // The window's first page, once ready.
  HRESULT open(std::string_view page);
  // A page again on a view built anew after its browser process went, once
  // ready: `first_page` the window's first page, `recoveries` the reloads so far.
  HRESULT reopen(std::string_view first_page, const std::wstring& address, int recoveries);
  // Unhooks the view: no event reaches this binding and no answer the view.
  void detach();

 private:
  PageBinding() = default;
  HRESULT apply_settings();
  HRESULT serve(ICoreWebView2WebResourceRequestedEventArgs* args);
  HRESULT take_message(ICoreWebView2WebMessageReceivedEventArgs* args);
  HRESULT decide(ICoreWebView2NavigationStartingEventArgs* args, bool top_level);
  HRESULT refuse_new_window(ICoreWebView2NewWindowRequestedEventArgs* args);
  HRESULT add_local_filter();
  HRESULT refuse_downloads();
  HRESULT recover(ICoreWebView2ProcessFailedEventArgs* args);
  void answer(std::uint64_t document, const std::string& text);

  std::weak_ptr<PageBinding> self_;
  ComPtr<ICoreWebView2Environment> environment_;
  ComPtr<ICoreWebView2> view_;
  PageHost host_;
  std::string label_;
  NavigationHook hook_;
  // Counts the top-level documents the view has loaded: an answer goes only
  // to the document whose call it answers, never to one that came after it.
  std::uint64_t document_ = 0;
  // The window's first page, and the reloads since the last page that loaded
  // after its process failed.
  std::wstring first_page_;
  int recoveries_ = 0;
  std::vector<std::function<void()>> unhook_;
};

// The script as the top document alone runs it: the web view runs
// document-created scripts in every frame.
std::string top_document_only(std::string_view script);

// Between the page API's DOM events and the web view's message channel of
// the top document.
extern const std::string_view relay_script;

}  // namespace quillon::shell::webview2
