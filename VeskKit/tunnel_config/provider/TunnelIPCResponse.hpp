#pragma once

// The tunnel provider's answer to one of the app's questions.
//
// JSON form: "v" (always 1) and "kind", then the case's own member, if any:
//   state         "state": the connection state in its own JSON form
//   last_failure  "failure_reason": the reason's word, left out when absent
//   last_stage    "stage": the stage's name, left out when absent
//   unsupported   "unsupported_kind": the request kind the provider did not know
// An unrecognized answer is written with "v" and "kind" only.
//
// Read by "kind" alone: "v" is never looked at, and members the kind does not
// use are ignored. "state" and "unsupported_kind" are required by their
// kinds; "failure_reason" and "stage" may be missing or null. A kind word the
// reader does not know reads as `unrecognized` carrying the word.

#include <optional>
#include <string>
#include <string_view>

#include "VeskKit/foundations/TunnelFailureReason.hpp"
#include "VeskKit/foundations/TunnelState.hpp"
#include "platform/core/JSON.hpp"

namespace vesk {

class TunnelIPCResponse {
 public:
  enum class Case { state, lastFailure, lastStage, unsupported, unrecognized };

  static TunnelIPCResponse state(TunnelState state);
  // Absent when the provider has no failure to report.
  static TunnelIPCResponse lastFailure(std::optional<TunnelFailureReason> reason);
  // Absent when the provider has no stage to report.
  static TunnelIPCResponse lastStage(std::optional<std::string> stage);
  // Carries the request kind the provider did not recognise.
  static TunnelIPCResponse unsupported(std::string kind);
  // An answer whose kind word this reader does not know; only reading makes one.
  static TunnelIPCResponse unrecognized(std::string word);

  Case caseOf() const { return case_; }
  // The wire word; for `unrecognized`, the carried word.
  std::string_view kind() const;

  // The payloads: each is set only for the case that carries it.
  const std::optional<TunnelFailureReason>& failureReason() const { return failureReason_; }
  const std::optional<std::string>& stage() const { return stage_; }
  // The unsupported request kind, or the unrecognized word; empty otherwise.
  const std::string& word() const { return word_; }

  // The carried state for `state`, otherwise nothing.
  const std::optional<TunnelState>& tunnelState() const { return state_; }
  // The carried state for `state`; every other answer reads as disconnected.
  TunnelState stateOrDisconnected() const;

  // The same case with equal payloads: states and reasons by their own
  // equality, stages as Unicode text, words exactly, byte for byte.
  friend bool operator==(const TunnelIPCResponse& a, const TunnelIPCResponse& b);

 private:
  explicit TunnelIPCResponse(Case c) : case_(c) {}

  Case case_;
  std::optional<TunnelState> state_;
  std::optional<TunnelFailureReason> failureReason_;
  std::optional<std::string> stage_;
  std::string word_;
};

}  // namespace vesk

namespace vesk::platform::json {

template <>
struct Coding<TunnelIPCResponse> {
  static TunnelIPCResponse decode(const Decoder& d);
  static Value encode(const TunnelIPCResponse& response, const Encoder& e);
};

}  // namespace vesk::platform::json
