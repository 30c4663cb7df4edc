// Serving the compiled-in table under the local origin: path to key, the
// fall-backs, content types and each page's completed security policy.
#include "context/serving.hpp"

#include <algorithm>
#include <array>

#include "base/percent_encoding.hpp"
#include "base/utf8.hpp"
#include "context/app_context.hpp"
#include "context/assets.hpp"
#include "context/configuration.hpp"

namespace quillon::context {
namespace {

// "/a\b//c/" -> "/a/b/c": the table key of a request path.
std::string table_key(std::string_view request_path) {
  // One trailing slash is removed before decoding, so "/" becomes empty and takes the index.html
  // branch. An encoded trailing slash survives this step but only yields an empty segment, which
  // the loop drops.
  if (request_path.ends_with('/')) request_path.remove_suffix(1);
  // Decoding comes before the split, so "%2F" and "%5C" separate segments just as the plain
  // characters do.
  std::string path = base::valid_utf8(base::percent_decode(request_path));
  if (path.empty()) {
    path = "index.html";
  } else {
    // Drops the leading slash that a request path is expected to carry; the loop puts one before
    // each segment it keeps.
    path.erase(0, 1);
  }
  std::string key;
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = path.find_first_of("/\\", start);
    if (end == std::string::npos) end = path.size();
    const std::string_view segment = std::string_view(path).substr(start, end - start);
    // Empty and "." segments disappear, while ".." stays in the key as ordinary text.
    if (!segment.empty() && segment != ".") {
      key += '/';
      key += segment;
    }
    start = end + 1;
  }
  // A path with no segments left, such as "//", gets the key "/" and not "/index.html".
  if (key.empty()) key = "/";
  return key;
}

// Returns a view into the path, without the dot. A dot before the last slash belongs to a
// directory, so "/v1.2/readme" has no extension.
std::string_view extension_of(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  const std::size_t dot = path.rfind('.');
  if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) {
    return {};
  }
  return path.substr(dot + 1);
}

struct KnownType {
  std::string_view extension;
  std::string_view type;
  bool by_content;  // images and fonts: the bytes decide when they are recognised
};

// Extensions must be in lower case here, because content_type_for folds only the letters of the
// path.
constexpr std::array<KnownType, 22> known_types = {{
    {"html", "text/html", false},       {"htm", "text/html", false},
    {"css", "text/css", false},         {"js", "text/javascript", false},
    {"mjs", "text/javascript", false},  {"json", "application/json", false},
    {"map", "application/json", false}, {"webmanifest", "application/manifest+json", false},
    {"txt", "text/plain", false},       {"xml", "application/xml", false},
    {"svg", "image/svg+xml", false},    {"wasm", "application/wasm", false},
    {"png", "image/png", true},         {"jpg", "image/jpeg", true},
    {"jpeg", "image/jpeg", true},       {"gif", "image/gif", true},
    {"webp", "image/webp", true},       {"ico", "image/x-icon", true},
    {"woff2", "font/woff2", true},      {"woff", "font/woff", true},
    {"ttf", "font/ttf", true},          {"otf", "font/otf", true},
}};

// Recognises a body by its leading bytes and returns an empty view when nothing matches.
// Signatures containing zero bytes need the explicit length 4, since a view made from the bare
// literal would end at its first zero.
std::string_view sniff(std::string_view body) {
  if (body.starts_with("\x89PNG\r\n\x1a\n")) return "image/png";
  if (body.starts_with("\xFF\xD8\xFF")) return "image/jpeg";
  if (body.starts_with("GIF87a") || body.starts_with("GIF89a")) return "image/gif";
  // The size test must come before substr, which throws when its start lies past the end. Bytes 4
  // to 7 hold the RIFF length, so they are skipped.
  if (body.size() >= 12 && body.starts_with("RIFF") && body.substr(8, 4) == "WEBP") {
    return "image/webp";
  }
  if (body.starts_with(std::string_view("\0\0\1\0", 4))) return "image/x-icon";
  if (body.starts_with("wOF2")) return "font/woff2";
  if (body.starts_with("wOFF")) return "font/woff";
  if (body.starts_with(std::string_view("\0\1\0\0", 4))) return "font/ttf";
  if (body.starts_with("OTTO")) return "font/otf";
  return {};
}

}  // namespace

// For by_content types a recognised signature beats the extension: PNG bytes under "a.jpg" give
// image/png, unrecognised bytes there give image/jpeg. Other listed extensions decide alone. The
// returned view points to static text, so it outlives both arguments.
std::string_view content_type_for(std::string_view path, std::string_view body) {
  const std::string_view ext = extension_of(path);
  for (const KnownType& known : known_types) {
    if (ext.size() != known.extension.size()) continue;
    if (!std::equal(ext.begin(), ext.end(), known.extension.begin(), [](char a, char b) {
          return (a >= 'A' && a <= 'Z' ? static_cast<char>(a - 'A' + 'a') : a) == b;
        })) {
      continue;
    }
    if (known.by_content) {
      const std::string_view sniffed = sniff(body);
      if (!sniffed.empty()) return sniffed;
    }
    return known.type;
  }
  // An unlisted or absent extension leaves the bytes to decide, with HTML as the last resort.
  const std::string_view sniffed = sniff(body);
  return sniffed.empty() ? std::string_view("text/html") : sniffed;
}

// Splits the policy at semicolons, normalises whitespace and rebuilds it in order. With the extra
// source X, "img-src *;; script-src  'self'" becomes "img-src *; script-src 'self' X". A policy
// without script-src gains none, so the extra sources are then not used.
std::string complete_csp(std::string_view policy, std::span<const std::string_view> protected_dirs,
                         std::span<const std::string_view> extra_script_sources) {
  auto is_space = [](char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
  };
  std::string out;
  std::size_t start = 0;
  while (start <= policy.size()) {
    std::size_t end = policy.find(';', start);
    if (end == std::string_view::npos) end = policy.size();
    std::string_view directive = policy.substr(start, end - start);
    start = end + 1;
    std::vector<std::string_view> words;
    std::size_t i = 0;
    while (i < directive.size()) {
      while (i < directive.size() && is_space(directive[i])) ++i;
      const std::size_t w = i;
      while (i < directive.size() && !is_space(directive[i])) ++i;
      if (i > w) words.push_back(directive.substr(w, i - w));
    }
    // Blank directives, as left by a doubled or trailing semicolon, are skipped so that no empty
    // entry reaches the output.
    if (words.empty()) continue;
    const std::string_view name = words.front();
    const bool is_protected =
        std::find(protected_dirs.begin(), protected_dirs.end(), name) != protected_dirs.end();
    if (name == "script-src" && !is_protected) {
      words.insert(words.end(), extra_script_sources.begin(), extra_script_sources.end());
    }
    if (!out.empty()) out += "; ";
    for (std::size_t k = 0; k < words.size(); ++k) {
      if (k != 0) out += ' ';
      out += words[k];
    }
  }
  return out;
}

// Gives no headers unless the status is 200, as the other fields are only filled when a table
// entry answered.
std::vector<std::pair<std::string, std::string>> ServedAsset::headers() const {
  std::vector<std::pair<std::string, std::string>> out;
  if (status != 200) return out;
  out.emplace_back("Content-Type", content_type);
  if (content_security_policy)
    out.emplace_back("Content-Security-Policy", *content_security_policy);
  return out;
}

ServedAsset serve_local_request(const AssetProvider& assets, std::string_view policy,
                                std::span<const std::string_view> protected_dirs,
                                std::string_view request_path) {
  const std::string key = table_key(request_path);
  // Tried in order, first hit wins: "/about" looks for "/about", "/about.html",
  // "/about/index.html", then "/index.html". An unknown path therefore gets the launcher page with
  // status 200; 404 remains only when that page is absent too.
  const std::array<std::string, 4> candidates = {key, key + ".html", key + "/index.html",
                                                 "/index.html"};
  ServedAsset served;
  for (const std::string& candidate : candidates) {
    std::optional<std::string> body = assets.get(candidate);
    if (!body) continue;
    served.status = 200;
    served.served_path = candidate;
    // The type describes the body that is sent, so a fall-back page is HTML.
    served.content_type = std::string(content_type_for(candidate, *body));
    // Tests the key that answered, not the requested one, so a page reached through a fall-back
    // gets its own script hashes in the policy.
    if (candidate.ends_with(".html")) {
      served.body = base::valid_utf8(*body);
      const std::vector<std::string_view> hashes = assets.script_hashes(candidate);
      served.content_security_policy = complete_csp(policy, protected_dirs, hashes);
    } else {
      // Other bodies go out byte for byte, because UTF-8 repair would damage binary data. The move
      // has to follow the content type check, which still reads the body.
      served.body = std::move(*body);
    }
    return served;
  }
  return served;
}

// The vector of views only has to last for this call, since the returned ServedAsset owns its
// strings.
ServedAsset AppContext::serve(std::string_view request_path) const {
  std::vector<std::string_view> protected_dirs(config.protected_csp_directives.begin(),
                                               config.protected_csp_directives.end());
  return serve_local_request(assets, config.content_security_policy, protected_dirs, request_path);
}

}  // namespace quillon::context
