#pragma once
// The WebView2 SDK's interfaces as this backend sees them: the SDK's own
// header (restored into the prefix, never copied here), the interface
// identifiers that MSVC reads from its attributes and mingw-w64 needs
// declared (generated into the build tree from that header), and ComPtr.

// windows.h comes first.
// clang-format off
#include <windows.h>
#include <objbase.h>
#include <WebView2.h>
#include <wrl/client.h>
// clang-format on

#include "webview2_uuids.hpp"

namespace quillon::shell::webview2 {

using Microsoft::WRL::ComPtr;

// A text the SDK hands out and the caller frees with CoTaskMemFree.
class CoText {
 public:
  CoText() = default;
  CoText(const CoText&) = delete;
  CoText& operator=(const CoText&) = delete;
  ~CoText() { CoTaskMemFree(text_); }
  LPWSTR* out() { return &text_; }
  const wchar_t* get() const { return text_ ? text_ : L""; }

 private:
  LPWSTR text_ = nullptr;
};

}  // namespace quillon::shell::webview2
