#pragma once
// A COM handler object made from a lambda, for the SDK's completion and event
// handler interfaces (each has one Invoke). Reference-counted as COM says; the
// lambda lives as long as the last reference.

#include <atomic>
#include <utility>

#include "shell/webview2/sdk.hpp"

namespace quillon::shell::webview2 {

namespace detail {

template <class Method>
struct InvokeOf;
template <class Interface, class... Args>
struct InvokeOf<HRESULT (STDMETHODCALLTYPE Interface::*)(Args...)> {
  template <class F>
  class Handler final : public Interface {
   public:
    explicit Handler(F f) : f_(std::move(f)) {}
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
      if (!out) return E_POINTER;
      if (iid == __uuidof(Interface) || iid == __uuidof(IUnknown)) {
        *out = static_cast<Interface*>(this);
        AddRef();
        return S_OK;
      }
      *out = nullptr;
      return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
    ULONG STDMETHODCALLTYPE Release() override {
      const ULONG left = --refs_;
      if (left == 0) delete this;
      return left;
    }
    HRESULT STDMETHODCALLTYPE Invoke(Args... args) override {
      try {
        return f_(args...);
      } catch (...) {
        return E_FAIL;
      }
    }

   private:
    std::atomic<ULONG> refs_{1};
    F f_;
  };
};

}  // namespace detail

// callback<ICoreWebView2NavigationStartingEventHandler>([](ICoreWebView2*, auto* args) {…})
template <class Interface, class F>
ComPtr<Interface> callback(F f) {
  using Handler = typename detail::InvokeOf<decltype(&Interface::Invoke)>::template Handler<F>;
  ComPtr<Interface> handler;
  handler.Attach(new Handler(std::move(f)));
  return handler;
}

}  // namespace quillon::shell::webview2
