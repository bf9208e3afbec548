#pragma once

// A sign-in call the control plane refused: the answer's status, the error
// word of its body and the fresh server nonce it carried. The sign-in client
// only reports it; the coordinator and the session refresher decide what it
// means.

#include <cstdint>
#include <exception>
#include <optional>
#include <string>

namespace vesk {

class AuthTransportError : public std::exception {
 public:
  AuthTransportError(std::int64_t status, std::optional<std::string> code, std::optional<std::string> recoveryNonce);

  // The answer's HTTP status; as the client throws it, never 200...299.
  std::int64_t status() const { return status_; }
  // The "error" word of the body, when the body is the control plane's
  // error object.
  const std::optional<std::string>& code() const { return code_; }
  // "X-Vesk-Server-Nonce" as received (an empty value gives ""), when the
  // answer carried the header.
  const std::optional<std::string>& recoveryNonce() const { return recoveryNonce_; }

  // "AuthTransportError(status: 401, code: \"x\", recoveryNonce: <present>)";
  // the nonce itself is never shown.
  const char* what() const noexcept override { return description_.c_str(); }

  friend bool operator==(const AuthTransportError& a, const AuthTransportError& b) {
    return a.status_ == b.status_ && a.code_ == b.code_ && a.recoveryNonce_ == b.recoveryNonce_;
  }

 private:
  std::int64_t status_;
  std::optional<std::string> code_;
  std::optional<std::string> recoveryNonce_;
  std::string description_;
};

}  // namespace vesk
