// What an address's scheme implies (special or not, its default port) and the
// origin the navigation policy and the grants compare.
#include <string>

#include "base/url.hpp"

namespace quillon::base {

std::optional<std::uint16_t> Url::default_port(std::string_view scheme) {
  if (scheme == "http" || scheme == "ws") return 80;
  if (scheme == "https" || scheme == "wss") return 443;
  if (scheme == "ftp") return 21;
  return std::nullopt;
}

bool Url::is_special(std::string_view scheme) {
  return default_port(scheme).has_value() || scheme == "file";
}

Origin Url::origin() const {
  if (scheme_ == "blob") {
    auto inner = Url::parse(path());
    if (inner && (inner->scheme() == "http" || inner->scheme() == "https")) return inner->origin();
    return {};
  }
  if (default_port(scheme_)) return Origin{false, scheme_, host_.value_or(""), port_};
  return {};
}

std::string Origin::serialize() const {
  if (opaque) return "null";
  std::string out = scheme + "://" + host;
  if (port) out += ":" + std::to_string(*port);
  return out;
}

bool Origin::operator==(const Origin& other) const {
  if (opaque || other.opaque) return false;
  return scheme == other.scheme && host == other.host && port == other.port;
}

}  // namespace quillon::base
