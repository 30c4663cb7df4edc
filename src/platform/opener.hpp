#pragma once
// Opens an address with the system's default handler for it (the user's
// browser, mail program or telephone app). On Windows this is the shell's
// open action; here it is GIO's default handler for the URI.

#include <expected>
#include <memory>
#include <string>
#include <string_view>

namespace quillon::platform {

class UrlOpener {
 public:
  virtual ~UrlOpener() = default;
  // Returns once the handler has been asked; the error says why it was not.
  virtual std::expected<void, std::string> open(std::string_view url) = 0;
};

// The system's opener.
std::shared_ptr<UrlOpener> system_url_opener();

}  // namespace quillon::platform
