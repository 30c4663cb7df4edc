#include <windows.h>

#include <fstream>
#include <iterator>
#include <stdexcept>

#include "../fixtures.hpp"

namespace quillon::update::testing {

std::string recording_installer() {
  // Binary mode keeps the program's bytes unchanged.
  std::ifstream in(QLN_RECORD_ARGUMENTS, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // A file that cannot be opened also reads as empty and ends here.
  if (bytes.empty()) throw std::runtime_error("no recording installer");
  return bytes;
}

namespace {
std::wstring wide(const char* text) {
  std::wstring out;
  for (; *text; ++text) out += static_cast<wchar_t>(static_cast<unsigned char>(*text));
  return out;
}
}  // namespace

// Values are ASCII in the tests.
void set_env(const char* name, const std::string& value) {
  SetEnvironmentVariableW(wide(name).c_str(), wide(value.c_str()).c_str());
}
void set_env_not_unicode(const char* name) {
  // An unpaired surrogate is not valid UTF-16, so it has no UTF-8 form.
  const wchar_t lone_surrogate[] = {0xD800, L'x', 0};
  SetEnvironmentVariableW(wide(name).c_str(), lone_surrogate);
}
// A null value deletes the variable.
void unset_env(const char* name) { SetEnvironmentVariableW(wide(name).c_str(), nullptr); }

}  // namespace quillon::update::testing
