#pragma once
// The answer of `check_update`: the newer release's version and notes, or null.

#include <optional>
#include <string>

namespace quillon::commands {

struct UpdateInfo {
  std::string version;
  std::optional<std::string> notes;
};

// {"version":…,"notes":…}, compact, in that order.
void serialize_update_info(const UpdateInfo& info, std::string& buffer);
// The answer text of `check_update`: the object, or null.
std::string serialize_update_result(const std::optional<UpdateInfo>& info);

}  // namespace quillon::commands
