/*
 * Converts text strictly in two passes: a call without a buffer gives the length, and a second one
 * fills a string of that size. Malformed input fails instead of being turned into replacement
 * characters.
 */
#include "platform/windows/utf16.hpp"

#include <windows.h>

#include <climits>

namespace quillon::platform::windows {

std::optional<std::wstring> to_utf16(std::string_view text) {
  // The system call rejects a length of zero, so empty text is answered here and not taken for
  // invalid.
  if (text.empty()) return std::wstring();
  if (text.size() > INT_MAX) return std::nullopt;
  const int size = static_cast<int>(text.size());
  const int length =
      MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), size, nullptr, 0);
  if (length <= 0) return std::nullopt;
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  if (MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), size, wide.data(), length) !=
      length)
    return std::nullopt;
  return wide;
}

std::optional<std::string> to_utf8(std::wstring_view text) {
  if (text.empty()) return std::string();
  // The system call counts in int; a longer text would not survive the cast below.
  if (text.size() > INT_MAX) return std::nullopt;
  const int size = static_cast<int>(text.size());
  const int length = WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text.data(), size, nullptr,
                                         0, nullptr, nullptr);
  if (length <= 0) return std::nullopt;
  std::string narrow(static_cast<std::size_t>(length), '\0');
  if (WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text.data(), size, narrow.data(), length,
                          nullptr, nullptr) != length)
    return std::nullopt;
  return narrow;
}

}  // namespace quillon::platform::windows
