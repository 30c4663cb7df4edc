#pragma once
// The web view's helper processes at the program's end.

namespace quillon::shell::webkitgtk {

enum class Helpers {
  // the web processes and their sandboxes (each with its bus proxy)
  pages,
  // those and the network process
  all,
};

// Waits, running the main loop, until those helpers have ended, once what
// started them is gone: one still running when the program's desktop session
// ends with it (a bus proxy, say) complains on the program's standard error.
// One that has not ended after a grace is left to end with the program, as
// WebKit leaves a process it prepared for a page that never came.
void wait_for_helpers(Helpers which);

}  // namespace quillon::shell::webkitgtk
