#pragma once

// One of the app's questions to the running tunnel provider.
//
// JSON form: {"v":1,"kind":word}, in that order. Read by "kind" alone, which
// must be a string: "v" is never looked at and other members are ignored. A
// word other than the three known ones reads as `unrecognized` carrying it,
// compared exactly ("Status" and "status " are unrecognized).

#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "VeskKit/foundations/TunnelFailureReason.hpp"
#include "VeskKit/foundations/TunnelState.hpp"
#include "VeskKit/tunnel_config/provider/TunnelIPCResponse.hpp"
#include "platform/core/JSON.hpp"

namespace vesk {

class TunnelIPCRequest {
 public:
  enum class Case { unrecognized, status, lastFailure, lastStage };

  // A request whose kind word is none of the known ones; carries the word.
  static TunnelIPCRequest unrecognized(std::string word);
  // "status": the provider's current connection state.
  static TunnelIPCRequest status();
  // "last_failure": the failure reason of the provider's last failed attempt.
  static TunnelIPCRequest lastFailure();
  // "last_stage": the name of the last stage the provider reached.
  static TunnelIPCRequest lastStage();

  // "status", "last_failure" and "last_stage".
  static const std::set<std::string>& knownKinds();

  Case caseOf() const { return case_; }
  // The wire word; for `unrecognized`, the carried word.
  std::string_view kind() const;

  // The provider's answer from what it knows now: its state for `status`,
  // the reason or stage for the other two (absent stays absent), and
  // `unsupported` carrying the word for an unrecognized request.
  TunnelIPCResponse answer(const TunnelState& state, const std::optional<TunnelFailureReason>& lastFailure,
                           const std::optional<std::string>& lastStage) const;

  // The same case; carried words compare exactly, byte for byte.
  friend bool operator==(const TunnelIPCRequest& a, const TunnelIPCRequest& b);

 private:
  TunnelIPCRequest(Case c, std::string word) : case_(c), word_(std::move(word)) {}

  Case case_;
  std::string word_;
};

}  // namespace vesk

namespace vesk::platform::json {

template <>
struct Coding<TunnelIPCRequest> {
  static TunnelIPCRequest decode(const Decoder& d);
  static Value encode(const TunnelIPCRequest& request, const Encoder& e);
};

}  // namespace vesk::platform::json
