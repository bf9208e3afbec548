/*
 * Holds a provider answer as a case plus one payload slot per type, and maps it to and from JSON.
 * The named constructors set the case together with its own slot and leave the others empty;
 * equality and encoding rely on that pairing. Decoding picks the constructor by the "kind" word,
 * and encoding switches on the case to write the payload under its own key.
 */
#include "VeskKit/tunnel_config/provider/TunnelIPCResponse.hpp"

#include <utility>

#include "VeskKit/tunnel_config/provider/TunnelIPC.hpp"
#include "platform/core/Text.hpp"

namespace vesk {

TunnelIPCResponse TunnelIPCResponse::state(TunnelState state) {
  TunnelIPCResponse r(Case::state);
  r.state_ = std::move(state);
  return r;
}

// An absent reason still makes a lastFailure answer, so "no failure to report" is told by the case
// and the empty payload together.
TunnelIPCResponse TunnelIPCResponse::lastFailure(std::optional<TunnelFailureReason> reason) {
  TunnelIPCResponse r(Case::lastFailure);
  r.failureReason_ = std::move(reason);
  return r;
}

TunnelIPCResponse TunnelIPCResponse::lastStage(std::optional<std::string> stage) {
  TunnelIPCResponse r(Case::lastStage);
  r.stage_ = std::move(stage);
  return r;
}

TunnelIPCResponse TunnelIPCResponse::unsupported(std::string kind) {
  TunnelIPCResponse r(Case::unsupported);
  r.word_ = std::move(kind);
  return r;
}

TunnelIPCResponse TunnelIPCResponse::unrecognized(std::string word) {
  TunnelIPCResponse r(Case::unrecognized);
  r.word_ = std::move(word);
  return r;
}

// An unsupported answer gives the literal "unsupported" here, not its carried word, which is sent
// separately. For unrecognized the view points into word_ and must not outlive the answer.
std::string_view TunnelIPCResponse::kind() const {
  switch (case_) {
    case Case::state: return "state";
    case Case::lastFailure: return "last_failure";
    case Case::lastStage: return "last_stage";
    case Case::unsupported: return "unsupported";
    case Case::unrecognized: return word_;
  }
  return word_;
}

TunnelState TunnelIPCResponse::stateOrDisconnected() const {
  return state_ ? *state_ : TunnelState::disconnected;
}

bool operator==(const TunnelIPCResponse& a, const TunnelIPCResponse& b) {
  // Slots a case does not use are empty on both sides, so comparing them all needs no switch.
  if (a.case_ != b.case_ || a.state_ != b.state_ || a.failureReason_ != b.failureReason_ || a.word_ != b.word_) {
    return false;
  }
  // Once presence matches, testing a.stage_ alone is enough before both are dereferenced.
  if (a.stage_.has_value() != b.stage_.has_value()) return false;
  return !a.stage_ || platform::text::canonicallyEqual(*a.stage_, *b.stage_);
}

}  // namespace vesk

namespace vesk::platform::json {

TunnelIPCResponse Coding<TunnelIPCResponse>::decode(const Decoder& d) {
  const KeyedDecoder k = d.keyed();
  std::string word = k.decode<std::string>("kind");
  // The payload is required here: {"kind":"state"} alone fails to decode, which TunnelIPC::decode
  // reports as malformed, while {"kind":"last_stage"} alone reads as lastStage with no stage.
  if (word == "state") return TunnelIPCResponse::state(k.decode<TunnelState>("state"));
  if (word == "last_failure") {
    return TunnelIPCResponse::lastFailure(k.decodeIfPresent<TunnelFailureReason>("failure_reason"));
  }
  if (word == "last_stage") return TunnelIPCResponse::lastStage(k.decodeIfPresent<std::string>("stage"));
  if (word == "unsupported") return TunnelIPCResponse::unsupported(k.decode<std::string>("unsupported_kind"));
  return TunnelIPCResponse::unrecognized(std::move(word));
}

Value Coding<TunnelIPCResponse>::encode(const TunnelIPCResponse& response, const Encoder& e) {
  KeyedEncoder k(e);
  k.encode("v", TunnelIPC::version);
  k.encode("kind", std::string(response.kind()));
  switch (response.caseOf()) {
    // Dereferenced unchecked because state() is the only maker of this case and fills the slot.
    case TunnelIPCResponse::Case::state: k.encode("state", *response.tunnelState()); break;
    case TunnelIPCResponse::Case::lastFailure: k.encodeIfPresent("failure_reason", response.failureReason()); break;
    case TunnelIPCResponse::Case::lastStage: k.encodeIfPresent("stage", response.stage()); break;
    case TunnelIPCResponse::Case::unsupported: k.encode("unsupported_kind", response.word()); break;
    // The carried word has already gone out as "kind"; other members of the message it was read
    // from were not kept.
    case TunnelIPCResponse::Case::unrecognized: break;
  }
  return k.take();
}

}  // namespace vesk::platform::json
