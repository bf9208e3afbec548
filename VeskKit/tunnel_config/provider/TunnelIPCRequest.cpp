/*
 * Builds the app's requests, maps them to and from JSON, and works out the provider's answers. A
 * request is a case plus a word, and the word is filled only for unrecognized requests. An unknown
 * word is not a decoding error: it is carried through answer() and returned to the asker in an
 * unsupported response.
 */
#include "VeskKit/tunnel_config/provider/TunnelIPCRequest.hpp"

#include <utility>

#include "VeskKit/tunnel_config/provider/TunnelIPC.hpp"

namespace vesk {

// The word is not checked against knownKinds(): unrecognized("status") differs from status(), yet
// both encode alike and decode as status().
TunnelIPCRequest TunnelIPCRequest::unrecognized(std::string word) {
  return TunnelIPCRequest(Case::unrecognized, std::move(word));
}

TunnelIPCRequest TunnelIPCRequest::status() {
  return TunnelIPCRequest(Case::status, {});
}

TunnelIPCRequest TunnelIPCRequest::lastFailure() {
  return TunnelIPCRequest(Case::lastFailure, {});
}

TunnelIPCRequest TunnelIPCRequest::lastStage() {
  return TunnelIPCRequest(Case::lastStage, {});
}

// The same words are spelled out in kind() and in the decoder, so a new kind must be added in all
// three, and in answer().
const std::set<std::string>& TunnelIPCRequest::knownKinds() {
  static const std::set<std::string> kinds{"status", "last_failure", "last_stage"};
  return kinds;
}

// For an unrecognized request the view points into word_, so it must not outlive the request.
std::string_view TunnelIPCRequest::kind() const {
  switch (case_) {
    case Case::unrecognized: return word_;
    case Case::status: return "status";
    case Case::lastFailure: return "last_failure";
    case Case::lastStage: return "last_stage";
  }
  return word_;
}

TunnelIPCResponse TunnelIPCRequest::answer(const TunnelState& state,
                                           const std::optional<TunnelFailureReason>& lastFailure,
                                           const std::optional<std::string>& lastStage) const {
  switch (case_) {
    case Case::status: return TunnelIPCResponse::state(state);
    case Case::lastFailure: return TunnelIPCResponse::lastFailure(lastFailure);
    case Case::lastStage: return TunnelIPCResponse::lastStage(lastStage);
    case Case::unrecognized: break;
  }
  // For example, {"kind":"ping"} decodes to unrecognized("ping") and is answered with
  // unsupported("ping"), which encodes as {"v":1,"kind":"unsupported","unsupported_kind":"ping"}.
  return TunnelIPCResponse::unsupported(word_);
}

bool operator==(const TunnelIPCRequest& a, const TunnelIPCRequest& b) {
  return a.case_ == b.case_ && a.word_ == b.word_;
}

}  // namespace vesk

namespace vesk::platform::json {

TunnelIPCRequest Coding<TunnelIPCRequest>::decode(const Decoder& d) {
  std::string word = d.keyed().decode<std::string>("kind");
  if (word == "status") return TunnelIPCRequest::status();
  if (word == "last_failure") return TunnelIPCRequest::lastFailure();
  if (word == "last_stage") return TunnelIPCRequest::lastStage();
  return TunnelIPCRequest::unrecognized(std::move(word));
}

Value Coding<TunnelIPCRequest>::encode(const TunnelIPCRequest& request, const Encoder& e) {
  KeyedEncoder k(e);
  k.encode("v", TunnelIPC::version);
  k.encode("kind", std::string(request.kind()));
  return k.take();
}

}  // namespace vesk::platform::json
