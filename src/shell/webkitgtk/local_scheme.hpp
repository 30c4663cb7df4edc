#pragma once
// Serves the local scheme's pages from the context's assets; `data` is the
// Shell::Impl.

#include <webkit/webkit.h>

namespace quillon::shell::webkitgtk {

void serve_local(WebKitURISchemeRequest* request, gpointer data);

}  // namespace quillon::shell::webkitgtk
