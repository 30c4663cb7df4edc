#include <cstdlib>

#include "fixtures.hpp"

namespace quillon::update::testing {

std::string recording_installer() {
  // The rename shows a reader only a finished record.
  return "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$0.part\" && mv \"$0.part\" \"$0.args\"\n";
}

void set_env(const char* name, const std::string& value) { ::setenv(name, value.c_str(), 1); }
void set_env_not_unicode(const char* name) { ::setenv(name, "\xff\xfe", 1); }
void unset_env(const char* name) { ::unsetenv(name); }

}  // namespace quillon::update::testing
