/*
 * Fetches one address per call and returns the HTTP status with the whole body in memory. The
 * address is parsed first, libcurl is set up once per process, and a new easy handle is then
 * configured, run and released inside the call, so no connection or option carries over to the
 * next request. While the transfer runs, libcurl hands the body piece by piece to the write
 * callback, which appends to the response that get returns.
 */
#include "update/http.hpp"

#include <curl/curl.h>

#include <memory>
#include <mutex>

#include "base/url.hpp"

namespace quillon::update::http {

namespace {

constexpr const char* user_agent = "quillon-updater/1.0";

// libcurl's global set-up has to come before the first handle; call_once keeps concurrent first
// requests from running it twice.
void global_init() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct EasyDeleter {
  void operator()(CURL* h) const { curl_easy_cleanup(h); }
};
struct SlistDeleter {
  void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};
// The room left is found by subtraction, which cannot wrap because the body never grows past
// max_body. A piece that fills it exactly is still taken.
std::size_t append_body(char* data, std::size_t size, std::size_t count, void* user) {
  auto* body = static_cast<std::vector<std::uint8_t>*>(user);
  // Answering less than given ends the transfer with a write error.
  if (size * count > max_body - body->size()) return 0;
  body->insert(body->end(), data, data + size * count);
  return size * count;
}

}  // namespace

Result<Response> get(const std::string& url, const std::string& accept,
                     const std::optional<std::filesystem::path>& ca_file,
                     const NetworkBounds& bounds) {
  // Read as browsers read addresses; libcurl gets the serialization.
  auto address = base::Url::parse(url);
  if (!address) return std::unexpected(Failure{"bad address: " + address.error()});
  global_init();
  std::unique_ptr<CURL, EasyDeleter> easy(curl_easy_init());
  if (!easy) return std::unexpected(Failure{"could not create an HTTP client"});
  std::unique_ptr<curl_slist, SlistDeleter> headers(
      curl_slist_append(nullptr, ("Accept: " + accept).c_str()));
  if (!headers) return std::unexpected(Failure{"out of memory"});

  Response response;
  CURL* h = easy.get();
  curl_easy_setopt(h, CURLOPT_URL, address->href().c_str());
  curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(h, CURLOPT_MAXREDIRS, 10L);
  // Never from https down to plain http.
  curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR,
                   address->scheme() == "https" ? "https" : "http,https");
  // This refuses an answer whose announced length is too large; append_body catches one that
  // announces none.
  curl_easy_setopt(h, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(max_body));
  // libcurl keeps only the pointer to this list, so `headers` must outlive the transfer.
  curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers.get());
  curl_easy_setopt(h, CURLOPT_USERAGENT, user_agent);
  curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
  // Keeps libcurl from using signals for its timeouts, which would be unsafe with several threads.
  curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(bounds.connect.count()));
  curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, static_cast<long>(bounds.stall.count()));
  if (ca_file) curl_easy_setopt(h, CURLOPT_CAINFO, ca_file->string().c_str());
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, append_body);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, &response.body);

  CURLcode rc = curl_easy_perform(h);
  // Only the body's bound stops a write.
  if (rc == CURLE_FILESIZE_EXCEEDED || rc == CURLE_WRITE_ERROR) {
    return std::unexpected(Failure{"the answer is larger than 512 MiB"});
  }
  if (rc != CURLE_OK) return std::unexpected(Failure{curl_easy_strerror(rc)});
  // After redirects this is the status of the last answer.
  curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &response.status);
  return response;
}

bool is_absolute_url(const std::string& text) { return base::Url::parse(text).has_value(); }

}  // namespace quillon::update::http
