#pragma once
// One command call as a page of the window "main" at the local origin sends
// it, through the handler or straight to one arm, and its answers caught as
// they come, from whichever thread answers.

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "commands/commands.hpp"
#include "context/grants.hpp"
#include "shell/app_handle.hpp"
#include "shell/command_call.hpp"

namespace quillon::testing {

struct Answer {
  bool resolved = false;
  nlohmann::json value;
  std::string text;  // as the page receives it
};

class CommandProbe {
 public:
  // Through the command handler; handled() says whether it knew the name.
  CommandProbe(std::string name, shell::Payload payload, std::shared_ptr<shell::AppHandle> app)
      : state_(std::make_shared<State>()), responder_(catcher(state_)) {
    handled_ =
        commands::dispatch_command(call(std::move(name), std::move(payload), std::move(app)));
  }
  // Straight to one arm.
  CommandProbe(commands::CommandArm arm, shell::Payload payload,
               std::shared_ptr<shell::AppHandle> app)
      : state_(std::make_shared<State>()), responder_(catcher(state_)) {
    arm(call("", std::move(payload), std::move(app)));
    handled_ = true;
  }

  bool handled() const { return handled_; }
  const shell::Responder& responder() const { return responder_; }

  // The first answer, waited for as long as a loaded machine needs; none when
  // none came by then.
  std::optional<Answer> first(std::chrono::seconds guard = std::chrono::seconds(120)) const {
    std::unique_lock lock(state_->mutex);
    if (!state_->arrived.wait_for(lock, guard, [&] { return !state_->answers.empty(); }))
      return std::nullopt;
    return state_->answers.front();
  }
  // Every answer so far, without waiting.
  std::vector<Answer> answers() const {
    std::lock_guard lock(state_->mutex);
    return state_->answers;
  }

 private:
  struct State {
    std::mutex mutex;
    std::condition_variable arrived;
    std::vector<Answer> answers;
  };

  static shell::Responder catcher(const std::shared_ptr<State>& state) {
    return shell::Responder([state](bool resolved, shell::AnswerText text) {
      Answer answer{resolved, nlohmann::json::parse(text.json), std::move(text.json)};
      std::lock_guard lock(state->mutex);
      state->answers.push_back(std::move(answer));
      state->arrived.notify_all();
    });
  }

  shell::CommandCall call(std::string name, shell::Payload payload,
                          std::shared_ptr<shell::AppHandle> app) const {
    return shell::CommandCall{
        std::move(name), std::move(payload),
        shell::CallingPage{"main", *base::Url::parse(std::string(context::local_origin) + "/")},
        responder_, std::move(app)};
  }

  std::shared_ptr<State> state_;
  shell::Responder responder_;
  bool handled_ = false;
};

}  // namespace quillon::testing
