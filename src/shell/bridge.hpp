#pragma once
// The command bridge's web-view-free core: reads one message from a page's
// relay, checks the command authority for the calling window and top-level
// document, routes the call to a plug-in or the command handler, and writes
// the answer the relay hands back to the page.
// A backend provides nothing here: it hands each relay message to
// `Bridge::handle` and delivers the answer on its UI thread.

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "context/grants.hpp"
#include "shell/app_handle.hpp"
#include "shell/command_call.hpp"
#include "shell/shell.hpp"

namespace quillon::shell {

// The shell's own refusal texts (plain strings, never objects).
std::string not_allowed_text(std::string_view command);
std::string not_found_text(std::string_view command);

// The JSON text the relay gets back: {"id":…,"ok":true,"value":…} or
// {"id":…,"ok":false,"error":…}. `value_json` is JSON text, kept as written.
std::string answer_text(const nlohmann::json& id, bool ok, std::string_view value_json);

// The refusal of a call the bridge cannot read (not UTF-8, not JSON, nested
// too deep, not a call).
inline constexpr std::string_view unreadable_call_text = "the call could not be read";

// The call's number as the page API writes it, first and before the arguments
// ({"id":N,…}), so that a call whose arguments cannot be read is still
// answered by number; null when the text does not begin so.
nlohmann::json leading_call_id(std::string_view call_text);

// The answer to a call the bridge cannot read, for a backend whose relay
// cannot reject it by itself: the page API's rejection with the refusal text.
std::string unreadable_answer(std::string_view call_text);

class Bridge {
 public:
  Bridge(std::shared_ptr<AppHandle> app, context::CommandAuthority authority,
         CommandHandler handler, std::vector<Plugin> plugins);

  // One call from the relay in the top frame of the window `window_label`:
  // the document's address as the relay read it, and the page's call text
  // {"id":…,"cmd":…,"args":…}. `committed_url` is the window's committed
  // top-level address. `reply` gets the answer text once, from whichever
  // thread answers. False for a call that cannot be read, which gets none.
  bool handle(std::string_view window_label, std::string_view committed_url,
              std::string_view document_url, std::string_view call_text,
              std::function<void(std::string)> reply);

  std::expected<void, base::StartupError> add_capability(const context::Capability& capability);
  bool allows(std::string_view command, std::string_view window_label, const base::Url& page) const;

 private:
  std::shared_ptr<AppHandle> app_;
  // Guards authority_ alone, which set-up may grow while workers read it; the
  // other members are fixed once the bridge is built.
  mutable std::mutex mutex_;
  context::CommandAuthority authority_;
  CommandHandler handler_;
  std::vector<Plugin> plugins_;
};

// True when the committed address parses and shares the document's scheme,
// host and port: the relay's document address must belong to the document the
// window has committed.
bool same_document_origin(const base::Url& document, std::string_view committed_url);

}  // namespace quillon::shell
