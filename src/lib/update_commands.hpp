#pragma once
// The two update commands: `check_update` answers the newer release or null and
// never rejects; `install_update` downloads, verifies and starts the installer,
// ending the program, or rejects with the one "update_failed" error.

#include <optional>
#include <string>

#include "shell/command_call.hpp"

namespace quillon::lib {

struct UpdateInfo {
  std::string version;
  std::optional<std::string> notes;
};

// {"version":…,"notes":…}, compact, in that order.
void serialize_update_info(const UpdateInfo& info, std::string& buffer);
// The answer text of `check_update`: the object, or null.
std::string serialize_update_result(const std::optional<UpdateInfo>& info);

void check_update_command(shell::CommandCall call);
void install_update_command(shell::CommandCall call);

}  // namespace quillon::lib
