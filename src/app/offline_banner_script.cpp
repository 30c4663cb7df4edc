#include "app/offline_banner_script.hpp"

#include <nlohmann/json.hpp>

namespace quillon::app {
namespace {

constexpr std::string_view placeholder = "__HOSTED__";
constexpr std::string_view local_placeholder = "__LOCAL__";

// Runs before the page's own scripts in every top-level document; it acts on
// the local origin only (scheme, host and port as the page's own address has them).
constexpr std::string_view script_template = R"js((function () {
  var hosted = __HOSTED__;
  var here = window.location;
  if (here.protocol + "//" + here.host !== __LOCAL__) return;
  if (here.pathname === "/" || here.pathname === "/index.html") return;
  Object.defineProperty(Object.getPrototypeOf(navigator), "onLine", {
    configurable: true,
    get: function () { return false; }
  });
  var shown = false;
  function check() {
    if (shown) return;
    fetch(new URL("/manifest.webmanifest", hosted).href, { mode: "no-cors", cache: "no-store" }).then(function () {
      // Another check may have won the race, or the body may not exist yet.
      if (shown || !document.body) return;
      shown = true;
      var bar = document.createElement("div");
      bar.setAttribute("role", "status");
      bar.setAttribute("style", "position:fixed;left:50%;bottom:16px;transform:translateX(-50%);z-index:2147483647;display:flex;gap:16px;align-items:center;padding:12px 16px;border-radius:12px;background:#12372a;color:#fff;font:14px/1.4 system-ui,sans-serif;box-shadow:0 8px 24px rgba(0,0,0,.25)");
      var text = document.createElement("span");
      text.textContent = "The connection is back. Finish the sale on screen, then open the full app to sync this till’s offline sales.";
      var button = document.createElement("button");
      button.type = "button";
      button.textContent = "Open Full App";
      button.setAttribute("style", "flex:none;padding:8px 14px;border:0;border-radius:8px;background:#5bc27a;color:#0b2018;font:600 14px system-ui,sans-serif;cursor:pointer");
      button.addEventListener("click", function () { window.location.replace("/index.html"); });
      bar.appendChild(text);
      bar.appendChild(button);
      document.body.appendChild(bar);
    }, function () {});
  }
  window.addEventListener("online", check);
  document.addEventListener("DOMContentLoaded", check);
  setInterval(check, 60000);
})();
)js";

}  // namespace

const std::string_view offline_banner_template = script_template;

namespace {

// A JSON string literal is a valid JS string literal; replacing bad UTF-8
// keeps a malformed address from throwing here.
std::string js_literal(std::string_view text) {
  return nlohmann::json(std::string(text))
      .dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

void fill(std::string& script, std::string_view placeholder_text, const std::string& literal) {
  for (auto at = script.find(placeholder_text); at != std::string::npos;
       at = script.find(placeholder_text, at + literal.size())) {
    script.replace(at, placeholder_text.size(), literal);
  }
}

}  // namespace

std::string offline_banner_script(std::string_view hosted_address, std::string_view local_origin) {
  std::string script(script_template);
  // The local origin first: the hosted address cannot then bring a placeholder in.
  fill(script, local_placeholder, js_literal(local_origin));
  fill(script, placeholder, js_literal(hosted_address));
  return script;
}

}  // namespace quillon::app
