#pragma once
// The update commands, as tasks on the async runtime with their network work
// on the network pool. `check_update` answers the newer release or null and
// never rejects; `install_update` downloads, verifies and starts the installer,
// ending the program, or rejects with "update_failed". Without an updater there
// is nothing to check.

#include "commands/commands.hpp"

namespace quillon::commands {

void check_update_body(const Dependencies& deps, NoArgs args, const shell::Responder& responder);
inline constexpr Command<NoArgs> check_update{
    .own = &context::own::check_update,
    .thread = Thread::async_runtime,
    .args = "",
    .read = read_no_args,
    .body = check_update_body,
};

void install_update_body(const Dependencies& deps, NoArgs args, const shell::Responder& responder);
inline constexpr Command<NoArgs> install_update{
    .own = &context::own::install_update,
    .thread = Thread::async_runtime,
    .args = "",
    .read = read_no_args,
    .body = install_update_body,
};

}  // namespace quillon::commands
