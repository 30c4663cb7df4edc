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

// Answers true to let a navigation of the window's own (top-level) frame go
// ahead; a refusal may hand the address to the system.
using NavigationHook = std::function<bool(const base::Url& target)>;
// The same verdict without handing anything anywhere: asked where the web
// view does not yet say which frame a navigation is for.
using NavigationCheck = std::function<bool(const base::Url& target)>;

struct WindowSpec {
  std::string label;
  std::string page;  // a local page, e.g. "index.html"
  std::string title;
  LogicalSize inner_size{800, 600};
  std::optional<LogicalSize> min_inner_size;
  std::vector<std::string> main_frame_scripts;  // document start, top frame only
  NavigationHook on_navigation;                 // none: every navigation goes ahead
  NavigationCheck allows_navigation;            // agrees with on_navigation
};

}  // namespace quillon::shell
