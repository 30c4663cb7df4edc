#include "shell/command_call.hpp"

namespace quillon::shell {

Responder::Responder(Deliver deliver) : state_(std::make_shared<State>()) {
  state_->deliver = std::move(deliver);
}

void Responder::resolve(nlohmann::json value) const { answer(true, std::move(value)); }

void Responder::reject(nlohmann::json value) const { answer(false, std::move(value)); }

bool Responder::answered() const { return state_->answered.load(); }

void Responder::answer(bool resolved, nlohmann::json value) const {
  if (state_->answered.exchange(true)) return;
  if (state_->deliver) state_->deliver(resolved, std::move(value));
}

}  // namespace quillon::shell
