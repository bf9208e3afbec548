#pragma once

// Why no tunnel plan could be made from a stored configuration: the first
// problem found, in the order the plan checks. No case carries a key, an
// address of the answer or a Reality identifier: only the protocol word, the
// name of the offending field, or the validator's field and reason.

#include <exception>
#include <iosfwd>
#include <optional>
#include <string>

#include "VeskKit/tunnel_config/wire/AWGValidationError.hpp"
#include "VeskKit/tunnel_config/wire/RealityValidationError.hpp"

namespace vesk {

class TunnelPlanError : public std::exception {
 public:
  enum class Kind {
    protocolNotPlannable,
    malformedKey,
    obfuscationParametersRejected,
    realityParametersRejected,
    notAnIPv4Literal,
    malformedEndpoint,
    malformedObfuscationPort,
    protocolBlockMismatch,
    lanBypassUnresolvedOnApple,
  };

  // A protocol this system cannot bring up; carries the effective protocol.
  static TunnelPlanError protocolNotPlannable(std::string protocol);
  // A key that does not decode to 32 bytes: "interface_private_key",
  // "server_pubkey" or "psk".
  static TunnelPlanError malformedKey(std::string field);
  static TunnelPlanError obfuscationParametersRejected(AWGValidationError error);
  static TunnelPlanError realityParametersRejected(RealityValidationError error);
  // An address that must be a dotted IPv4 literal: "assigned_ipv4", "dns" or
  // "customDNS".
  static TunnelPlanError notAnIPv4Literal(std::string field);
  // An endpoint that is not host and port.
  static TunnelPlanError malformedEndpoint();
  // An AmneziaWG listen port outside 1...65535.
  static TunnelPlanError malformedObfuscationPort();
  // The answer's optional blocks do not fit its protocol.
  static TunnelPlanError protocolBlockMismatch();
  // The user's LAN bypass is on: no plan is made while it is.
  static TunnelPlanError lanBypassUnresolvedOnApple();

  Kind kind() const { return kind_; }
  // The protocol of protocolNotPlannable.
  const std::optional<std::string>& protocol() const { return protocol_; }
  // The field of malformedKey and notAnIPv4Literal.
  const std::optional<std::string>& field() const { return field_; }
  const std::optional<AWGValidationError>& obfuscationError() const { return obfuscationError_; }
  const std::optional<RealityValidationError>& realityError() const { return realityError_; }

  // "protocolNotPlannable(\"wireguard2\")", "malformedKey(field: \"psk\")",
  // "obfuscationParametersRejected(awgparams: Jc below min)",
  // "realityParametersRejected(realityparams: SNI empty)",
  // "notAnIPv4Literal(field: \"dns\")", "malformedEndpoint", ...
  const char* what() const noexcept override { return description_.c_str(); }
  const std::string& description() const { return description_; }

  // The same case with equal payloads.
  friend bool operator==(const TunnelPlanError& a, const TunnelPlanError& b) {
    return a.kind_ == b.kind_ && a.protocol_ == b.protocol_ && a.field_ == b.field_ &&
           a.obfuscationError_ == b.obfuscationError_ && a.realityError_ == b.realityError_;
  }
  // Writes the description.
  friend std::ostream& operator<<(std::ostream& os, const TunnelPlanError& error);

 private:
  explicit TunnelPlanError(Kind kind) : kind_(kind) {}
  void describe();

  Kind kind_;
  std::optional<std::string> protocol_;
  std::optional<std::string> field_;
  std::optional<AWGValidationError> obfuscationError_;
  std::optional<RealityValidationError> realityError_;
  std::string description_;
};

}  // namespace vesk
