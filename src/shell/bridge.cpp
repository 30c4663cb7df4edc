/*
 * Turns one relay message into one answer. Bridge::handle parses the text, checks that the calling
 * document is the one the window has committed and that the authority grants the command, then
 * answers it directly or passes it to a plug-in or the command handler. Both get a Responder that
 * wraps the relay's reply, so the answer may come later and from another thread. Text that cannot
 * be read gets no reply from handle; unreadable_answer builds one for backends that need it.
 */
#include "shell/bridge.hpp"

#include <cstdint>

#include "base/json_depth.hpp"
#include "base/url.hpp"
#include "context/configuration.hpp"

namespace quillon::shell {

std::string not_allowed_text(std::string_view command) {
  return "command " + std::string(command) + " not allowed for this page";
}

std::string not_found_text(std::string_view command) {
  return "command " + std::string(command) + " not found";
}

// The value is spliced in unparsed, so it must be valid JSON: id 7, true and "[1]" give
// {"id":7,"ok":true,"value":[1]}.
std::string answer_text(const nlohmann::json& id, bool ok, std::string_view value_json) {
  std::string text = R"({"id":)" + id.dump();
  text += ok ? R"(,"ok":true,"value":)" : R"(,"ok":false,"error":)";
  text += value_json;
  text += '}';
  return text;
}

// Reads the number by hand because the rest of the text may not parse. {"id":12,"cmd" gives 12,
// while {"id":1.5, stops at the point and gives null.
nlohmann::json leading_call_id(std::string_view call_text) {
  constexpr std::string_view head = R"({"id":)";
  if (!call_text.starts_with(head)) return nullptr;
  auto rest = call_text.substr(head.size());
  // The page API numbers its calls from 1 up; a number that is not a plain
  // whole one (or past the page's exact integers) names no call.
  constexpr std::uint64_t largest = (std::uint64_t{1} << 53) - 1;
  std::uint64_t id = 0;
  std::size_t digits = 0;
  for (; digits < rest.size() && rest[digits] >= '0' && rest[digits] <= '9'; ++digits) {
    // Refuses a seventeenth digit, which keeps the sum far below the 64-bit limit, and a leading
    // zero such as 07, which JSON does not allow.
    if (digits == 16 || (digits == 1 && rest[0] == '0')) return nullptr;
    id = id * 10 + static_cast<std::uint64_t>(rest[digits] - '0');
  }
  if (digits == 0 || id > largest || digits == rest.size() ||
      (rest[digits] != ',' && rest[digits] != '}'))
    return nullptr;
  return id;
}

std::string unreadable_answer(std::string_view call_text) {
  return answer_text(leading_call_id(call_text), false,
                     nlohmann::json(std::string(unreadable_call_text)).dump());
}

// Paths are left out of the comparison, so moving within one origin does not invalidate a call.
bool same_document_origin(const base::Url& document, std::string_view committed_url) {
  auto committed = base::Url::parse(committed_url);
  if (!committed) return false;
  return document.scheme() == committed->scheme() && document.host() == committed->host() &&
         document.port() == committed->port();
}

Bridge::Bridge(std::shared_ptr<AppHandle> app, context::CommandAuthority authority,
               CommandHandler handler, std::vector<Plugin> plugins)
    : app_(std::move(app)),
      authority_(std::move(authority)),
      handler_(std::move(handler)),
      plugins_(std::move(plugins)) {}

std::expected<void, base::StartupError> Bridge::add_capability(
    const context::Capability& capability) {
  std::lock_guard lock(mutex_);
  return authority_.add_capability(capability);
}

bool Bridge::allows(std::string_view command, std::string_view window_label,
                    const base::Url& page) const {
  // Released on return, before handle runs a plug-in or handler, so that code can call
  // add_capability on the same thread without deadlocking on this non-recursive mutex.
  std::lock_guard lock(mutex_);
  return authority_.allows(command, window_label, page);
}

bool Bridge::handle(std::string_view window_label, std::string_view committed_url,
                    std::string_view relay_url, std::string_view call_text,
                    std::function<void(std::string)> reply) {
  // Over-deep text is refused here, before any part of it is copied.
  auto document = base::parse_json_within_depth(call_text);
  // The object check must precede value(), which throws on any other JSON type.
  if (!document || !document->is_object()) return false;
  nlohmann::json& parsed = *document;
  // A missing id becomes null and is echoed as null, which matches no pending call in the page.
  auto id = parsed.value("id", nlohmann::json());
  auto cmd = parsed.find("cmd");
  if (cmd == parsed.end() || !cmd->is_string()) return false;
  const std::string command = cmd->get<std::string>();
  // Read once; everything after compares and hands on this value.
  auto document_url = base::Url::parse(relay_url);

  // A document that is no longer (or not yet) the window's committed one
  // holds nothing, whatever its address says.
  if (!document_url || !same_document_origin(*document_url, committed_url) ||
      !allows(command, window_label, *document_url)) {
    // Dumping the text as JSON quotes and escapes it, so a command name holding a quote mark
    // cannot break the answer.
    reply(answer_text(id, false, nlohmann::json(not_allowed_text(command)).dump()));
    return true;
  }

  // The two queries of the shell's default commands that a page may ask and
  // the shell itself answers.
  if (command == "app.version" || command == "app.installer_kind") {
    const std::string_view value =
        command == "app.version" ? context::app_identity().version : context::installer_kind;
    reply(answer_text(id, true, nlohmann::json(std::string(value)).dump()));
    return true;
  }

  // A call without args reaches its handler as an empty object, not as null.
  Payload payload = nlohmann::json::object();
  if (auto args = parsed.find("args"); args != parsed.end()) payload = *args;
  Responder responder([id, reply = std::move(reply)](bool resolved, AnswerText value) {
    reply(answer_text(id, resolved, value.json));
  });
  // The call gets copies of the command and responder, because both are still needed below after
  // the call has been moved away.
  CommandCall call{command, std::move(payload),
                   CallingPage{std::string(window_label), std::move(*document_url)}, responder,
                   app_};

  constexpr std::string_view plugin_prefix = "plugin:";
  if (command.starts_with(plugin_prefix)) {
    auto rest = std::string_view(command).substr(plugin_prefix.size());
    auto bar = rest.find('|');
    // For "plugin:store|get" the name is "store". Without a bar, substr takes the whole rest, and
    // the npos test below refuses the call.
    auto name = rest.substr(0, bar);
    for (const auto& plugin : plugins_) {
      if (plugin.name == name && bar != rest.npos && plugin.commands &&
          plugin.commands(std::move(call)))
        return true;
    }
    responder.reject(not_found_text(command));
    return true;
  }
  // The handler is tested first because calling an empty std::function throws. A rejection after
  // the handler has already answered is dropped by the responder.
  if (!handler_ || !handler_(std::move(call))) responder.reject(not_found_text(command));
  return true;
}

}  // namespace quillon::shell
