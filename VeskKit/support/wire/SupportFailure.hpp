#pragma once

// Why a support call failed: the control plane refused (with an error word,
// or answered with something the kit cannot read), it could not be reached,
// the device is offline, or the user has no session. Support calls return
// it rather than throw it; it is an exception type so callers may throw it on.

#include <exception>
#include <optional>
#include <ostream>
#include <string>

#include "VeskKit/foundations/VeskStringKey.hpp"
#include "VeskKit/support/wire/SupportErrorToken.hpp"

namespace vesk {

class [[nodiscard]] SupportFailure : public std::exception {
 public:
  enum class Kind { refused, unreachable, offline, signedOut };

  static SupportFailure refused(SupportErrorToken token);
  // No usable answer, for any reason other than being offline.
  static SupportFailure unreachable();
  // The device has no usable network connection.
  static SupportFailure offline();
  // Made only by callers that find no signed-in session; no call makes it.
  static SupportFailure signedOut();

  // A thrown error as a failure: ControlPlaneError's unexpected status
  // (whatever the status) is refused(unknown); an error NoNetwork calls
  // offline is offline; everything else, the other ControlPlaneError cases,
  // values that are no std::exception and an empty pointer included, is
  // unreachable.
  static SupportFailure classify(const std::exception_ptr& error);

  Kind kind() const { return kind_; }
  // The word of `refused`; none for the other cases.
  std::optional<SupportErrorToken> token() const { return token_; }

  // The text shown for the failure.
  VeskStringKey copyKey() const;
  // Whether the failure concerns the contact form's e-mail field.
  bool blamesEmailField() const;

  // "refused(rate_limited)", "unreachable", "offline", "signedOut".
  const char* what() const noexcept override { return description_.c_str(); }

  friend bool operator==(const SupportFailure& a, const SupportFailure& b) {
    return a.kind_ == b.kind_ && a.token_ == b.token_;
  }
  friend std::ostream& operator<<(std::ostream& out, const SupportFailure& failure) { return out << failure.what(); }

 private:
  SupportFailure(Kind kind, std::optional<SupportErrorToken> token);

  Kind kind_;
  std::optional<SupportErrorToken> token_;
  std::string description_;
};

}  // namespace vesk
