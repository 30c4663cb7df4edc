// Every build but the automation build: no harness.

#include "shell/webkitgtk/harness.hpp"

namespace quillon::shell::webkitgtk {

std::expected<void, base::StartupError> start_harness(Shell::Impl&) { return {}; }

}  // namespace quillon::shell::webkitgtk
