#include "commands/hosted_url_command.hpp"

#include <string>

#include "build_settings.hpp"

namespace quillon::commands {

void hosted_url_body(const Dependencies&, NoArgs, const shell::Responder& responder) {
  // The build-time text as given: not parsed, no slash added.
  responder.resolve(nlohmann::json(std::string(build::app_url)));
}

}  // namespace quillon::commands
