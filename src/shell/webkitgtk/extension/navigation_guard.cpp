// Loaded into every web process of the window, and the only module loaded
// there. Only here is it known which frame a request is for: before the main
// frame's request for a web, mail or telephone address leaves, the window
// answers whether the address belongs in it. A refused request fails in place
// as "quillon-refused:{address}", which tells the window to hand the address
// on; sub-frames never load mail or telephone addresses and hand nothing on.

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <webkit/webkit-web-process-extension.h>

#include <cstring>
#include <string>
#include <string_view>

namespace {

std::string socket_path;  // the window's end, in a folder the sandbox lets in
int channel = -1;         // one connection per web process, kept open

bool write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

bool connect_channel() {
  if (channel >= 0) return true;
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (socket_path.empty() || socket_path.size() >= sizeof(address.sun_path)) {
    ::close(fd);
    return false;
  }
  std::memcpy(address.sun_path, socket_path.c_str(), socket_path.size() + 1);
  const socklen_t length = sizeof address;
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), length) != 0) {
    ::close(fd);
    return false;
  }
  channel = fd;
  return true;
}

// Blocks until the window answers; no answer is a refusal.
bool ask_window(const std::string& question) {
  for (int attempt = 0; attempt < 2; ++attempt) {
    if (!connect_channel()) return false;
    char answer = 0;
    if (write_all(channel, question) && ::recv(channel, &answer, 1, 0) == 1) return answer == '1';
    ::close(channel);
    channel = -1;
  }
  return false;
}

bool window_allows(guint64 page, const char* uri) {
  return ask_window(std::to_string(page) + ' ' + uri + '\n');
}

bool has_scheme(const char* uri, std::string_view scheme) {
  return g_ascii_strncasecmp(uri, scheme.data(), scheme.size()) == 0 && uri[scheme.size()] == ':';
}

gboolean on_send_request(WebKitWebPage* page, WebKitURIRequest* request,
                         WebKitURIResponse* redirected, gpointer) {
  const char* uri = webkit_uri_request_get_uri(request);
  if (!uri) return FALSE;
  const bool web = has_scheme(uri, "http") || has_scheme(uri, "https");
  if (!web && !has_scheme(uri, "mailto") && !has_scheme(uri, "tel")) return FALSE;
  // The page's address is the main frame's, its provisional one during a load.
  const char* page_uri = webkit_web_page_get_uri(page);
  const bool main_frame =
      g_strcmp0(uri, page_uri) == 0 ||
      (redirected && g_strcmp0(webkit_uri_response_get_uri(redirected), page_uri) == 0);
  if (main_frame ? window_allows(webkit_web_page_get_id(page), uri) : web) return FALSE;
  std::string refused = "quillon-refused:";
  if (main_frame) {
    char* escaped = g_uri_escape_string(uri, nullptr, FALSE);
    refused += escaped;
    g_free(escaped);
  }
  webkit_uri_request_set_uri(request, refused.c_str());
  return FALSE;
}

void on_page_created(WebKitWebProcessExtension*, WebKitWebPage* page, gpointer) {
  g_signal_connect(page, "send-request", G_CALLBACK(on_send_request), nullptr);
  // The window lets no web, mail or telephone address into a page until it
  // knows the guard stands in that page's process. Answered before the page
  // loads anything, since this blocks until the window has read it.
  ask_window(std::to_string(webkit_web_page_get_id(page)) + '\n');
}

}  // namespace

extern "C" G_MODULE_EXPORT void webkit_web_process_extension_initialize_with_user_data(
    WebKitWebProcessExtension* extension, GVariant* data) {
  if (data && g_variant_is_of_type(data, G_VARIANT_TYPE_STRING))
    socket_path = g_variant_get_string(data, nullptr);
  g_signal_connect(extension, "page-created", G_CALLBACK(on_page_created), nullptr);
}
