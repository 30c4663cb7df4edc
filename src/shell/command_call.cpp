/*
 * Copies of a Responder share one State, so an answer through any copy settles the call for all of
 * them.
 */
#include "shell/command_call.hpp"

namespace quillon::shell {

Responder::Responder(Deliver deliver) : state_(std::make_shared<State>()) {
  state_->deliver = std::move(deliver);
}

void Responder::resolve(const nlohmann::json& value) const { answer(true, value.dump()); }

void Responder::reject(const nlohmann::json& value) const { answer(false, value.dump()); }

void Responder::resolve_text(std::string json_text) const { answer(true, std::move(json_text)); }

bool Responder::answered() const { return state_->answered.load(); }

void Responder::answer(bool resolved, std::string json_text) const {
  // The exchange tests and sets in one atomic step: of two racing threads, one sees false and goes
  // on, the other returns.
  if (state_->answered.exchange(true)) return;
  if (state_->deliver) state_->deliver(resolved, std::move(json_text));
}

}  // namespace quillon::shell
