#pragma once
// A page's command call as the shell hands it to the program: no web view in
// sight, so the handler and its tests run without a window.
// A backend provides nothing here.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <variant>
#include <vector>

namespace quillon::shell {

class AppHandle;

// The page and window a call came from.
struct CallingPage {
  std::string window_label;
  std::string url;
};

// What the page passed: a JSON value, or raw bytes that are not JSON.
using Payload = std::variant<nlohmann::json, std::vector<std::uint8_t>>;

// Answers a call exactly once, from any thread; later answers are dropped.
// Answers travel as JSON text so a body that writes its members in a fixed
// order (not nlohmann's sorted one) reaches the page byte for byte.
struct AnswerText {
  std::string json;  // valid JSON text
};

class Responder {
 public:
  using Deliver = std::function<void(bool resolved, AnswerText answer)>;

  explicit Responder(Deliver deliver);

  void resolve(const nlohmann::json& value) const;
  void reject(const nlohmann::json& value) const;
  // `json_text` must already be valid JSON.
  void resolve_text(std::string json_text) const;
  bool answered() const;

 private:
  struct State {
    Deliver deliver;
    std::atomic<bool> answered{false};
  };
  void answer(bool resolved, std::string json_text) const;
  std::shared_ptr<State> state_;
};

struct CommandCall {
  std::string name;
  Payload payload;
  CallingPage page;
  Responder responder;
  std::shared_ptr<AppHandle> app;
};

}  // namespace quillon::shell
