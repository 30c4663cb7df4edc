/*
 * Answers a request for a local page from the context's assets: the address is checked, the asset
 * fetched by its path, and status, content type, headers and body are put into one WebKit
 * response. An address that does not parse or is no local page ends in a "not found" error
 * instead.
 */
#include "shell/webkitgtk/local_scheme.hpp"

#include <memory>
#include <string>

#include "context/grants.hpp"
#include "context/serving.hpp"
#include "shell/webkitgtk/shell_state.hpp"

namespace quillon::shell::webkitgtk {

void serve_local(WebKitURISchemeRequest* request, gpointer data) {
  auto* shell = static_cast<Shell::Impl*>(data);
  auto url = base::Url::parse(webkit_uri_scheme_request_get_uri(request));
  if (!url || !context::is_local_page(*url)) {
    GErrorPtr error(g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "no such local page"));
    webkit_uri_scheme_request_finish_error(request, error.get());
    return;
  }
  context::ServedAsset served = shell->context.serve(url->path());
  // The stream takes the decoded body over instead of a second copy of it;
  // the body lives only until WebKit has read it.
  auto body = std::make_unique<std::string>(std::move(served.body));
  // Pointer and size are read before release() empties `body`, as the order in which a call's
  // arguments are evaluated is not fixed. The string stays on the heap, unmoved, so the pointer
  // holds until the free function deletes it.
  const auto* bytes_start = body->data();
  const auto size = body->size();
  GBytesPtr bytes(g_bytes_new_with_free_func(
      bytes_start, size, [](gpointer owned) { delete static_cast<std::string*>(owned); },
      body.release()));
  // The stream holds its own reference to the bytes, so ours may go when this function returns.
  GPtr<GInputStream> stream(g_memory_input_stream_new_from_bytes(bytes.get()));
  GPtr<WebKitURISchemeResponse> response(
      webkit_uri_scheme_response_new(stream.get(), static_cast<gint64>(size)));
  webkit_uri_scheme_response_set_status(response.get(), static_cast<guint>(served.status), nullptr);
  webkit_uri_scheme_response_set_content_type(response.get(), served.content_type.c_str());
  SoupHeadersPtr headers(soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE));
  for (const auto& [name, value] : served.headers())
    soup_message_headers_append(headers.get(), name.c_str(), value.c_str());
  // The response takes the headers over.
  webkit_uri_scheme_response_set_http_headers(response.get(), headers.release());
  webkit_uri_scheme_request_finish_with_response(request, response.get());
}

}  // namespace quillon::shell::webkitgtk
