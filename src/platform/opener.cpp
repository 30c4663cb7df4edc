/*
 * Opens addresses through GIO, or appends them to a log file when a harness build names one, with
 * system_url_opener choosing between the two behind UrlOpener.
 */
#include "platform/opener.hpp"

#include <gio/gio.h>

#if defined(QLN_AUTOMATION_HARNESS)
#include <cstdlib>
#include <fstream>
#endif

namespace quillon::platform {

namespace {

class GioOpener final : public UrlOpener {
 public:
  std::expected<void, std::string> open(std::string_view url) override {
    GError* error = nullptr;
    // A string_view need not end in a zero byte, which the C call requires.
    std::string text(url);
    if (g_app_info_launch_default_for_uri(text.c_str(), nullptr, &error)) return {};
    // The message is copied before the GError that owns it is freed.
    std::string reason = error ? error->message : "no handler";
    if (error) g_error_free(error);
    return std::unexpected(reason);
  }
};

#if defined(QLN_AUTOMATION_HARNESS)
// The window tests read what would have been opened; nothing is opened.
class RecordingOpener final : public UrlOpener {
 public:
  explicit RecordingOpener(std::string path) : path_(std::move(path)) {}
  std::expected<void, std::string> open(std::string_view url) override {
    // The temporary stream closes at the end of this statement, so the address is flushed before
    // open returns.
    std::ofstream(path_, std::ios::app) << url << '\n';
    return {};
  }

 private:
  std::string path_;
};
#endif

}  // namespace

std::shared_ptr<UrlOpener> system_url_opener() {
#if defined(QLN_AUTOMATION_HARNESS)
  // An unset or empty variable falls through to the GIO opener, even in a harness build.
  if (const char* log = std::getenv("QLN_TEST_OPENER_LOG"); log && *log)
    return std::make_shared<RecordingOpener>(log);
#endif
  return std::make_shared<GioOpener>();
}

}  // namespace quillon::platform
