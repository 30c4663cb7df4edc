#pragma once
// The shell's own page scripts. The page API lives in the page's world and
// talks, through DOM events carrying JSON text, to the relay, which lives in
// an isolated world of the top frame only and alone can reach the native
// message handler. Sub-frames get neither, so they hold no way in.
// A backend provides nothing here. The WebKitGTK backend injects both at
// document start into the top frame only and registers `message_handler` in
// `relay_world`; the WebView2 backend injects the page API beside a relay of
// its own (webview2/page_binding.hpp).

#include <string_view>

namespace quillon::shell {

// Name of the script world that holds the relay and the message handler.
inline constexpr std::string_view relay_world = "quillon-relay";
// Name of the native message handler inside that world.
inline constexpr std::string_view message_handler = "quillon";

// Defines window.isQuillonDesktop and window.quillonShell.invoke.
extern const std::string_view page_api_script;
// WebKit's relay: forwards page calls to the handler with the document's address.
extern const std::string_view relay_script;

}  // namespace quillon::shell
