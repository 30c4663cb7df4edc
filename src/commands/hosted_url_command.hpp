#pragma once
// `hosted_url`: the hosted address the program was built for, on the UI thread.

#include "commands/commands.hpp"

namespace quillon::commands {

void hosted_url_body(const Dependencies& deps, NoArgs args, const shell::Responder& responder);

inline constexpr Command<NoArgs> hosted_url{
    .own = &context::own::hosted_url,
    .thread = Thread::ui,
    .args = "",
    .read = read_no_args,
    .body = hosted_url_body,
};

}  // namespace quillon::commands
