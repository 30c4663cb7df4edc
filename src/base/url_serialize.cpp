// An address written back out: the path and the whole serialization.
#include <string>

#include "base/url.hpp"

namespace quillon::base {

std::string Url::path() const {
  if (opaque_path_) return opaque_;
  std::string out;
  // Each segment brings its own slash, so {"a", ""} gives "/a/" and an empty list gives "".
  for (const auto& segment : segments_) out += "/" + segment;
  return out;
}

std::string Url::href() const {
  std::string out = scheme_ + ":";
  if (host_) {
    out += "//";
    if (!username_.empty() || !password_.empty()) {
      out += username_;
      if (!password_.empty()) out += ":" + password_;
      out += "@";
    }
    out += *host_;
    if (port_) out += ":" + std::to_string(*port_);
  } else if (!opaque_path_ && segments_.size() > 1 && segments_[0].empty()) {
    out += "/.";
  }
  out += path();
  if (query_) out += "?" + *query_;
  if (fragment_) out += "#" + *fragment_;
  return out;
}

}  // namespace quillon::base
