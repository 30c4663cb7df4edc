#include <string>

#include "build_settings.hpp"
#include "commands/commands.hpp"

namespace quillon::commands {

void hosted_url_command(shell::CommandCall call) {
  // The build-time text as given: not parsed, no slash added.
  call.responder.resolve(nlohmann::json(std::string(build::app_url)));
}

}  // namespace quillon::commands
