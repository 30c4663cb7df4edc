#pragma once
// Serving the compiled-in pages under the local origin: the request path
// mapped to a table key, the content type, and each page's content security
// policy completed with its script hashes.

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "context/assets.hpp"

namespace quillon::context {

// The policy for one served page: `extra_script_sources` appended to
// script-src unless it is protected; directives joined with "; ".
std::string complete_csp(std::string_view policy, std::span<const std::string_view> protected_dirs,
                         std::span<const std::string_view> extra_script_sources);

struct ServedAsset {
  int status = 404;         // 200, or 404 when nothing answered
  std::string served_path;  // the table key that answered
  std::string content_type;
  std::optional<std::string> content_security_policy;  // HTML pages only
  std::string body;

  std::vector<std::pair<std::string, std::string>> headers() const;
};

// Serves `request_path` (the path of an address under the local origin, still
// percent-encoded): falls back to "<key>.html", "<key>/index.html", then the
// launcher page "/index.html".
ServedAsset serve_local_request(const AssetProvider& assets, std::string_view policy,
                                std::span<const std::string_view> protected_dirs,
                                std::string_view request_path);

// Content type of a served body, by the extension of its path and its bytes.
std::string_view content_type_for(std::string_view path, std::string_view body);

}  // namespace quillon::context
