// The parser: an absolute address read part by part into a Url.
#include <string>

#include "base/percent_encoding.hpp"
#include "base/url.hpp"
#include "base/url_host.hpp"
#include "base/url_text.hpp"

namespace quillon::base {

namespace {

using url_text::is_alpha;
using url_text::is_digit;
using url_text::lower;

bool is_single_dot(std::string_view s) { return s == "." || s == "%2e" || s == "%2E"; }
// The two-character case is settled at once; longer spellings are lowered first, so "%2E." and
// ".%2e" both match.
bool is_double_dot(std::string_view s) {
  if (s.size() == 2) return s == "..";
  std::string low;
  for (char c : s) low += lower(c);
  return low == ".%2e" || low == "%2e." || low == "%2e%2e";
}

}  // namespace

// Fills the private fields of a Url, which names it a friend. parse splits off the scheme,
// fragment, query and authority; with_path then breaks up a hierarchical path and finishes the
// object.
class UrlParser {
 public:
  static std::expected<Url, std::string> parse(std::string_view raw) {
    // Trim C0 controls and spaces, drop tabs and newlines anywhere.
    while (!raw.empty() && static_cast<unsigned char>(raw.front()) <= 0x20) raw.remove_prefix(1);
    while (!raw.empty() && static_cast<unsigned char>(raw.back()) <= 0x20) raw.remove_suffix(1);
    // The views taken below point into this string, so it has to live until the parse ends.
    std::string input;
    for (char c : raw)
      if (c != '\t' && c != '\n' && c != '\r') input += c;

    Url url;
    std::size_t colon = 0;
    if (input.empty() || !is_alpha(input[0])) return std::unexpected("missing scheme");
    // The first character is known to be a letter, so the scheme has at least one character when
    // the scan stops.
    while (colon < input.size() &&
           (is_alpha(input[colon]) || is_digit(input[colon]) || input[colon] == '+' ||
            input[colon] == '-' || input[colon] == '.'))
      ++colon;
    if (colon == input.size() || input[colon] != ':') return std::unexpected("missing scheme");
    // Lowered here because the scheme comparisons that follow are exact: "HTTP" has to become
    // "http" to count as special.
    for (std::size_t i = 0; i < colon; ++i) url.scheme_ += lower(input[i]);
    std::string_view rest = std::string_view(input).substr(colon + 1);

    // Fragment and query come off the end first.
    if (auto hash = rest.find('#'); hash != rest.npos) {
      url.fragment_ = percent_encode(rest.substr(hash + 1), EncodeSet::fragment);
      rest = rest.substr(0, hash);
    }
    // Searched only after the fragment is gone, so a '?' behind the '#' stays in the fragment:
    // "a:b?c#d?e" has the query "c" and the fragment "d?e".
    std::optional<std::string_view> query;
    if (auto q = rest.find('?'); q != rest.npos) {
      query = rest.substr(q + 1);
      rest = rest.substr(0, q);
    }
    const bool is_special = Url::is_special(url.scheme_);
    if (query)
      url.query_ = percent_encode(*query, is_special ? EncodeSet::special_query : EncodeSet::query);

    // Special schemes also take a backslash as a separator; for others it is ordinary text.
    auto is_sep = [is_special](char c) { return c == '/' || (is_special && c == '\\'); };

    if (url.scheme_ == "file") {
      if (rest.size() >= 2 && is_sep(rest[0]) && is_sep(rest[1])) {
        rest.remove_prefix(2);
        std::size_t end = 0;
        while (end < rest.size() && !is_sep(rest[end])) ++end;
        auto host_text = rest.substr(0, end);
        rest.remove_prefix(end);
        if (host_text.empty()) {
          url.host_ = "";
        } else {
          auto host = parse_host(host_text, true);
          if (!host) return std::unexpected(host.error());
          url.host_ = *host == "localhost" ? "" : *host;
        }
      } else {
        url.host_ = "";
      }
      return with_path(std::move(url), rest, true);
    }

    if (is_special || (rest.size() >= 2 && rest[0] == '/' && rest[1] == '/')) {
      if (is_special) {
        while (!rest.empty() && is_sep(rest.front())) rest.remove_prefix(1);
      } else {
        rest.remove_prefix(2);
      }
      std::size_t end = 0;
      while (end < rest.size() && !is_sep(rest[end])) ++end;
      auto authority = rest.substr(0, end);
      rest.remove_prefix(end);
      // The last '@' ends the credentials, so "a@b@c" has the user text "a@b" and the host "c".
      if (auto at = authority.rfind('@'); at != authority.npos) {
        auto userinfo = authority.substr(0, at);
        authority.remove_prefix(at + 1);
        // The first colon splits name from password, and later ones stay in the password. Without
        // a colon, substr takes the whole text as the name.
        auto colon_at = userinfo.find(':');
        url.username_ = percent_encode(userinfo.substr(0, colon_at), EncodeSet::userinfo);
        if (colon_at != userinfo.npos)
          url.password_ = percent_encode(userinfo.substr(colon_at + 1), EncodeSet::userinfo);
        if (authority.empty()) return std::unexpected("credentials without a host");
      }
      // The port's colon is the last one outside brackets.
      std::string_view host_text = authority;
      std::optional<std::string_view> port_text;
      bool in_brackets = false;
      // The scan stops at the first colon outside brackets, so "[::1]:80" splits after the "]".
      // With "a:b:1" the port text is "b:1", which the digit test refuses.
      for (std::size_t i = 0; i < authority.size(); ++i) {
        if (authority[i] == '[') in_brackets = true;
        if (authority[i] == ']') in_brackets = false;
        if (authority[i] == ':' && !in_brackets) {
          host_text = authority.substr(0, i);
          port_text = authority.substr(i + 1);
          break;
        }
      }
      if (host_text.empty()) {
        if (is_special) return std::unexpected("empty host");
        if (port_text || !url.username_.empty() || !url.password_.empty())
          return std::unexpected("empty host");
        url.host_ = "";
      } else {
        auto host = parse_host(host_text, is_special);
        if (!host) return std::unexpected(host.error());
        url.host_ = *host;
      }
      // A colon with nothing behind it is accepted and leaves the port null.
      if (port_text && !port_text->empty()) {
        std::uint32_t port = 0;
        for (char c : *port_text) {
          if (!is_digit(c)) return std::unexpected("invalid port");
          port = port * 10 + (c - '0');
          // Tested after each digit, so the 32-bit value cannot overflow however many digits
          // follow.
          if (port > 65535) return std::unexpected("port out of range");
        }
        if (Url::default_port(url.scheme_) != port) url.port_ = static_cast<std::uint16_t>(port);
      }
      return with_path(std::move(url), rest, is_special);
    }

    // One leading slash means a hierarchical path without a host; host_ stays null.
    if (!rest.empty() && rest[0] == '/') return with_path(std::move(url), rest, false);

    // What remains, as in "mailto:x", is kept as one string; its dots and slashes are not treated
    // as segments.
    url.opaque_path_ = true;
    url.opaque_ = percent_encode(rest, EncodeSet::c0_control);
    return url;
  }

 private:
  static std::expected<Url, std::string> with_path(Url url, std::string_view rest,
                                                   bool is_special) {
    auto is_sep = [is_special](char c) { return c == '/' || (is_special && c == '\\'); };
    if (rest.empty()) {
      if (is_special) url.segments_.push_back("");
      return url;
    }
    // Only one separator is removed, since each further one marks an empty segment.
    if (is_sep(rest.front())) rest.remove_prefix(1);
    while (true) {
      std::size_t end = 0;
      while (end < rest.size() && !is_sep(rest[end])) ++end;
      auto segment = rest.substr(0, end);
      bool last = end == rest.size();
      // A ".." drops the segment before it and does nothing at the root. At the end it also leaves
      // an empty segment to keep the trailing slash: "/a/b/.." becomes "/a/".
      if (is_double_dot(segment)) {
        if (!url.segments_.empty()) url.segments_.pop_back();
        if (last) url.segments_.push_back("");
      } else if (is_single_dot(segment)) {
        if (last) url.segments_.push_back("");
      } else {
        url.segments_.push_back(percent_encode(segment, EncodeSet::path));
      }
      if (last) break;
      rest.remove_prefix(end + 1);
    }
    return url;
  }
};

std::expected<Url, std::string> Url::parse(std::string_view input) {
  return UrlParser::parse(input);
}

}  // namespace quillon::base
