#pragma once
// The web view's helper processes at the program's end.

namespace quillon::shell::webkitgtk {

// Waits, running the main loop, until the web view's helper processes have
// ended, once the web context that started them is gone: one still running when
// the program's desktop session ends with it (its bus proxy, say) complains
// on the program's standard error. One that has not ended after a grace is
// left to end with the program, as WebKit leaves a process it prepared for a
// page that never came.
void end_helper_processes();

}  // namespace quillon::shell::webkitgtk
