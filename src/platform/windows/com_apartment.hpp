#pragma once
// ShellExecuteW may hand its work to shell extensions, which need COM on the
// calling thread; the commands call it from worker threads that have none.

// windows.h comes first.
// clang-format off
#include <windows.h>
#include <objbase.h>
// clang-format on

namespace quillon::platform::windows {

// A single-threaded apartment for the scope, on a thread that had none; a
// thread already in one keeps its own.
class ComApartment {
 public:
  ComApartment()
      : entered_(
            SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE))) {
  }
  ComApartment(const ComApartment&) = delete;
  ComApartment& operator=(const ComApartment&) = delete;
  ~ComApartment() {
    if (entered_) CoUninitialize();
  }

 private:
  bool entered_;
};

}  // namespace quillon::platform::windows
