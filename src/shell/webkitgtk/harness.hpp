#pragma once
// The automation harness's hold on the shell. The automation build links
// automation_harness.cpp; every other build links no_harness.cpp, where the
// harness does nothing and the hooks stay empty.

#include <expected>

#include "shell/webkitgtk/shell_state.hpp"

namespace quillon::shell::webkitgtk {

// Once the shell is built, before the loop runs; the error ends start-up.
std::expected<void, base::StartupError> start_harness(Shell::Impl& shell);

}  // namespace quillon::shell::webkitgtk
