#pragma once

// What the plain control-plane calls throw: a refusal or failure of the
// control plane itself (transport failures are the transport's own errors).

#include <cstdint>
#include <exception>
#include <optional>
#include <string>

namespace vesk {

class ControlPlaneError : public std::exception {
 public:
  enum class Kind { unexpectedStatus, nodeUnavailable, clockSkew, wgKeyNotRegistered, realityKeyNotRegistered };

  // An answer outside 200 to 299 (or a status a call chose before sending).
  static ControlPlaneError unexpectedStatus(int status);
  // The chosen server node cannot take the connection now.
  static ControlPlaneError nodeUnavailable(int status, std::string code);
  // The control plane keeps refusing the request's timestamp; the offset is
  // the server clock's learned offset in whole seconds, absent when none has
  // been learned.
  static ControlPlaneError clockSkew(std::optional<std::int64_t> offsetSeconds);
  static ControlPlaneError wgKeyNotRegistered();
  static ControlPlaneError realityKeyNotRegistered();

  Kind kind() const { return kind_; }
  // The HTTP status of unexpectedStatus and nodeUnavailable.
  std::optional<int> status() const { return status_; }
  // The error word of nodeUnavailable.
  const std::optional<std::string>& code() const { return code_; }
  // The offset of clockSkew (absent also when clockSkew learned none).
  std::optional<std::int64_t> offsetSeconds() const { return offsetSeconds_; }

  // "unexpectedStatus(401)", "nodeUnavailable(status: 503, code: \"node_full\")",
  // "clockSkew(offsetSeconds: 120)", "clockSkew(offsetSeconds: nil)".
  const char* what() const noexcept override { return description_.c_str(); }

  // The same case with equal payloads.
  friend bool operator==(const ControlPlaneError& a, const ControlPlaneError& b) {
    return a.kind_ == b.kind_ && a.status_ == b.status_ && a.code_ == b.code_ && a.offsetSeconds_ == b.offsetSeconds_;
  }

 private:
  explicit ControlPlaneError(Kind kind) : kind_(kind) {}
  void describe();

  Kind kind_;
  std::optional<int> status_;
  std::optional<std::string> code_;
  std::optional<std::int64_t> offsetSeconds_;
  std::string description_;
};

}  // namespace vesk
