/*
 * Holds the two scripts that carry a call from page to native handler and back. The page API sends
 * "quillon-call" with numbered JSON text, the relay posts it with the document's address, and the
 * outcome returns as "quillon-answer", matched to its promise by id.
 */
#include "shell/page_scripts.hpp"

namespace quillon::shell {

// The id is written first because leading_call_id reads it only at the start of the text.
// Arguments that cannot be serialized reject at once and leave nothing pending. An entry is
// removed before its promise settles, so a repeated answer finds no call and is ignored.
const std::string_view page_api_script = R"js((() => {
  const pending = new Map();
  let next = 0;
  document.addEventListener("quillon-answer", (event) => {
    if (typeof event.detail !== "string") return;
    let answer;
    try { answer = JSON.parse(event.detail); } catch { return; }
    const call = pending.get(answer.id);
    if (!call) return;
    pending.delete(answer.id);
    if (answer.ok) call.resolve(answer.value); else call.reject(answer.error);
  });
  function invoke(command, args) {
    return new Promise((resolve, reject) => {
      const id = ++next;
      let text;
      try {
        text = JSON.stringify({ id, cmd: String(command), args: args === undefined ? {} : args });
      } catch (error) {
        reject(String(error));
        return;
      }
      pending.set(id, { resolve, reject });
      document.dispatchEvent(new CustomEvent("quillon-call", { detail: text }));
    });
  }
  Object.defineProperty(window, "isQuillonDesktop", { value: true, enumerable: true });
  Object.defineProperty(window, "quillonShell", {
    value: Object.freeze({ invoke }),
    enumerable: true,
  });
})();
)js";

// A rejected post is turned into an ordinary failed answer under the call's own id, so the page's
// promise still settles.
const std::string_view relay_script = R"js((() => {
  const handler = window.webkit.messageHandlers.quillon;
  const answer = (text) =>
    document.dispatchEvent(new CustomEvent("quillon-answer", { detail: text }));
  document.addEventListener("quillon-call", (event) => {
    const call = event.detail;
    if (typeof call !== "string") return;
    // The address is the relay's own reading of the document, never the
    // page's; it ends at the first line break, which no serialized address holds.
    handler.postMessage(document.URL + "\n" + call).then(
      (text) => answer(String(text)),
      (reason) => {
        let id = null;
        try { id = JSON.parse(call).id; } catch {}
        answer(JSON.stringify({ id, ok: false, error: String((reason && reason.message) || reason) }));
      });
  });
})();
)js";

}  // namespace quillon::shell
