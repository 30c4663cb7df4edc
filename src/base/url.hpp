#pragma once
// An absolute URL parsed the way browsers parse it (WHATWG URL Standard, no
// base URL): scheme, credentials, host, port, path, query and fragment, with
// the serialization and origin the navigation policy and the grants compare.

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillon::base {

// A tuple origin (scheme, host, port) or an opaque one. Opaque origins equal
// nothing, not even themselves.
struct Origin {
  bool opaque = true;
  std::string scheme;
  std::string host;                   // serialized host
  std::optional<std::uint16_t> port;  // null for the scheme's default

  // "scheme://host[:port]", or "null" when opaque.
  std::string serialize() const;
  bool operator==(const Origin& other) const;
};

class Url {
 public:
  // Parses an absolute URL; the error names why it does not parse.
  static std::expected<Url, std::string> parse(std::string_view input);

  // The scheme's default port: 21 ftp, 80 http and ws, 443 https and wss.
  static std::optional<std::uint16_t> default_port(std::string_view scheme);
  static bool is_special(std::string_view scheme);

  const std::string& scheme() const { return scheme_; }  // lower case, no ':'
  const std::string& username() const { return username_; }
  const std::string& password() const { return password_; }
  const std::optional<std::string>& host() const { return host_; }  // serialized
  std::optional<std::uint16_t> port() const { return port_; }       // null when default
  std::string path() const;                                         // serialized path
  bool has_opaque_path() const { return opaque_path_; }
  const std::optional<std::string>& query() const { return query_; }        // without '?'
  const std::optional<std::string>& fragment() const { return fragment_; }  // without '#'

  std::string href() const;  // the full serialization
  Origin origin() const;

  bool operator==(const Url& other) const { return href() == other.href(); }

 private:
  friend class UrlParser;
  std::string scheme_;
  std::string username_;
  std::string password_;
  std::optional<std::string> host_;
  std::optional<std::uint16_t> port_;
  bool opaque_path_ = false;
  std::string opaque_;                 // the opaque path
  std::vector<std::string> segments_;  // the hierarchical path
  std::optional<std::string> query_;
  std::optional<std::string> fragment_;
};

}  // namespace quillon::base
