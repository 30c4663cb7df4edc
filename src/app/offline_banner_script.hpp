#pragma once
// The connectivity script every compiled-in till page receives: it pins
// navigator.onLine to false and, once the hosted app answers again, shows a bar
// that takes the till back to the launcher.

#include <string>
#include <string_view>

#include "context/grants.hpp"

namespace quillon::app {

// The template as compiled in; it holds the placeholders "__HOSTED__" and
// "__LOCAL__" once each.
extern const std::string_view offline_banner_template;

// The script ready to install: the placeholders replaced by `hosted_address`
// (the hosted address's serialization, ending in "/") and `local_origin` (the
// origin the script acts on, "scheme://host[:port]") as JSON string literals.
std::string offline_banner_script(std::string_view hosted_address,
                                  std::string_view local_origin = context::local_origin);

}  // namespace quillon::app
