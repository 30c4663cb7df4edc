/*
 * Lets a test play the browser side while the backend runs its ordinary COM calls. Environment
 * hands out a Controller through the message loop, so the test must pump messages before the
 * backend has its WebView. From there on the work is synchronous: a driver method such as navigate
 * or download builds an argument object, fires the matching Event at the hooked handlers, then
 * reads back what they wrote into it. What the backend sets or sends is kept in public fields for
 * the test to compare. Objects are reference counted from zero, so they are created through make.
 */
#pragma once
// A stand-in for the WebView2 environment, controller and web view: the COM
// interfaces the backend uses, with the events it hooks, driven by the test.
// A navigation meets the navigation events first; one that goes ahead meets
// the resource filters, and what no handler answered "leaves" (is recorded
// as a network request). Methods the backend never calls answer E_NOTIMPL.

#include <atomic>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "shell/webview2/sdk.hpp"

namespace quillon::testing::webview2 {

using shell::webview2::ComPtr;

// Stubs one interface method with an unnamed parameter list and leaves any out parameter
// untouched. Because of `override`, a signature that differs from the SDK's declaration fails to
// compile instead of adding an unrelated method. A method the backend starts to call needs a real
// body in place of its stub line.
#define QLN_NOT_USED(name, ...) \
  HRESULT STDMETHODCALLTYPE name(__VA_ARGS__) override { return E_NOTIMPL; }

// Returns a string the COM way: the callee allocates with CoTaskMemAlloc and the caller owns the
// copy and frees it with CoTaskMemFree. The stored text therefore stays independent of what the
// caller does with its copy.
inline HRESULT copy_out(const std::wstring& text, LPWSTR* out) {
  if (!out) return E_POINTER;
  // The extra character is the terminator: "GET" has 3 characters, so 4 are allocated, which is 8
  // bytes with Windows' two-byte wchar_t.
  const std::size_t bytes = (text.size() + 1) * sizeof(wchar_t);
  *out = static_cast<LPWSTR>(CoTaskMemAlloc(bytes));
  // On this path *out is already null, so a caller that frees it regardless does no harm.
  if (!*out) return E_OUTOFMEMORY;
  // Reading one past size() is valid because c_str() ends with a terminator, which is copied along
  // with the text.
  std::copy(text.c_str(), text.c_str() + text.size() + 1, *out);
  return S_OK;
}

// IUnknown for one interface chain; `Also` are the bases it answers for too.
template <class Interface, class... Also>
class Unknown : public Interface {
 public:
  // Release deletes through this class, so the destructor has to be virtual for the derived
  // object's strings and ComPtrs to be destroyed.
  virtual ~Unknown() = default;
  // Answers for IUnknown, Interface and the types listed in Also, with one and the same pointer.
  // That holds only while every type in Also is a base of Interface in a single inheritance chain;
  // an unrelated interface listed there would be given the wrong method table.
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    // The fold compares iid with each type in Also; with an empty list it is false, which leaves
    // IUnknown and Interface.
    if (iid == __uuidof(IUnknown) || iid == __uuidof(Interface) ||
        ((iid == __uuidof(Also)) || ...)) {
      *out = static_cast<Interface*>(this);
      // The caller receives a counted reference and must release it.
      AddRef();
      return S_OK;
    }
    // Refusals are kept in the order they came, repeats included, so a test can see which
    // interfaces the backend tried for.
    asked.push_back(iid);
    *out = nullptr;
    return E_NOINTERFACE;
  }
  // The count starts at 0, not 1, so a new object belongs to nobody until its first AddRef. Taking
  // and releasing a temporary reference before that would bring the count back to 0 and delete the
  // object.
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
  ULONG STDMETHODCALLTYPE Release() override {
    // The new count is kept in a local because refs_ is gone once `delete this` has run.
    const ULONG left = --refs_;
    if (left == 0) delete this;
    return left;
  }
  // Interfaces asked for and refused.
  std::vector<IID> asked;

 private:
  std::atomic<ULONG> refs_{0};
};

// Creates a double and puts it under a ComPtr at once. Objects are born with a count of 0, so this
// ComPtr must hold the first reference; when the last one goes, Release deletes the object.
template <class T, class... A>
ComPtr<T> make(A&&... args) {
  return ComPtr<T>(new T(std::forward<A>(args)...));
}

// One WebView2 event: the registered handlers, each held by a ComPtr and keyed by its token. The
// map is ordered and tokens only grow, so handlers run in the order they were added.
template <class Handler>
class Event {
 public:
  HRESULT add(Handler* handler, EventRegistrationToken* token) {
    if (!handler || !token) return E_POINTER;
    // Tokens run 1, 2, 3 and are not reused after a removal. A zero-initialised token thus matches
    // no registration.
    token->value = ++next_;
    handlers_.emplace(token->value, handler);
    return S_OK;
  }
  HRESULT remove(EventRegistrationToken token) {
    // Erasing an unknown or already removed token does nothing and still reports S_OK.
    handlers_.erase(token.value);
    return S_OK;
  }
  // Calls every handler with the same arguments and ignores the HRESULTs they return, so one that
  // fails does not stop the next. Handlers answer by writing into the shared argument object,
  // where a later handler can overwrite an earlier one.
  template <class... A>
  void fire(A... args) {
    // Iterates over a copy because a handler may add or remove registrations while it runs, which
    // could invalidate the iterator. The copy also holds references, so a handler removed midway
    // stays alive and is still called in this round.
    auto handlers = handlers_;
    for (auto& [token, handler] : handlers) handler->Invoke(args...);
  }
  // Counts the current registrations, so it falls again when the backend unhooks its handlers.
  std::size_t size() const { return handlers_.size(); }

 private:
  std::map<INT64, ComPtr<Handler>> handlers_;
  INT64 next_ = 0;
};

// "*" matches any run of characters, as the web view's filters do.
inline bool wildcard_match(std::wstring_view pattern, std::wstring_view text) {
  // An exhausted pattern matches only exhausted text, so the whole text has to match and not just
  // its beginning.
  if (pattern.empty()) return text.empty();
  // A star first tries to match nothing, then swallows one character and tries again. For "a*c"
  // and "abc": 'a' matches, "c" against "bc" fails, the star takes 'b', and "c" against "c"
  // succeeds. Other characters, "?" among them, are compared literally and with case.
  if (pattern.front() == L'*')
    return wildcard_match(pattern.substr(1), text) ||
           (!text.empty() && wildcard_match(pattern, text.substr(1)));
  return !text.empty() && pattern.front() == text.front() &&
         wildcard_match(pattern.substr(1), text.substr(1));
}

// The settings object a WebView owns and hands to the backend. Each flag is a getter and setter
// pair generated by QLN_FLAG over one shared map.
class Settings final
    : public Unknown<ICoreWebView2Settings3, ICoreWebView2Settings2, ICoreWebView2Settings> {
 public:
  // Holds only flags that were put, keyed by property name. A missing key means the backend left
  // the flag alone, which the getter alone cannot show, since it reads TRUE in that case and also
  // after a put of TRUE.
  std::map<std::string, BOOL> values;

// Turns one name into both accessors and the map key: QLN_FLAG(IsScriptEnabled) defines
// get_IsScriptEnabled and put_IsScriptEnabled over values["IsScriptEnabled"]. The getter checks
// contains first, because indexing a missing key would insert it and make an untouched flag look
// set.
#define QLN_FLAG(name)                                         \
  HRESULT STDMETHODCALLTYPE get_##name(BOOL* value) override { \
    if (!value) return E_POINTER;                              \
    *value = values.contains(#name) ? values[#name] : TRUE;    \
    return S_OK;                                               \
  }                                                            \
  HRESULT STDMETHODCALLTYPE put_##name(BOOL value) override {  \
    values[#name] = value;                                     \
    return S_OK;                                               \
  }
  QLN_FLAG(IsScriptEnabled)
  QLN_FLAG(IsWebMessageEnabled)
  QLN_FLAG(AreDefaultScriptDialogsEnabled)
  QLN_FLAG(IsStatusBarEnabled)
  QLN_FLAG(AreDevToolsEnabled)
  QLN_FLAG(AreDefaultContextMenusEnabled)
  QLN_FLAG(AreHostObjectsAllowed)
  QLN_FLAG(IsZoomControlEnabled)
  QLN_FLAG(IsBuiltInErrorPageEnabled)
  QLN_FLAG(AreBrowserAcceleratorKeysEnabled)
#undef QLN_FLAG
  QLN_NOT_USED(get_UserAgent, LPWSTR*)
  QLN_NOT_USED(put_UserAgent, LPCWSTR)
};

// The request a resource handler sees: a fixed URI with the method GET. ResourceArgs creates one
// for each event.
class Request final : public Unknown<ICoreWebView2WebResourceRequest> {
 public:
  explicit Request(std::wstring uri) : uri_(std::move(uri)) {}
  HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) override { return copy_out(uri_, uri); }
  HRESULT STDMETHODCALLTYPE get_Method(LPWSTR* method) override { return copy_out(L"GET", method); }
  QLN_NOT_USED(put_Uri, LPCWSTR)
  QLN_NOT_USED(put_Method, LPCWSTR)
  QLN_NOT_USED(get_Content, IStream**)
  QLN_NOT_USED(put_Content, IStream*)
  QLN_NOT_USED(get_Headers, ICoreWebView2HttpRequestHeaders**)

 private:
  std::wstring uri_;
};

// A response as the backend described it, with the body already read out of its stream. The fields
// are public so that a test can check them directly; Environment::CreateWebResourceResponse builds
// it.
class Response final : public Unknown<ICoreWebView2WebResourceResponse> {
 public:
  // The parameters share the members' names; inside the initialisers the names mean the
  // parameters, so each std::move takes from the argument and not from the member.
  Response(std::string body, int status, std::wstring reason, std::wstring headers)
      : body(std::move(body)),
        status(status),
        reason(std::move(reason)),
        headers(std::move(headers)) {}
  HRESULT STDMETHODCALLTYPE get_StatusCode(int* code) override {
    if (!code) return E_POINTER;
    *code = status;
    return S_OK;
  }
  QLN_NOT_USED(get_Content, IStream**)
  QLN_NOT_USED(put_Content, IStream*)
  QLN_NOT_USED(get_Headers, ICoreWebView2HttpResponseHeaders**)
  QLN_NOT_USED(put_StatusCode, int)
  QLN_NOT_USED(get_ReasonPhrase, LPWSTR*)
  QLN_NOT_USED(put_ReasonPhrase, LPCWSTR)

  // The header's value, or none; lines "Name: value" joined by CR LF.
  std::optional<std::wstring> header(std::wstring_view name) const {
    // Walks the header block line by line and returns the first match. With "A: 1\r\nB: 2" and the
    // name "B", the first line gives "A", the remainder becomes "B: 2", and the result is "2".
    std::wstring_view rest = headers;
    while (!rest.empty()) {
      const auto end = rest.find(L"\r\n");
      // On the last line `end` is npos, and substr then takes everything that is left.
      const auto line = rest.substr(0, end);
      const auto colon = line.find(L": ");
      // The name must match exactly, case included. A line without ": " is skipped.
      if (colon != line.npos && line.substr(0, colon) == name)
        return std::wstring(line.substr(colon + 2));
      if (end == rest.npos) break;
      // Steps over the line and its two-character line end. If the block closes with CR LF, the
      // rest becomes empty and the loop stops.
      rest.remove_prefix(end + 2);
    }
    return std::nullopt;
  }

  std::string body;
  int status;
  std::wstring reason;
  std::wstring headers;
};

// Carries one resource request to the handlers and their answer back. WebView::request reads
// `response` after firing: still null means nobody answered, and the request goes to the network.
class ResourceArgs final : public Unknown<ICoreWebView2WebResourceRequestedEventArgs> {
 public:
  ResourceArgs(std::wstring uri, COREWEBVIEW2_WEB_RESOURCE_CONTEXT context)
      : request(make<Request>(std::move(uri))), context(context) {}
  HRESULT STDMETHODCALLTYPE get_Request(ICoreWebView2WebResourceRequest** out) override {
    if (!out) return E_POINTER;
    // CopyTo gives the caller a reference of its own, so the request may outlive these arguments.
    return request.CopyTo(out);
  }
  HRESULT STDMETHODCALLTYPE get_Response(ICoreWebView2WebResourceResponse** out) override {
    if (!out) return E_POINTER;
    return response.CopyTo(out);
  }
  HRESULT STDMETHODCALLTYPE put_Response(ICoreWebView2WebResourceResponse* value) override {
    // Assigning to the ComPtr keeps the response alive after the handler lets go of it. A second
    // put replaces the first, and putting null counts as no answer.
    response = value;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_ResourceContext(COREWEBVIEW2_WEB_RESOURCE_CONTEXT* out) override {
    if (!out) return E_POINTER;
    *out = context;
    return S_OK;
  }
  QLN_NOT_USED(GetDeferral, ICoreWebView2Deferral**)

  ComPtr<Request> request;
  // Typed as the interface because that is what put_Response receives; WebView::request casts it
  // back to Response.
  ComPtr<ICoreWebView2WebResourceResponse> response;
  COREWEBVIEW2_WEB_RESOURCE_CONTEXT context;
};

// Shared by top-level and frame navigations. The driver looks at `cancel` after all handlers have
// run, so the last value put decides.
class NavigationArgs final : public Unknown<ICoreWebView2NavigationStartingEventArgs> {
 public:
  explicit NavigationArgs(std::wstring uri) : uri(std::move(uri)) {}
  HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* out) override { return copy_out(uri, out); }
  HRESULT STDMETHODCALLTYPE get_Cancel(BOOL* out) override {
    if (!out) return E_POINTER;
    *out = cancel;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_Cancel(BOOL value) override {
    cancel = value;
    return S_OK;
  }
  QLN_NOT_USED(get_IsUserInitiated, BOOL*)
  QLN_NOT_USED(get_IsRedirected, BOOL*)
  QLN_NOT_USED(get_RequestHeaders, ICoreWebView2HttpRequestHeaders**)
  QLN_NOT_USED(get_NavigationId, UINT64*)

  std::wstring uri;
  BOOL cancel = FALSE;
};

// One message from a page. `source` is the address the test claims for the sender, and is not
// checked against the document the WebView is showing.
class MessageArgs final : public Unknown<ICoreWebView2WebMessageReceivedEventArgs> {
 public:
  MessageArgs(std::wstring source, std::optional<std::wstring> text)
      : source(std::move(source)), text(std::move(text)) {}
  HRESULT STDMETHODCALLTYPE get_Source(LPWSTR* out) override { return copy_out(source, out); }
  HRESULT STDMETHODCALLTYPE TryGetWebMessageAsString(LPWSTR* out) override {
    if (!text) return E_INVALIDARG;  // the page posted something else than a string
    return copy_out(*text, out);
  }
  QLN_NOT_USED(get_WebMessageAsJson, LPWSTR*)

  std::wstring source;
  // None stands for a message that is not a string and makes the getter fail; an empty string is a
  // real message and is delivered as "".
  std::optional<std::wstring> text;
};

// Tells completion handlers whether the document loaded; complete_load supplies the value.
class NavigationCompletedArgs final : public Unknown<ICoreWebView2NavigationCompletedEventArgs> {
 public:
  explicit NavigationCompletedArgs(BOOL success) : success(success) {}
  HRESULT STDMETHODCALLTYPE get_IsSuccess(BOOL* out) override {
    if (!out) return E_POINTER;
    *out = success;
    return S_OK;
  }
  QLN_NOT_USED(get_WebErrorStatus, COREWEBVIEW2_WEB_ERROR_STATUS*)
  QLN_NOT_USED(get_NavigationId, UINT64*)

  BOOL success;
};

// Names the kind of process failure that fail_process reports to the backend.
class ProcessFailedArgs final : public Unknown<ICoreWebView2ProcessFailedEventArgs> {
 public:
  explicit ProcessFailedArgs(COREWEBVIEW2_PROCESS_FAILED_KIND kind) : kind(kind) {}
  HRESULT STDMETHODCALLTYPE get_ProcessFailedKind(COREWEBVIEW2_PROCESS_FAILED_KIND* out) override {
    if (!out) return E_POINTER;
    *out = kind;
    return S_OK;
  }

  COREWEBVIEW2_PROCESS_FAILED_KIND kind;
};

// A permission request with room for the host's decision. ask_permission returns `state` once the
// handlers are done.
class PermissionArgs final : public Unknown<ICoreWebView2PermissionRequestedEventArgs> {
 public:
  PermissionArgs(std::wstring uri, COREWEBVIEW2_PERMISSION_KIND kind)
      : uri(std::move(uri)), kind(kind) {}
  HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* out) override { return copy_out(uri, out); }
  HRESULT STDMETHODCALLTYPE get_PermissionKind(COREWEBVIEW2_PERMISSION_KIND* out) override {
    if (!out) return E_POINTER;
    *out = kind;
    return S_OK;
  }
  // Every request claims to come from a user action, so a handler cannot be tested here on one
  // that does not.
  HRESULT STDMETHODCALLTYPE get_IsUserInitiated(BOOL* out) override {
    if (!out) return E_POINTER;
    *out = TRUE;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_State(COREWEBVIEW2_PERMISSION_STATE* out) override {
    if (!out) return E_POINTER;
    *out = state;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_State(COREWEBVIEW2_PERMISSION_STATE value) override {
    state = value;
    return S_OK;
  }
  QLN_NOT_USED(GetDeferral, ICoreWebView2Deferral**)

  std::wstring uri;
  COREWEBVIEW2_PERMISSION_KIND kind;
  // Stays DEFAULT unless a handler writes to it, so a test can tell an explicit allow or deny from
  // no decision.
  COREWEBVIEW2_PERMISSION_STATE state = COREWEBVIEW2_PERMISSION_STATE_DEFAULT;
};

// Two separate answers about a download: `cancel` stops it, `handled` suppresses the web view's
// own dialog. Setting one leaves the other alone, and WebView::download reports both.
class DownloadArgs final : public Unknown<ICoreWebView2DownloadStartingEventArgs> {
 public:
  HRESULT STDMETHODCALLTYPE get_Cancel(BOOL* out) override {
    if (!out) return E_POINTER;
    *out = cancel;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_Cancel(BOOL value) override {
    cancel = value;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_Handled(BOOL* out) override {
    if (!out) return E_POINTER;
    *out = handled;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_Handled(BOOL value) override {
    handled = value;
    return S_OK;
  }
  QLN_NOT_USED(get_DownloadOperation, ICoreWebView2DownloadOperation**)
  QLN_NOT_USED(get_ResultFilePath, LPWSTR*)
  QLN_NOT_USED(put_ResultFilePath, LPCWSTR)
  QLN_NOT_USED(GetDeferral, ICoreWebView2Deferral**)

  BOOL cancel = FALSE;
  BOOL handled = FALSE;
};

// A request for a new window. open_window looks only at `handled`: left FALSE, the window counts
// as opened.
class NewWindowArgs final : public Unknown<ICoreWebView2NewWindowRequestedEventArgs> {
 public:
  explicit NewWindowArgs(std::wstring uri) : uri(std::move(uri)) {}
  HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* out) override { return copy_out(uri, out); }
  HRESULT STDMETHODCALLTYPE put_Handled(BOOL value) override {
    handled = value;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_Handled(BOOL* out) override {
    if (!out) return E_POINTER;
    *out = handled;
    return S_OK;
  }
  QLN_NOT_USED(put_NewWindow, ICoreWebView2*)
  QLN_NOT_USED(get_NewWindow, ICoreWebView2**)
  QLN_NOT_USED(get_IsUserInitiated, BOOL*)
  QLN_NOT_USED(GetDeferral, ICoreWebView2Deferral**)
  QLN_NOT_USED(get_WindowFeatures, ICoreWebView2WindowFeatures**)

  std::wstring uri;
  BOOL handled = FALSE;
};

// The web view itself, in three parts: driver methods the test calls, public records of what the
// backend did, and the COM methods the backend calls. The COM methods fill the records and the
// events; the driver methods consult the filters and fire those events.
class WebView final
    : public Unknown<ICoreWebView2_22, ICoreWebView2_21, ICoreWebView2_20, ICoreWebView2_19,
                     ICoreWebView2_18, ICoreWebView2_17, ICoreWebView2_16, ICoreWebView2_15,
                     ICoreWebView2_14, ICoreWebView2_13, ICoreWebView2_12, ICoreWebView2_11,
                     ICoreWebView2_10, ICoreWebView2_9, ICoreWebView2_8, ICoreWebView2_7,
                     ICoreWebView2_6, ICoreWebView2_5, ICoreWebView2_4, ICoreWebView2_3,
                     ICoreWebView2_2, ICoreWebView2> {
 public:
  WebView() : settings(make<Settings>()) {}

  // A runtime of an older version answers for ICoreWebView2 up to ICoreWebView2_{version} only.
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    // Ordered by version so that interface N sits at index N - 2: _2 at 0, _22 at 20. The loop
    // below relies on this, so a new version needs both its entry at the end and a higher loop
    // bound.
    static const IID later[] = {
        __uuidof(ICoreWebView2_2),  __uuidof(ICoreWebView2_3),  __uuidof(ICoreWebView2_4),
        __uuidof(ICoreWebView2_5),  __uuidof(ICoreWebView2_6),  __uuidof(ICoreWebView2_7),
        __uuidof(ICoreWebView2_8),  __uuidof(ICoreWebView2_9),  __uuidof(ICoreWebView2_10),
        __uuidof(ICoreWebView2_11), __uuidof(ICoreWebView2_12), __uuidof(ICoreWebView2_13),
        __uuidof(ICoreWebView2_14), __uuidof(ICoreWebView2_15), __uuidof(ICoreWebView2_16),
        __uuidof(ICoreWebView2_17), __uuidof(ICoreWebView2_18), __uuidof(ICoreWebView2_19),
        __uuidof(ICoreWebView2_20), __uuidof(ICoreWebView2_21), __uuidof(ICoreWebView2_22)};
    for (int n = 2; n <= 22; ++n) {
      // Refuses an interface newer than `version`. With version 10, a query for _11 reaches n =
      // 11, matches later[9] and is refused, while _10 is passed over and answered by the base
      // class. Plain ICoreWebView2 is not in the table, so no version setting takes it away.
      if (n <= version || iid != later[n - 2]) continue;
      if (out) *out = nullptr;
      // Recorded here because the base class, which otherwise notes refusals, is not reached on
      // this path.
      asked.push_back(iid);
      return E_NOINTERFACE;
    }
    return Unknown::QueryInterface(iid, out);
  }

  // --- driven by the test
  enum class Outcome { refused, served, left };
  // A default Load means refused with no response, which is what the early returns for cancelled
  // navigations rely on.
  struct Load {
    Outcome outcome = Outcome::refused;
    ComPtr<Response> response;  // when served
  };

  // A navigation of the top-level document, as a link or the page's script makes it.
  Load navigate(const std::wstring& uri) {
    // The ComPtr keeps the arguments alive past the event, so the handlers' decision can be read
    // after fire returns.
    auto args = make<NavigationArgs>(uri);
    navigation_starting.fire(static_cast<ICoreWebView2*>(this), args.Get());
    // A cancelled navigation stops here: no filter is consulted, nothing is added to `network`,
    // `source` keeps the old address, and no loading or completion event follows.
    if (args->cancel) return {};
    Load load = request(uri, COREWEBVIEW2_WEB_RESOURCE_CONTEXT_DOCUMENT);
    // Changes only after the resource handlers have run, so a handler that calls get_Source during
    // the request still sees the previous document.
    source = uri;
    // Handlers receive null in place of the event arguments, so one hooked here must not read
    // them.
    content_loading.fire(static_cast<ICoreWebView2*>(this),
                         static_cast<ICoreWebView2ContentLoadingEventArgs*>(nullptr));
    // By default completion fires before navigate returns. With loads_complete off, the test can
    // act while the document is still loading and then call complete_load itself.
    if (loads_complete) complete_load(TRUE);
    return load;
  }
  // The top-level document has loaded (or failed to).
  void complete_load(BOOL success) {
    auto args = make<NavigationCompletedArgs>(success);
    navigation_completed.fire(static_cast<ICoreWebView2*>(this), args.Get());
  }
  // A page asks for a permission; the state the host left (DEFAULT: the web view prompts).
  COREWEBVIEW2_PERMISSION_STATE ask_permission(const std::wstring& uri,
                                               COREWEBVIEW2_PERMISSION_KIND kind) {
    auto args = make<PermissionArgs>(uri, kind);
    permission_requested.fire(static_cast<ICoreWebView2*>(this), args.Get());
    return args->state;
  }
  // A process of the web view has ended or hangs.
  void fail_process(COREWEBVIEW2_PROCESS_FAILED_KIND kind) {
    auto args = make<ProcessFailedArgs>(kind);
    process_failed.fire(static_cast<ICoreWebView2*>(this), args.Get());
  }
  // A navigation of a sub-frame's document.
  Load navigate_frame(const std::wstring& uri) {
    // Goes through the frame event and then the same filters, but leaves `source` unchanged and
    // fires neither content loading nor completion, which here belong to the top-level document.
    auto args = make<NavigationArgs>(uri);
    frame_navigation_starting.fire(static_cast<ICoreWebView2*>(this), args.Get());
    if (args->cancel) return {};
    return request(uri, COREWEBVIEW2_WEB_RESOURCE_CONTEXT_DOCUMENT);
  }
  // Any request of the page (a script, an image, a fetch), or of a worker's.
  Load request(const std::wstring& uri, COREWEBVIEW2_WEB_RESOURCE_CONTEXT context,
               COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS source =
                   COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS_DOCUMENT) {
    // Any single matching filter is enough, and the event fires once however many match. A filter
    // must agree on context, on source kind and on URI. `source` here is the parameter with the
    // kind of requester, which hides the member holding the document's address.
    bool filtered = false;
    for (const auto& filter : filters)
      filtered =
          filtered ||
          ((filter.context == COREWEBVIEW2_WEB_RESOURCE_CONTEXT_ALL || filter.context == context) &&
           (filter.sources & source) != 0 && wildcard_match(filter.uri, uri));
    // Without a matching filter the handlers never hear of the request, even when they are hooked.
    // A backend that registers a handler but forgets the filter therefore shows up as an entry in
    // `network`.
    if (filtered) {
      auto args = make<ResourceArgs>(uri, context);
      web_resource_requested.fire(static_cast<ICoreWebView2*>(this), args.Get());
      if (args->response) {
        // Every response is made by the double's environment.
        return {Outcome::served, ComPtr<Response>(static_cast<Response*>(args->response.Get()))};
      }
    }
    // Reached both by requests no filter matched and by those whose handlers put no response.
    network.push_back(uri);
    return {Outcome::left, nullptr};
  }
  // A download starts (a link with "download", an attachment); true when it
  // would go ahead, and `asks` whether the web view would show its own dialog.
  bool download(bool* asks = nullptr) {
    // With no handler hooked, both flags stay FALSE: the download goes ahead and `asks` becomes
    // true. A handler that only cancels yields false with `asks` still true.
    auto args = make<DownloadArgs>();
    download_starting.fire(static_cast<ICoreWebView2*>(this), args.Get());
    if (asks) *asks = !args->handled;
    return !args->cancel;
  }
  // window.open or a link with target="_blank"; true when a new window would open.
  bool open_window(const std::wstring& uri) {
    // With no handler hooked this returns true, so a test can tell a backend that suppresses new
    // windows from one that does nothing.
    auto args = make<NewWindowArgs>(uri);
    new_window_requested.fire(static_cast<ICoreWebView2*>(this), args.Get());
    return !args->handled;
  }
  // window.chrome.webview.postMessage in the top-level document at `from`.
  void post(const std::wstring& from, std::optional<std::wstring> text) {
    // The backend learns the sender's address from `from` alone, so a test can send from any
    // origin without navigating there first.
    auto args = make<MessageArgs>(from, std::move(text));
    web_message_received.fire(static_cast<ICoreWebView2*>(this), args.Get());
  }
  // The same call in a sub-frame: it reaches only the frame's own channel
  // (ICoreWebView2Frame), which a host opens through ICoreWebView2_4 and later.
  void post_from_frame(const std::wstring& from, std::wstring text) {
    // Fires an event that none of the interface's add methods registers for, so a handler hooked
    // through add_WebMessageReceived does not see the message. Only a handler the test adds to
    // frame_messages directly does.
    auto args = make<MessageArgs>(from, std::move(text));
    frame_messages.fire(static_cast<ICoreWebView2*>(this), args.Get());
  }

  // --- what the backend did
  ComPtr<Settings> settings;
  // Scripts accepted for injection, in the order they were added; one whose completion reports
  // failure is left out.
  std::vector<std::wstring> scripts;
  // One registered filter. The defaulted comparison lets a test compare whole lists of filters.
  struct Filter {
    std::wstring uri;
    COREWEBVIEW2_WEB_RESOURCE_CONTEXT context;
    COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS sources;  // the older filter: documents only
    bool operator==(const Filter&) const = default;
  };
  std::vector<Filter> filters;
  // The newest ICoreWebView2_N it answers for.
  int version = 22;
  // The strings the backend sent to the page, in order.
  std::vector<std::wstring> posted;
  std::vector<std::wstring> network;  // requests that left for the network
  std::wstring source = L"about:blank";
  // Completes AddScriptToExecuteOnDocumentCreated with this result.
  HRESULT script_result = S_OK;
  // Each navigation that goes ahead completes at once; otherwise complete_load does.
  bool loads_complete = true;

  // The events are public, so a test can fire one directly or use size() to check that the backend
  // hooked or unhooked it. Each numbers its own tokens, so the same value may occur in several
  // events and must go back to the remove method of the event that issued it.
  Event<ICoreWebView2NavigationStartingEventHandler> navigation_starting;
  Event<ICoreWebView2NavigationStartingEventHandler> frame_navigation_starting;
  Event<ICoreWebView2NewWindowRequestedEventHandler> new_window_requested;
  Event<ICoreWebView2WebMessageReceivedEventHandler> web_message_received;
  Event<ICoreWebView2WebMessageReceivedEventHandler> frame_messages;
  Event<ICoreWebView2WebResourceRequestedEventHandler> web_resource_requested;
  Event<ICoreWebView2ContentLoadingEventHandler> content_loading;
  Event<ICoreWebView2NavigationCompletedEventHandler> navigation_completed;
  Event<ICoreWebView2ProcessFailedEventHandler> process_failed;
  Event<ICoreWebView2PermissionRequestedEventHandler> permission_requested;
  Event<ICoreWebView2DownloadStartingEventHandler> download_starting;
  // Can be hooked through add_FrameCreated, but no driver method fires it; its size shows whether
  // the backend registered.
  Event<ICoreWebView2FrameCreatedEventHandler> frame_created;

  // --- ICoreWebView2
  HRESULT STDMETHODCALLTYPE get_Settings(ICoreWebView2Settings** out) override {
    // Gives out the same object at every call, so flags put through one pointer are seen by the
    // next reader. Get adds no reference, hence the explicit AddRef for the caller.
    if (!out) return E_POINTER;
    *out = settings.Get();
    settings->AddRef();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_Source(LPWSTR* out) override { return copy_out(source, out); }
  // Runs the whole navigation before it returns, so the backend's own handlers are entered from
  // inside its call. The result is S_OK even when a handler cancels; the test has to look at
  // `source` or `network`. The URI must not be null, as it is turned into a std::wstring.
  HRESULT STDMETHODCALLTYPE Navigate(LPCWSTR uri) override {
    navigate(uri);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE add_NavigationStarting(ICoreWebView2NavigationStartingEventHandler* h,
                                                   EventRegistrationToken* t) override {
    return navigation_starting.add(h, t);
  }
  HRESULT STDMETHODCALLTYPE remove_NavigationStarting(EventRegistrationToken t) override {
    return navigation_starting.remove(t);
  }
  HRESULT STDMETHODCALLTYPE add_FrameNavigationStarting(
      ICoreWebView2NavigationStartingEventHandler* h, EventRegistrationToken* t) override {
    return frame_navigation_starting.add(h, t);
  }
  HRESULT STDMETHODCALLTYPE remove_FrameNavigationStarting(EventRegistrationToken t) override {
    return frame_navigation_starting.remove(t);
  }
  HRESULT STDMETHODCALLTYPE add_NewWindowRequested(ICoreWebView2NewWindowRequestedEventHandler* h,
                                                   EventRegistrationToken* t) override {
    return new_window_requested.add(h, t);
  }
  HRESULT STDMETHODCALLTYPE remove_NewWindowRequested(EventRegistrationToken t) override {
    return new_window_requested.remove(t);
  }
  HRESULT STDMETHODCALLTYPE add_WebMessageReceived(ICoreWebView2WebMessageReceivedEventHandler* h,
                                                   EventRegistrationToken* t) override {
    return web_message_received.add(h, t);
  }
  HRESULT STDMETHODCALLTYPE remove_WebMessageReceived(EventRegistrationToken t) override {
    return web_message_received.remove(t);
  }
  HRESULT STDMETHODCALLTYPE add_WebResourceRequested(
      ICoreWebView2WebResourceRequestedEventHandler* h, EventRegistrationToken* t) override {
    return web_resource_requested.add(h, t);
  }
  HRESULT STDMETHODCALLTYPE remove_WebResourceRequested(EventRegistrationToken t) override {
    return web_resource_requested.remove(t);
  }
  HRESULT STDMETHODCALLTYPE AddWebResourceRequestedFilter(
      const LPCWSTR uri, const COREWEBVIEW2_WEB_RESOURCE_CONTEXT context) override {
    // This older method has no argument for the source kind, so the filter is stored for
    // documents. A worker's request does not match it and leaves for the network.
    filters.push_back({uri, context, COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS_DOCUMENT});
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE AddScriptToExecuteOnDocumentCreated(
      LPCWSTR script,
      ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler* done) override {
    // Only a successful script_result records the script, so `scripts` holds what would actually
    // run in a page.
    if (SUCCEEDED(script_result)) scripts.emplace_back(script);
    // The completion arrives before this call returns, unlike the controller's. A failure set in
    // script_result reaches the backend through the handler alone, since the method itself still
    // returns S_OK. Every script gets the same id, "script".
    if (done) done->Invoke(script_result, SUCCEEDED(script_result) ? L"script" : nullptr);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE PostWebMessageAsString(LPCWSTR text) override {
    posted.emplace_back(text);
    return S_OK;
  }
  QLN_NOT_USED(NavigateToString, LPCWSTR)
  HRESULT STDMETHODCALLTYPE add_ContentLoading(ICoreWebView2ContentLoadingEventHandler* h,
                                               EventRegistrationToken* t) override {
    return content_loading.add(h, t);
  }
  HRESULT STDMETHODCALLTYPE remove_ContentLoading(EventRegistrationToken t) override {
    return content_loading.remove(t);
  }
  QLN_NOT_USED(add_SourceChanged, ICoreWebView2SourceChangedEventHandler*, EventRegistrationToken*)
  QLN_NOT_USED(remove_SourceChanged, EventRegistrationToken)
  QLN_NOT_USED(add_HistoryChanged, ICoreWebView2HistoryChangedEventHandler*,
               EventRegistrationToken*)
  QLN_NOT_USED(remove_HistoryChanged, EventRegistrationToken)
  HRESULT STDMETHODCALLTYPE add_NavigationCompleted(ICoreWebView2NavigationCompletedEventHandler* h,
                                                    EventRegistrationToken* t) override {
    return navigation_completed.add(h, t);
  }
  HRESULT STDMETHODCALLTYPE remove_NavigationCompleted(EventRegistrationToken t) override {
    return navigation_completed.remove(t);
  }
  QLN_NOT_USED(add_FrameNavigationCompleted, ICoreWebView2NavigationCompletedEventHandler*,
               EventRegistrationToken*)
  QLN_NOT_USED(remove_FrameNavigationCompleted, EventRegistrationToken)
  QLN_NOT_USED(add_ScriptDialogOpening, ICoreWebView2ScriptDialogOpeningEventHandler*,
               EventRegistrationToken*)
  QLN_NOT_USED(remove_ScriptDialogOpening, EventRegistrationToken)
  HRESULT STDMETHODCALLTYPE add_PermissionRequested(ICoreWebView2PermissionRequestedEventHandler* h,
                                                    EventRegistrationToken* t) override {
    return permission_requested.add(h, t);
  }
  HRESULT STDMETHODCALLTYPE remove_PermissionRequested(EventRegistrationToken t) override {
    return permission_requested.remove(t);
  }
  HRESULT STDMETHODCALLTYPE add_ProcessFailed(ICoreWebView2ProcessFailedEventHandler* h,
                                              EventRegistrationToken* t) override {
    return process_failed.add(h, t);
  }
  HRESULT STDMETHODCALLTYPE remove_ProcessFailed(EventRegistrationToken t) override {
    return process_failed.remove(t);
  }
  QLN_NOT_USED(RemoveScriptToExecuteOnDocumentCreated, LPCWSTR)
  QLN_NOT_USED(ExecuteScript, LPCWSTR, ICoreWebView2ExecuteScriptCompletedHandler*)
  QLN_NOT_USED(CapturePreview, COREWEBVIEW2_CAPTURE_PREVIEW_IMAGE_FORMAT, IStream*,
               ICoreWebView2CapturePreviewCompletedHandler*)
  QLN_NOT_USED(Reload)
  QLN_NOT_USED(PostWebMessageAsJson, LPCWSTR)
  QLN_NOT_USED(CallDevToolsProtocolMethod, LPCWSTR, LPCWSTR,
               ICoreWebView2CallDevToolsProtocolMethodCompletedHandler*)
  QLN_NOT_USED(get_BrowserProcessId, UINT32*)
  QLN_NOT_USED(get_CanGoBack, BOOL*)
  QLN_NOT_USED(get_CanGoForward, BOOL*)
  QLN_NOT_USED(GoBack)
  QLN_NOT_USED(GoForward)
  QLN_NOT_USED(GetDevToolsProtocolEventReceiver, LPCWSTR,
               ICoreWebView2DevToolsProtocolEventReceiver**)
  QLN_NOT_USED(Stop)
  QLN_NOT_USED(add_DocumentTitleChanged, ICoreWebView2DocumentTitleChangedEventHandler*,
               EventRegistrationToken*)
  QLN_NOT_USED(remove_DocumentTitleChanged, EventRegistrationToken)
  QLN_NOT_USED(get_DocumentTitle, LPWSTR*)
  QLN_NOT_USED(AddHostObjectToScript, LPCWSTR, VARIANT*)
  QLN_NOT_USED(RemoveHostObjectFromScript, LPCWSTR)
  QLN_NOT_USED(OpenDevToolsWindow)
  QLN_NOT_USED(add_ContainsFullScreenElementChanged,
               ICoreWebView2ContainsFullScreenElementChangedEventHandler*, EventRegistrationToken*)
  QLN_NOT_USED(remove_ContainsFullScreenElementChanged, EventRegistrationToken)
  QLN_NOT_USED(get_ContainsFullScreenElement, BOOL*)
  QLN_NOT_USED(RemoveWebResourceRequestedFilter, const LPCWSTR,
               const COREWEBVIEW2_WEB_RESOURCE_CONTEXT)
  QLN_NOT_USED(add_WindowCloseRequested, ICoreWebView2WindowCloseRequestedEventHandler*,
               EventRegistrationToken*)
  QLN_NOT_USED(remove_WindowCloseRequested, EventRegistrationToken)

  // --- ICoreWebView2_2 to ICoreWebView2_22
  HRESULT STDMETHODCALLTYPE add_DownloadStarting(ICoreWebView2DownloadStartingEventHandler* h,
                                                 EventRegistrationToken* t) override {
    return download_starting.add(h, t);
  }
  HRESULT STDMETHODCALLTYPE remove_DownloadStarting(EventRegistrationToken t) override {
    return download_starting.remove(t);
  }
  HRESULT STDMETHODCALLTYPE add_FrameCreated(ICoreWebView2FrameCreatedEventHandler* h,
                                             EventRegistrationToken* t) override {
    return frame_created.add(h, t);
  }
  HRESULT STDMETHODCALLTYPE remove_FrameCreated(EventRegistrationToken t) override {
    return frame_created.remove(t);
  }
  HRESULT STDMETHODCALLTYPE AddWebResourceRequestedFilterWithRequestSourceKinds(
      LPCWSTR uri, COREWEBVIEW2_WEB_RESOURCE_CONTEXT context,
      COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS sources) override {
    // Keeps the source kinds as given, so a filter can cover workers as well. The method belongs
    // to ICoreWebView2_22: with `version` below 22 the backend cannot obtain that interface and
    // has to use the older filter method.
    filters.push_back({uri, context, sources});
    return S_OK;
  }
  QLN_NOT_USED(add_WebResourceResponseReceived,
               ICoreWebView2WebResourceResponseReceivedEventHandler*, EventRegistrationToken*)
  QLN_NOT_USED(remove_WebResourceResponseReceived, EventRegistrationToken)
  QLN_NOT_USED(NavigateWithWebResourceRequest, ICoreWebView2WebResourceRequest*)
  QLN_NOT_USED(add_DOMContentLoaded, ICoreWebView2DOMContentLoadedEventHandler*,
               EventRegistrationToken*)
  QLN_NOT_USED(remove_DOMContentLoaded, EventRegistrationToken)
  QLN_NOT_USED(get_CookieManager, ICoreWebView2CookieManager**)
  QLN_NOT_USED(get_Environment, ICoreWebView2Environment**)
  QLN_NOT_USED(TrySuspend, ICoreWebView2TrySuspendCompletedHandler*)
  QLN_NOT_USED(Resume)
  QLN_NOT_USED(get_IsSuspended, BOOL*)
  QLN_NOT_USED(SetVirtualHostNameToFolderMapping, LPCWSTR, LPCWSTR,
               COREWEBVIEW2_HOST_RESOURCE_ACCESS_KIND)
  QLN_NOT_USED(ClearVirtualHostNameToFolderMapping, LPCWSTR)
  QLN_NOT_USED(add_ClientCertificateRequested, ICoreWebView2ClientCertificateRequestedEventHandler*,
               EventRegistrationToken*)
  QLN_NOT_USED(remove_ClientCertificateRequested, EventRegistrationToken)
  QLN_NOT_USED(OpenTaskManagerWindow)
  QLN_NOT_USED(PrintToPdf, LPCWSTR, ICoreWebView2PrintSettings*,
               ICoreWebView2PrintToPdfCompletedHandler*)
  QLN_NOT_USED(add_IsMutedChanged, ICoreWebView2IsMutedChangedEventHandler*,
               EventRegistrationToken*)
  QLN_NOT_USED(remove_IsMutedChanged, EventRegistrationToken)
  QLN_NOT_USED(get_IsMuted, BOOL*)
  QLN_NOT_USED(put_IsMuted, BOOL)
  QLN_NOT_USED(add_IsDocumentPlayingAudioChanged,
               ICoreWebView2IsDocumentPlayingAudioChangedEventHandler*, EventRegistrationToken*)
  QLN_NOT_USED(remove_IsDocumentPlayingAudioChanged, EventRegistrationToken)
  QLN_NOT_USED(get_IsDocumentPlayingAudio, BOOL*)
  QLN_NOT_USED(add_IsDefaultDownloadDialogOpenChanged,
               ICoreWebView2IsDefaultDownloadDialogOpenChangedEventHandler*,
               EventRegistrationToken*)
  QLN_NOT_USED(remove_IsDefaultDownloadDialogOpenChanged, EventRegistrationToken)
  QLN_NOT_USED(get_IsDefaultDownloadDialogOpen, BOOL*)
  QLN_NOT_USED(OpenDefaultDownloadDialog)
  QLN_NOT_USED(CloseDefaultDownloadDialog)
  QLN_NOT_USED(get_DefaultDownloadDialogCornerAlignment,
               COREWEBVIEW2_DEFAULT_DOWNLOAD_DIALOG_CORNER_ALIGNMENT*)
  QLN_NOT_USED(put_DefaultDownloadDialogCornerAlignment,
               COREWEBVIEW2_DEFAULT_DOWNLOAD_DIALOG_CORNER_ALIGNMENT)
  QLN_NOT_USED(get_DefaultDownloadDialogMargin, POINT*)
  QLN_NOT_USED(put_DefaultDownloadDialogMargin, POINT)
  QLN_NOT_USED(add_BasicAuthenticationRequested,
               ICoreWebView2BasicAuthenticationRequestedEventHandler*, EventRegistrationToken*)
  QLN_NOT_USED(remove_BasicAuthenticationRequested, EventRegistrationToken)
  QLN_NOT_USED(CallDevToolsProtocolMethodForSession, LPCWSTR, LPCWSTR, LPCWSTR,
               ICoreWebView2CallDevToolsProtocolMethodCompletedHandler*)
  QLN_NOT_USED(add_ContextMenuRequested, ICoreWebView2ContextMenuRequestedEventHandler*,
               EventRegistrationToken*)
  QLN_NOT_USED(remove_ContextMenuRequested, EventRegistrationToken)
  QLN_NOT_USED(add_StatusBarTextChanged, ICoreWebView2StatusBarTextChangedEventHandler*,
               EventRegistrationToken*)
  QLN_NOT_USED(remove_StatusBarTextChanged, EventRegistrationToken)
  QLN_NOT_USED(get_StatusBarText, LPWSTR*)
  QLN_NOT_USED(get_Profile, ICoreWebView2Profile**)
  QLN_NOT_USED(add_ServerCertificateErrorDetected,
               ICoreWebView2ServerCertificateErrorDetectedEventHandler*, EventRegistrationToken*)
  QLN_NOT_USED(remove_ServerCertificateErrorDetected, EventRegistrationToken)
  QLN_NOT_USED(ClearServerCertificateErrorActions,
               ICoreWebView2ClearServerCertificateErrorActionsCompletedHandler*)
  QLN_NOT_USED(add_FaviconChanged, ICoreWebView2FaviconChangedEventHandler*,
               EventRegistrationToken*)
  QLN_NOT_USED(remove_FaviconChanged, EventRegistrationToken)
  QLN_NOT_USED(get_FaviconUri, LPWSTR*)
  QLN_NOT_USED(GetFavicon, COREWEBVIEW2_FAVICON_IMAGE_FORMAT,
               ICoreWebView2GetFaviconCompletedHandler*)
  QLN_NOT_USED(Print, ICoreWebView2PrintSettings*, ICoreWebView2PrintCompletedHandler*)
  QLN_NOT_USED(ShowPrintUI, COREWEBVIEW2_PRINT_DIALOG_KIND)
  QLN_NOT_USED(PrintToPdfStream, ICoreWebView2PrintSettings*,
               ICoreWebView2PrintToPdfStreamCompletedHandler*)
  QLN_NOT_USED(PostSharedBufferToScript, ICoreWebView2SharedBuffer*,
               COREWEBVIEW2_SHARED_BUFFER_ACCESS, LPCWSTR)
  QLN_NOT_USED(add_LaunchingExternalUriScheme, ICoreWebView2LaunchingExternalUriSchemeEventHandler*,
               EventRegistrationToken*)
  QLN_NOT_USED(remove_LaunchingExternalUriScheme, EventRegistrationToken)
  QLN_NOT_USED(get_MemoryUsageTargetLevel, COREWEBVIEW2_MEMORY_USAGE_TARGET_LEVEL*)
  QLN_NOT_USED(put_MemoryUsageTargetLevel, COREWEBVIEW2_MEMORY_USAGE_TARGET_LEVEL)
  QLN_NOT_USED(get_FrameId, UINT32*)
  QLN_NOT_USED(ExecuteScriptWithResult, LPCWSTR,
               ICoreWebView2ExecuteScriptWithResultCompletedHandler*)
  QLN_NOT_USED(RemoveWebResourceRequestedFilterWithRequestSourceKinds, LPCWSTR,
               COREWEBVIEW2_WEB_RESOURCE_CONTEXT, COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS)
};

// Runs `task` later, from the message loop, as the web view's completions come.
inline void later(std::function<void()> task) {
  // Static because the timer callback must be a plain function and can capture nothing. There is
  // no lock, so callers have to stay on one thread, and that thread must pump messages. A task not
  // yet run stays here with everything it captured and would run in whatever loop is pumped next.
  static std::deque<std::function<void()>> queue;
  queue.push_back(std::move(task));
  // One timer per task, and each expiry runs the task at the front. Tasks therefore keep their
  // order whichever timer fires first.
  SetTimer(nullptr, 0, 0, [](HWND, UINT, UINT_PTR timer, DWORD) {
    // A Windows timer repeats until it is killed. Killing it before the task runs keeps it from
    // firing again if the task pumps messages itself.
    KillTimer(nullptr, timer);
    if (queue.empty()) return;
    // The task is taken out of the queue before it is called, because it may call later again or
    // pump messages that run the next one.
    auto next = std::move(queue.front());
    queue.pop_front();
    next();
  });
}

// Hosts one WebView, created along with it, and records the bounds, visibility and closing the
// backend asks for.
class Controller final : public Unknown<ICoreWebView2Controller> {
 public:
  explicit Controller(HWND parent) : parent(parent), view(make<WebView>()) {}
  HRESULT STDMETHODCALLTYPE get_CoreWebView2(ICoreWebView2** out) override {
    if (!out) return E_POINTER;
    *out = view.Get();
    // The reference handed to the caller; the controller keeps its own, so `view` remains usable
    // by the test after the backend releases the web view.
    view->AddRef();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_Bounds(RECT value) override {
    bounds = value;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_Bounds(RECT* out) override {
    if (!out) return E_POINTER;
    *out = bounds;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_IsVisible(BOOL value) override {
    visible = value;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_IsVisible(BOOL* out) override {
    if (!out) return E_POINTER;
    *out = visible;
    return S_OK;
  }
  // Accepted but not recorded, so a test cannot tell from here whether focus was moved.
  HRESULT STDMETHODCALLTYPE MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE Close() override {
    // Only sets the flag. The view and its registered handlers remain, so a test can still fire
    // events afterwards and see how the backend takes them.
    closed = true;
    return S_OK;
  }
  QLN_NOT_USED(get_ZoomFactor, double*)
  QLN_NOT_USED(put_ZoomFactor, double)
  QLN_NOT_USED(add_ZoomFactorChanged, ICoreWebView2ZoomFactorChangedEventHandler*,
               EventRegistrationToken*)
  QLN_NOT_USED(remove_ZoomFactorChanged, EventRegistrationToken)
  QLN_NOT_USED(SetBoundsAndZoomFactor, RECT, double)
  QLN_NOT_USED(add_MoveFocusRequested, ICoreWebView2MoveFocusRequestedEventHandler*,
               EventRegistrationToken*)
  QLN_NOT_USED(remove_MoveFocusRequested, EventRegistrationToken)
  QLN_NOT_USED(add_GotFocus, ICoreWebView2FocusChangedEventHandler*, EventRegistrationToken*)
  QLN_NOT_USED(remove_GotFocus, EventRegistrationToken)
  QLN_NOT_USED(add_LostFocus, ICoreWebView2FocusChangedEventHandler*, EventRegistrationToken*)
  QLN_NOT_USED(remove_LostFocus, EventRegistrationToken)
  QLN_NOT_USED(add_AcceleratorKeyPressed, ICoreWebView2AcceleratorKeyPressedEventHandler*,
               EventRegistrationToken*)
  QLN_NOT_USED(remove_AcceleratorKeyPressed, EventRegistrationToken)
  QLN_NOT_USED(get_ParentWindow, HWND*)
  QLN_NOT_USED(put_ParentWindow, HWND)
  QLN_NOT_USED(NotifyParentWindowPositionChanged)

  HWND parent;
  ComPtr<WebView> view;
  RECT bounds{};
  // Starts FALSE, so TRUE shows that the backend made the view visible itself.
  BOOL visible = FALSE;
  bool closed = false;
};

// The entry point the backend is given: it creates controllers and builds the responses that
// resource handlers return.
class Environment final : public Unknown<ICoreWebView2Environment> {
 public:
  HRESULT STDMETHODCALLTYPE CreateCoreWebView2Controller(
      HWND parent, ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* done) override {
    // Checked first, so a call without a handler leaves no controller behind and does not run
    // on_create.
    if (!done) return E_POINTER;
    auto controller = make<Controller>(parent);
    // Keeps every controller alive for the test, in order of creation, even if the backend drops
    // its reference or never receives one.
    controllers.push_back(controller);
    if (on_create) on_create(parent);
    // Completed later, from the message loop, as the real one is.
    ComPtr<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler> handler(done);
    // Both are captured as ComPtrs by value, so they outlive this call until the task has run. The
    // handler gets a borrowed controller pointer and must take its own reference to keep it.
    // Creation succeeds every time.
    later([handler, controller] { handler->Invoke(S_OK, controller.Get()); });
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE
  CreateWebResourceResponse(IStream* content, int status, LPCWSTR reason, LPCWSTR headers,
                            ICoreWebView2WebResourceResponse** out) override {
    // Reads the stream from its current position to the end and keeps only the bytes, so the
    // backend may release the stream afterwards. A null stream gives an empty body.
    if (!out) return E_POINTER;
    std::string body;
    if (content) {
      char buffer[4096];
      ULONG read = 0;
      // A read of zero bytes ends the loop: 5000 bytes arrive as 4096, then 904, then 0. A failing
      // read ends it too, and the body keeps what had arrived by then.
      while (SUCCEEDED(content->Read(buffer, sizeof buffer, &read)) && read > 0)
        body.append(buffer, read);
    }
    // A null reason or header block becomes an empty string, because a std::wstring cannot be
    // built from null. Detach then passes this reference to the caller without releasing it, so
    // the response is not deleted when the local ComPtr goes out of scope.
    auto response =
        make<Response>(std::move(body), status, reason ? reason : L"", headers ? headers : L"");
    *out = response.Detach();
    return S_OK;
  }
  QLN_NOT_USED(get_BrowserVersionString, LPWSTR*)
  QLN_NOT_USED(add_NewBrowserVersionAvailable, ICoreWebView2NewBrowserVersionAvailableEventHandler*,
               EventRegistrationToken*)
  QLN_NOT_USED(remove_NewBrowserVersionAvailable, EventRegistrationToken)

  std::vector<ComPtr<Controller>> controllers;
  // Runs as a controller is asked for, before its completion is on its way.
  std::function<void(HWND parent)> on_create;
};

#undef QLN_NOT_USED

}  // namespace quillon::testing::webview2
