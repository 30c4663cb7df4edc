#include "shell/webview2/page_binding.hpp"

#include <shlwapi.h>

#include "base/url.hpp"
#include "context/grants.hpp"
#include "context/serving.hpp"
#include "platform/windows/utf16.hpp"
#include "shell/page_scripts.hpp"
#include "shell/webview2/callback.hpp"

namespace quillon::shell::webview2 {

namespace {

using platform::windows::to_utf16;
using platform::windows::to_utf8;

// Every address of the local host name reaches serve(), whatever its scheme,
// port or user: only the local origin is answered with a page, the rest with
// 404, and nothing of that host goes to the network.
std::wstring local_filter() { return L"*" + to_utf16(context::local_host).value_or(L"") + L"*"; }

std::optional<base::Url> parse_wide(const wchar_t* text) {
  auto utf8 = to_utf8(text);
  if (!utf8) return std::nullopt;
  auto url = base::Url::parse(*utf8);
  if (!url) return std::nullopt;
  return std::move(*url);
}

// The call's first characters up to any past ASCII: its number is there even
// when the rest is not UTF-16 that converts.
std::string ascii_head(std::wstring_view text) {
  std::string head;
  for (wchar_t c : text.substr(0, 32)) {
    if (c >= 0x80) break;
    head += static_cast<char>(c);
  }
  return head;
}

const char* reason_for(int status) { return status == 200 ? "OK" : "Not Found"; }

}  // namespace

const std::string_view relay_script = R"js((() => {
  const webview = window.chrome && window.chrome.webview;
  if (!webview) return;
  const post = webview.postMessage.bind(webview);
  webview.addEventListener("message", (event) => {
    if (typeof event.data !== "string") return;
    document.dispatchEvent(new CustomEvent("quillon-answer", { detail: event.data }));
  });
  document.addEventListener("quillon-call", (event) => {
    if (typeof event.detail === "string") post(event.detail);
  });
})();
)js";

std::string top_document_only(std::string_view script) {
  std::string text = "if (window.top === window) {\n";
  text += script;
  text += "\n}\n";
  return text;
}

std::shared_ptr<PageBinding> PageBinding::attach(ComPtr<ICoreWebView2Environment> environment,
                                                 ComPtr<ICoreWebView2> view, PageHost host,
                                                 WindowSpec& spec,
                                                 std::function<void(HRESULT)> ready) {
  std::shared_ptr<PageBinding> binding(new PageBinding());
  binding->self_ = binding;
  binding->environment_ = std::move(environment);
  binding->view_ = std::move(view);
  binding->host_ = std::move(host);
  binding->label_ = spec.label;
  binding->hook_ = std::move(spec.on_navigation);
  auto* raw = binding.get();
  ICoreWebView2* view_ptr = raw->view_.Get();
  std::weak_ptr<PageBinding> weak = binding;

  auto fail = [&ready, &binding](HRESULT result) {
    ready(result);
    return binding;
  };
  if (HRESULT set = raw->apply_settings(); FAILED(set)) return fail(set);

  // Handlers hold the binding weakly: the view keeps them, the binding the view.
  EventRegistrationToken token{};
  HRESULT hooked = view_ptr->add_WebResourceRequested(
      callback<ICoreWebView2WebResourceRequestedEventHandler>(
          [weak](ICoreWebView2*, ICoreWebView2WebResourceRequestedEventArgs* args) {
            auto self = weak.lock();
            return self ? self->serve(args) : S_OK;
          })
          .Get(),
      &token);
  if (FAILED(hooked)) return fail(hooked);
  raw->unhook_.push_back([view_ptr, token] { view_ptr->remove_WebResourceRequested(token); });
  if (HRESULT filtered = raw->add_local_filter(); FAILED(filtered)) return fail(filtered);
  if (HRESULT refused = raw->refuse_downloads(); FAILED(refused)) return fail(refused);

  hooked = view_ptr->add_WebMessageReceived(
      callback<ICoreWebView2WebMessageReceivedEventHandler>(
          [weak](ICoreWebView2*, ICoreWebView2WebMessageReceivedEventArgs* args) {
            auto self = weak.lock();
            return self ? self->take_message(args) : S_OK;
          })
          .Get(),
      &token);
  if (FAILED(hooked)) return fail(hooked);
  raw->unhook_.push_back([view_ptr, token] { view_ptr->remove_WebMessageReceived(token); });

  hooked = view_ptr->add_ContentLoading(
      callback<ICoreWebView2ContentLoadingEventHandler>([weak](
                                                            ICoreWebView2*,
                                                            ICoreWebView2ContentLoadingEventArgs*) {
        if (auto self = weak.lock()) ++self->document_;
        return S_OK;
      }).Get(),
      &token);
  if (FAILED(hooked)) return fail(hooked);
  raw->unhook_.push_back([view_ptr, token] { view_ptr->remove_ContentLoading(token); });

  for (bool top_level : {true, false}) {
    auto handler = callback<ICoreWebView2NavigationStartingEventHandler>(
        [weak, top_level](ICoreWebView2*, ICoreWebView2NavigationStartingEventArgs* args) {
          auto self = weak.lock();
          if (!self) return args->put_Cancel(TRUE);
          return self->decide(args, top_level);
        });
    if (top_level) {
      hooked = view_ptr->add_NavigationStarting(handler.Get(), &token);
      if (FAILED(hooked)) return fail(hooked);
      raw->unhook_.push_back([view_ptr, token] { view_ptr->remove_NavigationStarting(token); });
    } else {
      hooked = view_ptr->add_FrameNavigationStarting(handler.Get(), &token);
      if (FAILED(hooked)) return fail(hooked);
      raw->unhook_.push_back(
          [view_ptr, token] { view_ptr->remove_FrameNavigationStarting(token); });
    }
  }
  hooked = view_ptr->add_ProcessFailed(
      callback<ICoreWebView2ProcessFailedEventHandler>(
          [weak](ICoreWebView2*, ICoreWebView2ProcessFailedEventArgs* args) {
            auto self = weak.lock();
            return self ? self->recover(args) : S_OK;
          })
          .Get(),
      &token);
  if (FAILED(hooked)) return fail(hooked);
  raw->unhook_.push_back([view_ptr, token] { view_ptr->remove_ProcessFailed(token); });
  // Camera, location, notifications and the rest: refused without a prompt,
  // as the WebKitGTK view refuses every request nobody answers.
  hooked = view_ptr->add_PermissionRequested(
      callback<ICoreWebView2PermissionRequestedEventHandler>(
          [](ICoreWebView2*, ICoreWebView2PermissionRequestedEventArgs* args) {
            return args->put_State(COREWEBVIEW2_PERMISSION_STATE_DENY);
          })
          .Get(),
      &token);
  if (FAILED(hooked)) return fail(hooked);
  raw->unhook_.push_back([view_ptr, token] { view_ptr->remove_PermissionRequested(token); });
  hooked = view_ptr->add_NavigationCompleted(
      callback<ICoreWebView2NavigationCompletedEventHandler>(
          [weak](ICoreWebView2*, ICoreWebView2NavigationCompletedEventArgs* args) {
            BOOL loaded = FALSE;
            if (auto self = weak.lock(); self && SUCCEEDED(args->get_IsSuccess(&loaded)) && loaded)
              self->recoveries_ = 0;
            return S_OK;
          })
          .Get(),
      &token);
  if (FAILED(hooked)) return fail(hooked);
  raw->unhook_.push_back([view_ptr, token] { view_ptr->remove_NavigationCompleted(token); });

  hooked = view_ptr->add_NewWindowRequested(
      callback<ICoreWebView2NewWindowRequestedEventHandler>(
          [weak](ICoreWebView2*, ICoreWebView2NewWindowRequestedEventArgs* args) {
            auto self = weak.lock();
            if (!self) return args->put_Handled(TRUE);
            return self->refuse_new_window(args);
          })
          .Get(),
      &token);
  if (FAILED(hooked)) return fail(hooked);
  raw->unhook_.push_back([view_ptr, token] { view_ptr->remove_NewWindowRequested(token); });

  // The marker flag and page API, the relay, then the window's own scripts:
  // ready once the web view has taken every one of them.
  std::vector<std::string> scripts = {top_document_only(page_api_script),
                                      top_document_only(relay_script)};
  for (const auto& script : spec.main_frame_scripts) scripts.push_back(top_document_only(script));
  struct Pending {
    std::size_t left;
    HRESULT outcome = S_OK;
    std::function<void(HRESULT)> ready;
  };
  auto pending = std::make_shared<Pending>(Pending{scripts.size(), S_OK, std::move(ready)});
  auto settle = [pending](HRESULT result) {
    if (FAILED(result) && SUCCEEDED(pending->outcome)) pending->outcome = result;
    if (--pending->left == 0 && pending->ready)
      std::exchange(pending->ready, nullptr)(pending->outcome);
  };
  for (const auto& script : scripts) {
    auto wide = to_utf16(script);
    if (!wide) {
      settle(E_INVALIDARG);
      continue;
    }
    HRESULT added = view_ptr->AddScriptToExecuteOnDocumentCreated(
        wide->c_str(), callback<ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler>(
                           [settle](HRESULT result, LPCWSTR) {
                             settle(result);
                             return S_OK;
                           })
                           .Get());
    if (FAILED(added)) settle(added);
  }
  return binding;
}

PageBinding::~PageBinding() { detach(); }

void PageBinding::detach() {
  for (auto& unhook : std::exchange(unhook_, {})) unhook();
  view_.Reset();
  environment_.Reset();
}

HRESULT PageBinding::open(std::string_view page) {
  if (!view_) return E_UNEXPECTED;
  auto address = to_utf16(std::string(context::local_origin) + "/" + std::string(page));
  if (!address) return E_INVALIDARG;
  first_page_ = *address;
  return view_->Navigate(address->c_str());
}

HRESULT PageBinding::reopen(std::string_view first_page, const std::wstring& address,
                            int recoveries) {
  if (!view_) return E_UNEXPECTED;
  auto first = to_utf16(std::string(context::local_origin) + "/" + std::string(first_page));
  if (!first) return E_INVALIDARG;
  first_page_ = *first;
  recoveries_ = recoveries;
  return view_->Navigate(address.c_str());
}

// Workers' requests too (a service worker's script, its fetches): only the
// filter with request sources sees them, where the runtime has it.
HRESULT PageBinding::add_local_filter() {
  const auto filter = local_filter();
  ComPtr<ICoreWebView2_22> sources;
  if (SUCCEEDED(view_.As(&sources)) && sources)
    return sources->AddWebResourceRequestedFilterWithRequestSourceKinds(
        filter.c_str(), COREWEBVIEW2_WEB_RESOURCE_CONTEXT_ALL,
        COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS_ALL);
  return view_->AddWebResourceRequestedFilter(filter.c_str(),
                                              COREWEBVIEW2_WEB_RESOURCE_CONTEXT_ALL);
}

// No page of the till saves files: a download is cancelled before the web
// view asks anybody where to put it, as on WebKitGTK.
HRESULT PageBinding::refuse_downloads() {
  ComPtr<ICoreWebView2_4> downloads;
  if (FAILED(view_.As(&downloads)) || !downloads) return S_OK;  // a runtime without the event
  EventRegistrationToken token{};
  HRESULT hooked = downloads->add_DownloadStarting(
      callback<ICoreWebView2DownloadStartingEventHandler>(
          [](ICoreWebView2*, ICoreWebView2DownloadStartingEventArgs* args) {
            args->put_Handled(TRUE);
            return args->put_Cancel(TRUE);
          })
          .Get(),
      &token);
  if (FAILED(hooked)) return hooked;
  // The same object as view_, which outlives every unhook.
  ICoreWebView2_4* events = downloads.Get();
  unhook_.push_back([events, token] { events->remove_DownloadStarting(token); });
  return S_OK;
}

// A page whose process died leaves a blank window: show the page again (on a
// view built anew when the browser process went), and the first page if that
// one takes the new process down too before it has loaded; then tell the user.
HRESULT PageBinding::recover(ICoreWebView2ProcessFailedEventArgs* args) {
  COREWEBVIEW2_PROCESS_FAILED_KIND kind{};
  if (!view_ || FAILED(args->get_ProcessFailedKind(&kind))) return S_OK;
  // The browser process takes the whole view with it: only a new one can show the page.
  const bool browser = kind == COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED;
  if (!browser && kind != COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED) return S_OK;
  std::wstring target;
  if (recoveries_ == 0) {
    CoText current;
    if (SUCCEEDED(view_->get_Source(current.out()))) target = current.get();
    if (target.empty() || target == L"about:blank") target = first_page_;
  } else if (recoveries_ == 1) {
    target = first_page_;
  }
  ++recoveries_;
  if (target.empty()) return S_OK;  // the first page itself cannot be shown: leave it there
  HRESULT navigated = S_OK;
  if (!browser) {
    navigated = view_->Navigate(target.c_str());
  } else if (auto restart = host_.restart; restart && host_.post_to_ui) {
    // Not from inside the dead view's own event.
    host_.post_to_ui([restart, target, recoveries = recoveries_] { restart(target, recoveries); });
  } else {
    return S_OK;  // nobody to build the view again
  }
  if (auto notice = host_.notice; notice && host_.post_to_ui)
    host_.post_to_ui([notice] { notice(page_failed_notice); });
  return navigated;
}

HRESULT PageBinding::apply_settings() {
  ComPtr<ICoreWebView2Settings> settings;
  HRESULT result = view_->get_Settings(&settings);
  if (FAILED(result) || !settings) return FAILED(result) ? result : E_NOINTERFACE;
  for (HRESULT step : {settings->put_IsScriptEnabled(TRUE), settings->put_IsWebMessageEnabled(TRUE),
                       settings->put_IsStatusBarEnabled(FALSE),
                       settings->put_AreDefaultContextMenusEnabled(host_.developer_features),
                       settings->put_AreDevToolsEnabled(host_.developer_features)})
    if (FAILED(step)) return step;
  // Find, print, reload, zoom and history keys: the till's pages own the keyboard.
  ComPtr<ICoreWebView2Settings3> keys;
  if (SUCCEEDED(settings.As(&keys)) && keys) keys->put_AreBrowserAcceleratorKeysEnabled(FALSE);
  return S_OK;
}

HRESULT PageBinding::serve(ICoreWebView2WebResourceRequestedEventArgs* args) {
  ComPtr<ICoreWebView2WebResourceRequest> request;
  if (FAILED(args->get_Request(&request)) || !request) return S_OK;
  CoText uri;
  if (FAILED(request->get_Uri(uri.out()))) return S_OK;
  auto url = parse_wide(uri.get());
  // The filter's wildcard also takes other hosts: those go ahead untouched.
  if (url && url->host() != std::optional<std::string>(context::local_host)) return S_OK;

  context::ServedAsset served;
  if (url && context::is_local_page(*url)) served = host_.context->serve(url->path());
  std::wstring headers;
  for (const auto& [name, value] : served.headers()) {
    auto line = to_utf16(name + ": " + value);
    if (!line) continue;
    if (!headers.empty()) headers += L"\r\n";
    headers += *line;
  }
  ComPtr<IStream> body;
  body.Attach(SHCreateMemStream(reinterpret_cast<const BYTE*>(served.body.data()),
                                static_cast<UINT>(served.body.size())));
  if (!body) return E_OUTOFMEMORY;
  auto reason = to_utf16(reason_for(served.status));
  ComPtr<ICoreWebView2WebResourceResponse> response;
  HRESULT made = environment_->CreateWebResourceResponse(body.Get(), served.status, reason->c_str(),
                                                         headers.c_str(), &response);
  if (FAILED(made)) return made;
  return args->put_Response(response.Get());
}

HRESULT PageBinding::take_message(ICoreWebView2WebMessageReceivedEventArgs* args) {
  // The relay posts nothing but the page API's call texts.
  CoText message;
  if (FAILED(args->TryGetWebMessageAsString(message.out()))) return S_OK;
  const std::wstring_view wide_call(message.get());
  std::weak_ptr<PageBinding> weak = self_;
  auto post = host_.post_to_ui;
  auto deliver = [weak, post, document = document_](std::string text) {
    post([weak, document, text = std::move(text)] {
      if (auto self = weak.lock()) self->answer(document, text);
    });
  };
  // Every call is answered: one the bridge cannot read gets the rejection the
  // WebKitGTK relay gives, by the number the page API wrote first.
  auto refuse = [&] {
    deliver(unreadable_answer(ascii_head(wide_call)));
    return S_OK;
  };
  // The sender is the event's own source, the top document that posted.
  CoText source;
  CoText committed;
  if (FAILED(args->get_Source(source.out())) || FAILED(view_->get_Source(committed.out())))
    return refuse();
  auto document_url = to_utf8(source.get());
  auto call_text = to_utf8(wide_call);
  auto committed_url = to_utf8(committed.get());
  if (!document_url || !call_text || !committed_url) return refuse();
  if (!host_.bridge->handle(label_, *committed_url, *document_url, *call_text, deliver))
    return refuse();
  return S_OK;
}

void PageBinding::answer(std::uint64_t document, const std::string& text) {
  // The window has gone, or shows another document (which may have calls of
  // the same number): the answer goes nowhere.
  if (!view_ || document != document_) return;
  if (auto wide = to_utf16(text)) view_->PostWebMessageAsString(wide->c_str());
}

HRESULT PageBinding::decide(ICoreWebView2NavigationStartingEventArgs* args, bool top_level) {
  CoText uri;
  if (FAILED(args->get_Uri(uri.out()))) return args->put_Cancel(TRUE);
  auto url = parse_wide(uri.get());
  const bool allowed =
      url && navigation_allowed(hook_, *url,
                                top_level ? NavigationFrame::window : NavigationFrame::sub_frame);
  return allowed ? S_OK : args->put_Cancel(TRUE);
}

HRESULT PageBinding::refuse_new_window(ICoreWebView2NewWindowRequestedEventArgs* args) {
  // One window only; the hook may hand the address to the system.
  HRESULT handled = args->put_Handled(TRUE);
  CoText uri;
  if (SUCCEEDED(args->get_Uri(uri.out())))
    if (auto url = parse_wide(uri.get()))
      (void)navigation_allowed(hook_, *url, NavigationFrame::new_window);
  return handled;
}

}  // namespace quillon::shell::webview2
