#pragma once

// The one origin (scheme and host) the control plane is reached at, with the
// check every other component uses to decide whether a URL stays on it: the
// transport for redirects, the signer before it signs, the clients for the
// URLs they build.

#include <exception>
#include <optional>
#include <string>

#include "platform/core/URL.hpp"

namespace vesk {

class ControlPlaneOrigin {
 public:
  // Why a URL is not on the origin; exactly one reason, the first found.
  class ValidationError : public std::exception {
   public:
    enum class Kind { schemeNotPermitted, hostNotPermitted, missingURL, missingHost };

    // The URL's scheme as it spells it ("" when it has none).
    static ValidationError schemeNotPermitted(std::string scheme);
    // The URL's host as it spells it.
    static ValidationError hostNotPermitted(std::string host);
    static ValidationError missingURL();
    static ValidationError missingHost();

    Kind kind() const { return kind_; }
    // The refused scheme or host; empty for the other cases.
    const std::string& value() const { return value_; }

    // "schemeNotPermitted(\"http\")", "missingURL".
    const char* what() const noexcept override { return description_.c_str(); }

    friend bool operator==(const ValidationError& a, const ValidationError& b) {
      return a.kind_ == b.kind_ && a.value_ == b.value_;
    }

   private:
    ValidationError(Kind kind, std::string value);

    Kind kind_;
    std::string value_;
    std::string description_;
  };

  ControlPlaneOrigin(std::string scheme, std::string host) : scheme_(std::move(scheme)), host_(std::move(host)) {}

  // "https" and the production host (the build setting
  // VESK_CONTROL_PLANE_HOST).
  static ControlPlaneOrigin production();
  // Any scheme and host, unchecked, for development servers.
  static ControlPlaneOrigin development(std::string scheme, std::string host);

  const std::string& scheme() const { return scheme_; }
  const std::string& host() const { return host_; }

  // Returns when the URL is on this origin (scheme and host equal ignoring
  // letter case; port, user, path, query and fragment are not looked at),
  // else throws ValidationError. Checks, in order: a URL at all; a host that
  // is not empty; the scheme; the host.
  void validate(const std::optional<platform::URL>& url) const;

  friend bool operator==(const ControlPlaneOrigin&, const ControlPlaneOrigin&) = default;

 private:
  std::string scheme_;
  std::string host_;
};

}  // namespace vesk
