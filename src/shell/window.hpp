#pragma once
// What a window is built from: its label, first local page, title, sizes, the
// scripts its top frame runs at document start, and its navigation hook.
// A backend provides the window builder that honours every field
// (`AppHandle::set_build_window`).

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/url.hpp"

namespace quillon::shell {

struct LogicalSize {
  int width = 0;
  int height = 0;
};

// Which frame a navigation is for, as far as the web view tells.
enum class NavigationFrame {
  window,        // the window's own frame: a refusal may hand the address to the system
  window_again,  // the window's own, asked once more (its response): nothing handed on
  sub_frame,     // a frame inside the page: nothing is ever handed on
  new_window,    // never opens; the address may go to the system
};

// The window's one verdict on where its frames may go: true lets the
// navigation go ahead, and is never the answer for a new window.
using NavigationHook = std::function<bool(const base::Url& target, NavigationFrame frame)>;

// What both backends ask: the hook's verdict, or a window without one.
inline bool navigation_allowed(const NavigationHook& hook, const base::Url& target,
                               NavigationFrame frame) {
  const bool allowed = !hook || hook(target, frame);
  return allowed && frame != NavigationFrame::new_window;
}

struct WindowSpec {
  std::string label;
  std::string page;  // a local page, e.g. "index.html"
  std::string title;
  LogicalSize inner_size{800, 600};
  std::optional<LogicalSize> min_inner_size;
  std::vector<std::string> main_frame_scripts;  // document start, top frame only
  NavigationHook on_navigation;  // none: every navigation but a new window goes ahead
};

}  // namespace quillon::shell
