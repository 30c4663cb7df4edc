#pragma once
// The updater's HTTP client (libcurl): verified TLS, the updater's network
// bounds, whole body in memory up to `max_body`.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "update/result.hpp"
#include "update/updater.hpp"

namespace quillon::update::http {

// Beyond any real installer; a larger answer is a failure, not held.
inline constexpr std::size_t max_body = std::size_t{512} << 20;

struct Response {
  long status = 0;
  std::vector<std::uint8_t> body;
};

// A failed request (resolution, connection, TLS, transfer, a bound passed) is
// a failure; any HTTP status is a response.
Result<Response> get(const std::string& url, const std::string& accept,
                     const std::optional<std::filesystem::path>& ca_file,
                     const NetworkBounds& bounds);

// True when the text reads as an absolute URL (the URL value's parser).
bool is_absolute_url(const std::string& text);

}  // namespace quillon::update::http
