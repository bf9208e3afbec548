/*
 * Decides whether a URL has the scheme and host of a configured origin, and builds the error that
 * says why it has not. validate() throws at the first check that fails, so returning normally is
 * the only sign of success. The errors keep the refused text in the URL's own spelling, while the
 * comparison works on lower-cased copies.
 */
#include "VeskKit/control_plane/pipeline/ControlPlaneOrigin.hpp"

#include <algorithm>

#include "VeskKit/foundations/ProductionControlPlane.hpp"
#include "platform/core/Text.hpp"

namespace vesk {

namespace {

// Folds only A to Z, whatever the locale; other bytes stay as they are, so non-ASCII letters that
// differ in case count as different.
std::string asciiLowercased(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; });
  return text;
}

const char* caseName(ControlPlaneOrigin::ValidationError::Kind kind) {
  using Kind = ControlPlaneOrigin::ValidationError::Kind;
  switch (kind) {
    case Kind::schemeNotPermitted: return "schemeNotPermitted";
    case Kind::hostNotPermitted: return "hostNotPermitted";
    case Kind::missingURL: return "missingURL";
    case Kind::missingHost: return "missingHost";
  }
  // Reached only by a value that is none of the enumerators.
  return "";
}

}  // namespace

ControlPlaneOrigin::ValidationError::ValidationError(Kind kind, std::string value)
    : kind_(kind), value_(std::move(value)), description_(caseName(kind)) {
  // The text is quoted from value_, since the parameter has been moved from by now.
  if (kind == Kind::schemeNotPermitted || kind == Kind::hostNotPermitted) {
    description_ += "(" + platform::text::quotedDebug(value_) + ")";
  }
}

ControlPlaneOrigin::ValidationError ControlPlaneOrigin::ValidationError::schemeNotPermitted(std::string scheme) {
  return ValidationError(Kind::schemeNotPermitted, std::move(scheme));
}
ControlPlaneOrigin::ValidationError ControlPlaneOrigin::ValidationError::hostNotPermitted(std::string host) {
  return ValidationError(Kind::hostNotPermitted, std::move(host));
}
ControlPlaneOrigin::ValidationError ControlPlaneOrigin::ValidationError::missingURL() {
  return ValidationError(Kind::missingURL, "");
}
ControlPlaneOrigin::ValidationError ControlPlaneOrigin::ValidationError::missingHost() {
  return ValidationError(Kind::missingHost, "");
}

ControlPlaneOrigin ControlPlaneOrigin::production() { return ControlPlaneOrigin("https", ProductionControlPlane::host()); }

ControlPlaneOrigin ControlPlaneOrigin::development(std::string scheme, std::string host) {
  return ControlPlaneOrigin(std::move(scheme), std::move(host));
}

void ControlPlaneOrigin::validate(const std::optional<platform::URL>& url) const {
  if (!url) throw ValidationError::missingURL();
  const std::string host = url->host();
  if (host.empty()) throw ValidationError::missingHost();
  const std::string scheme = url->scheme();
  // An origin made by development() may have an empty scheme, and the comparison below would then
  // accept a URL without one; this line refuses it for every origin.
  if (scheme.empty()) throw ValidationError::schemeNotPermitted("");
  // With the origin "https", a URL spelled "HTTPS" passes, while "http" is thrown back as "http".
  if (asciiLowercased(scheme) != asciiLowercased(scheme_)) throw ValidationError::schemeNotPermitted(scheme);
  if (asciiLowercased(host) != asciiLowercased(host_)) throw ValidationError::hostNotPermitted(host);
}

}  // namespace vesk
