/*
 * Runs top-level windows that each host a web view, on one UI thread. Building a window makes the
 * shared environment if there is none, creates the native window, then its controller and page
 * binding, and shows it only once its page has been opened. The web view's answers arrive through
 * the message loop, so these steps pump messages while they wait, and the user may close the
 * window in the middle. The record's `starting` and `closed` flags and the pointer kept in the
 * window's user data decide who then frees the record. When the last window closes, a quit message
 * ends run_loop().
 */
#include "shell/webview2/window_host.hpp"

#include <cstdio>

#include "platform/windows/utf16.hpp"
#include "shell/webview2/callback.hpp"

namespace quillon::shell::webview2 {

namespace {

using platform::windows::to_utf16;

constexpr const wchar_t* window_class = L"QuillonWindow";
constexpr DWORD window_style = WS_OVERLAPPEDWINDOW;
// The icon group resource of the executable.
constexpr WORD app_icon_resource = 32512;

std::string describe(std::string_view what, HRESULT result) {
  // "0x" and eight digits need 11 characters with the terminator; E_POINTER, for instance, ends
  // the text with "(0x80004003)".
  char code[16];
  std::snprintf(code, sizeof code, "0x%08lX", static_cast<unsigned long>(result));
  return std::string(what) + " (" + code + ")";
}

// Logical (96 per inch) pixels to this PC's pixels.
int scaled(int logical) {
  HDC screen = GetDC(nullptr);
  const int dpi = screen ? GetDeviceCaps(screen, LOGPIXELSX) : 96;
  if (screen) ReleaseDC(nullptr, screen);
  // At 144 dots per inch 800 logical pixels become 800 * 144 / 96 = 1200; with no usable reading
  // the size stays as it is.
  return MulDiv(logical, dpi > 0 ? dpi : 96, 96);
}

// The outer size of a window whose client area is `inner`.
SIZE outer_size(LogicalSize inner) {
  // An 800 by 600 client area at 120 dots per inch starts as 1000 by 750. The adjustment then
  // moves left and top below zero to make room for the frame, so the size has to be taken as a
  // difference.
  RECT rect{0, 0, scaled(inner.width), scaled(inner.height)};
  AdjustWindowRectEx(&rect, window_style, FALSE, 0);
  return {rect.right - rect.left, rect.bottom - rect.top};
}

// Runs the message loop until `done` holds; false when the loop was told to quit.
template <class Done>
bool pump_until(Done done) {
  MSG message;
  // The condition is tested before GetMessageW blocks, so an answer that came during the call
  // itself needs no further message.
  while (!done()) {
    const BOOL got = GetMessageW(&message, nullptr, 0, 0);
    if (got == 0) {
      // GetMessageW has taken the quit message off the queue; without posting it again run_loop()
      // would never see it and would go on waiting.
      PostQuitMessage(static_cast<int>(message.wParam));  // for the outer loop
      return false;
    }
    if (got < 0) return false;
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  return true;
}

void register_window_class(WNDPROC procedure) {
  HINSTANCE instance = GetModuleHandleW(nullptr);
  WNDCLASSEXW type{};
  type.cbSize = sizeof type;
  type.lpfnWndProc = procedure;
  type.hInstance = instance;
  type.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  // A class brush given as a system colour is the colour's index plus one, which keeps index zero
  // apart from a null brush.
  type.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
  type.lpszClassName = window_class;
  // The program's icon, where the executable carries one.
  type.hIcon =
      static_cast<HICON>(LoadImageW(instance, MAKEINTRESOURCEW(app_icon_resource), IMAGE_ICON,
                                    GetSystemMetrics(SM_CXICON), GetSystemMetrics(SM_CYICON), 0));
  type.hIconSm = static_cast<HICON>(LoadImageW(instance, MAKEINTRESOURCEW(app_icon_resource),
                                               IMAGE_ICON, GetSystemMetrics(SM_CXSMICON),
                                               GetSystemMetrics(SM_CYSMICON), 0));
  RegisterClassExW(&type);  // already registered: no matter
}

}  // namespace

struct WindowHost::Window {
  WindowHost* host = nullptr;
  std::string label;
  HWND handle = nullptr;
  std::optional<SIZE> min_outer;
  ComPtr<ICoreWebView2Controller> controller;
  std::shared_ptr<PageBinding> binding;
  // What the window was built from, for a view built again.
  WindowSpec spec;
  // While build_window (or a restart) waits on the web view, a close leaves the window's
  // record in place for it to end; `closed` says the user has closed it.
  bool starting = true;
  bool closed = false;

  void fit() const {
    if (!controller) return;
    RECT bounds;
    GetClientRect(handle, &bounds);
    controller->put_Bounds(bounds);
  }
  // The binding is detached while its controller still exists. Both pointers are empty afterwards,
  // so a second call does nothing.
  void release() {
    if (binding) binding->detach();
    binding.reset();
    if (controller) controller->Close();
    controller.Reset();
  }
};

WindowHost::WindowHost(Parts parts) : parts_(std::move(parts)), ui_(std::make_shared<UiQueue>()) {
  register_window_class(&WindowHost::window_procedure);
  if (!parts_.pages.notice) parts_.pages.notice = parts_.notice;
  // Answers may come from any thread; the queue outlives whoever posts late.
  parts_.pages.post_to_ui = [weak = std::weak_ptr<UiQueue>(ui_)](std::function<void()> task) {
    // With the queue already gone the task is dropped without being run.
    if (auto ui = weak.lock()) ui->post(std::move(task));
  };
}

WindowHost::~WindowHost() {
  for (auto& [label, window] : windows_) {
    window->release();
    // With the user data cleared, WM_DESTROY goes to the default procedure. Otherwise it would
    // reach closed(), which erases from the map this loop is walking.
    SetWindowLongPtrW(window->handle, GWLP_USERDATA, 0);
    DestroyWindow(window->handle);
  }
  windows_.clear();
  ui_->close();
}

// Makes the environment on first use and keeps it for later windows; restart() clears it so that
// the next call makes a new one. The wait handles other messages too, so window events can arrive
// before this returns.
std::expected<void, base::StartupError> WindowHost::ensure_environment() {
  if (environment_) return {};
  if (!parts_.environment) return std::unexpected("no WebView2 environment is available");
  auto folder = parts_.user_data_folder.wstring();
  // Shared with the completion, which may come after this has given up.
  struct Pending {
    std::optional<HRESULT> outcome;
    ComPtr<ICoreWebView2Environment> made;
  };
  auto pending = std::make_shared<Pending>();
  HRESULT started = parts_.environment(
      folder, callback<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler>(
                  [pending](HRESULT result, ICoreWebView2Environment* environment) {
                    pending->made = environment;
                    // Success without an object is turned into a failure, so a good result below
                    // always comes with an environment.
                    pending->outcome = SUCCEEDED(result) && !environment ? E_POINTER : result;
                    return S_OK;
                  })
                  .Get());
  if (SUCCEEDED(started) && !pump_until([&pending] { return pending->outcome.has_value(); }))
    return std::unexpected("the program was closed while the web view started");
  // When the call itself failed nothing was pumped and `outcome` may be empty, so it is read only
  // after a successful start.
  const HRESULT result = FAILED(started) ? started : *pending->outcome;
  ComPtr<ICoreWebView2Environment> made = std::move(pending->made);
  if (is_missing_runtime(result)) {
    if (parts_.notice) parts_.notice(missing_runtime_notice);
    return std::unexpected(std::string(missing_runtime_failure));
  }
  if (FAILED(result))
    return std::unexpected(describe("the WebView2 environment could not be created", result));
  environment_ = std::move(made);
  return {};
}

std::expected<void, base::StartupError> WindowHost::build_window(WindowSpec spec) {
  if (windows_.contains(spec.label))
    return std::unexpected("a window labelled " + spec.label + " already exists");
  if (auto ready = ensure_environment(); !ready) return ready;

  auto window = std::make_unique<Window>();
  window->host = this;
  window->label = spec.label;
  if (spec.min_inner_size) window->min_outer = outer_size(*spec.min_inner_size);
  const SIZE size = outer_size(spec.inner_size);
  const auto title = to_utf16(spec.title).value_or(L"");
  // The style lacks WS_VISIBLE, so the window stays hidden until start_view() has its page open.
  // Messages sent during creation find no user data yet and get the default handling.
  window->handle =
      CreateWindowExW(0, window_class, title.c_str(), window_style, CW_USEDEFAULT, CW_USEDEFAULT,
                      size.cx, size.cy, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
  if (!window->handle) return std::unexpected("the window could not be created");
  // Both this pointer and the map entry must be in place before start_view() pumps messages, so
  // that a close during the wait finds its record.
  SetWindowLongPtrW(window->handle, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(window.get()));
  window->spec = spec;
  Window* raw = window.get();
  windows_.emplace(spec.label, std::move(window));
  const std::string page = spec.page;
  auto started = start_view(raw, [&page](PageBinding& binding) { return binding.open(page); });
  if (!started) {
    drop(raw);
    return started;
  }
  return {};
}

// Ends a window whose start failed. If the user has already closed it, the handle is dead and only
// the record remains. Otherwise the user data is cleared before DestroyWindow, since WM_DESTROY
// would then follow a pointer to the freed record.
void WindowHost::drop(Window* raw) {
  HWND handle = raw->closed ? nullptr : raw->handle;
  raw->release();
  if (handle) SetWindowLongPtrW(handle, GWLP_USERDATA, 0);
  const std::string label = raw->label;
  windows_.erase(label);  // frees `raw`
  if (handle) DestroyWindow(handle);
}

// Serves both a new window and a restarted one; only `open` differs. On failure it leaves the
// record and whatever was made so far to the caller, which must call drop().
std::expected<void, base::StartupError> WindowHost::start_view(
    Window* raw, const std::function<HRESULT(PageBinding&)>& open) {
  using Failure = std::unexpected<base::StartupError>;
  const auto gone = [raw] { return raw->closed; };
  constexpr const char* closed_while_starting = "the program was closed while the web view started";

  // Completions hold this, not the window: one may come after the window has gone.
  struct Pending {
    std::optional<HRESULT> outcome;
    ComPtr<ICoreWebView2Controller> controller;
    bool abandoned = false;
  };
  auto pending = std::make_shared<Pending>();
  HRESULT started = environment_->CreateCoreWebView2Controller(
      raw->handle, callback<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler>(
                       [pending](HRESULT result, ICoreWebView2Controller* controller) {
                         // A web view made for a window that has gone goes with it.
                         if (pending->abandoned) {
                           // Nobody is left to own this controller, so it is closed here.
                           if (controller) controller->Close();
                           return S_OK;
                         }
                         pending->controller = controller;
                         pending->outcome = SUCCEEDED(result) && !controller ? E_POINTER : result;
                         return S_OK;
                       })
                       .Get());
  if (FAILED(started)) return Failure(describe("the web view could not be created", started));
  // Three things end the wait: the answer, the user closing this window, or a quit message.
  const bool pumped = pump_until([&] { return pending->outcome.has_value() || gone(); });
  if (!pending->outcome) {
    pending->abandoned = true;
    return Failure(closed_while_starting);
  }
  // The controller is stored even if the window has closed meanwhile, so that the caller's drop()
  // closes it through release().
  raw->controller = std::move(pending->controller);
  if (!pumped || gone()) return Failure(closed_while_starting);
  if (FAILED(*pending->outcome))
    return Failure(describe("the web view could not be created", *pending->outcome));

  ComPtr<ICoreWebView2> view;
  if (HRESULT got = raw->controller->get_CoreWebView2(&view); FAILED(got) || !view)
    return Failure(describe("the web view could not be reached", FAILED(got) ? got : E_POINTER));
  raw->fit();

  // Each window gets its own copy because the restart hook carries its label. A label, unlike a
  // pointer, is harmless once the window has gone: restart() simply does not find it.
  PageHost pages = parts_.pages;
  pages.restart = [this, label = raw->label](std::wstring address, int recoveries) {
    restart(label, address, recoveries);
  };
  // Working on a copy leaves raw->spec whole, so a restart can hand over the same hooks again.
  WindowSpec spec = raw->spec;  // the binding takes its hooks
  // Shared with the callback, which may still report after this function has returned early.
  auto scripts = std::make_shared<std::optional<HRESULT>>();
  raw->binding = PageBinding::attach(environment_, view, std::move(pages), spec,
                                     [scripts](HRESULT result) { *scripts = result; });
  if (!pump_until([&] { return scripts->has_value() || gone(); }) || gone())
    return Failure(closed_while_starting);
  if (FAILED(**scripts))
    return Failure(describe("the web view's page scripts could not be added", **scripts));
  if (HRESULT opened = open(*raw->binding); FAILED(opened))
    return Failure(describe("the first page could not be opened", opened));
  // From here a close is handled by closed(), which frees the record at once; until now that would
  // have pulled it from under this function.
  raw->starting = false;
  raw->controller->put_IsVisible(TRUE);
  ShowWindow(raw->handle, SW_SHOWNORMAL);
  UpdateWindow(raw->handle);
  return {};
}

// The browser process has gone, and the environment and the view with it.
// A window that cannot get a view again is closed rather than left dead.
void WindowHost::restart(const std::string& label, const std::wstring& address, int recoveries) {
  auto it = windows_.find(label);
  // A window still starting is left alone, so a second report during a rebuild does not begin
  // another one.
  if (it == windows_.end() || it->second->starting) return;
  Window* raw = it->second.get();
  raw->release();
  environment_.Reset();
  // Set before anything pumps messages: a close during the rebuild then only marks the record, and
  // `raw` stays valid until drop().
  raw->starting = true;
  auto started = ensure_environment();
  if (started)
    started = start_view(raw, [raw, &address, recoveries](PageBinding& binding) {
      return binding.reopen(raw->spec.page, address, recoveries);
    });
  if (started) return;
  drop(raw);
  if (windows_.empty()) PostQuitMessage(0);
}

// WM_CLOSE falls through to the default procedure, which destroys the window. That leads to
// closed() before SendMessageW returns, so the iterator must not be used afterwards.
void WindowHost::close_window(std::string_view label) {
  if (auto it = windows_.find(label); it != windows_.end())
    SendMessageW(it->second->handle, WM_CLOSE, 0, 0);
}

bool WindowHost::has_window(std::string_view label) const { return windows_.contains(label); }

void WindowHost::closed(const std::string& label) {
  auto it = windows_.find(label);
  if (it == windows_.end()) return;
  it->second->release();
  windows_.erase(it);
  if (windows_.empty()) PostQuitMessage(0);
}

void WindowHost::run_loop() {
  MSG message;
  // Zero means a quit message and -1 an error; both end the loop.
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
}

LRESULT CALLBACK WindowHost::window_procedure(HWND handle, UINT message, WPARAM wparam,
                                              LPARAM lparam) {
  // Null before build_window() has stored the record and after the window has been let go; such
  // messages get the default handling.
  auto* window = reinterpret_cast<Window*>(GetWindowLongPtrW(handle, GWLP_USERDATA));
  if (window) {
    switch (message) {
      case WM_SIZE:
        window->fit();
        return 0;
      case WM_SETFOCUS:
        if (window->controller)
          window->controller->MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON_PROGRAMMATIC);
        return 0;
      case WM_GETMINMAXINFO:
        if (window->min_outer) {
          auto* limits = reinterpret_cast<MINMAXINFO*>(lparam);
          // This limit applies to the outer size, which is why the minimum was converted with its
          // frame when the window was built.
          limits->ptMinTrackSize = {window->min_outer->cx, window->min_outer->cy};
        }
        return 0;
      case WM_DESTROY: {
        SetWindowLongPtrW(handle, GWLP_USERDATA, 0);
        if (window->starting) {
          window->closed = true;  // build_window ends it
          return 0;
        }
        // closed() erases the record that holds the label, so it is given a copy that outlives the
        // record.
        const std::string label = window->label;
        window->host->closed(label);  // frees `window`
        return 0;
      }
      default:
        break;
    }
  }
  return DefWindowProcW(handle, message, wparam, lparam);
}

}  // namespace quillon::shell::webview2
