#pragma once
// UTF-8 to UTF-16 and back, for the Windows backends' calls into the system:
// the program's own text is UTF-8 everywhere else.

#include <optional>
#include <string>
#include <string_view>

namespace quillon::platform::windows {

// None for text that is not valid UTF-8.
std::optional<std::wstring> to_utf16(std::string_view text);
// None for text with an unpaired surrogate.
std::optional<std::string> to_utf8(std::wstring_view text);

}  // namespace quillon::platform::windows
