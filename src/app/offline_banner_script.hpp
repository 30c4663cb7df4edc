#pragma once
// The connectivity script every compiled-in till page receives: it pins
// navigator.onLine to false and, once the hosted app answers again, shows a bar
// that takes the till back to the launcher.

#include <string>
#include <string_view>

namespace quillon::app {

// The template as compiled in; it holds the placeholder "__HOSTED__" once.
extern const std::string_view offline_banner_template;

// The script ready to install: the placeholder replaced by `hosted_address`
// (the hosted address's serialization, ending in "/") as a JSON string literal.
std::string offline_banner_script(std::string_view hosted_address);

}  // namespace quillon::app
