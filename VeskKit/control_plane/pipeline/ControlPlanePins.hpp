#pragma once

// The public-key pins the control-plane transport accepts: each the standard
// base64 text (with padding) of the SHA-256 digest of a DER
// SubjectPublicKeyInfo. The app's transport-security dictionary holds them
// ("NSPinnedDomains" → host → "NSPinnedCAIdentities" → "SPKI-SHA256-BASE64");
// none is built into the kit.

#include <exception>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/JSON.hpp"
#include "platform/store/PropertyList.hpp"

namespace vesk {

class ControlPlanePins {
 public:
  class PinError : public std::exception {
   public:
    enum class Kind { noPinnedDomain, empty };

    // The dictionary has no usable pinning entry for the host.
    static PinError noPinnedDomain(std::string host);
    // The entry, or the list given, holds no pin.
    static PinError empty();

    Kind kind() const { return kind_; }
    // The host of noPinnedDomain; empty for `empty`.
    const std::string& host() const { return host_; }

    // "noPinnedDomain(\"api.vesk.app\")", "empty".
    const char* what() const noexcept override { return description_.c_str(); }

    friend bool operator==(const PinError& a, const PinError& b) { return a.kind_ == b.kind_ && a.host_ == b.host_; }

   private:
    PinError(Kind kind, std::string host);

    Kind kind_;
    std::string host_;
    std::string description_;
  };

  // Throws PinError::empty() for an empty list, so a value always holds at
  // least one pin.
  explicit ControlPlanePins(std::vector<std::string> spkiSHA256Base64);

  // The pins for `host` from the app's transport-security dictionary, as a
  // property list or the same tree in JSON. The host is looked up exactly
  // (letter case counts); identity entries without a string
  // "SPKI-SHA256-BASE64" are skipped, and an identity list holding anything
  // but dictionaries counts as an empty one. Throws noPinnedDomain(host) when
  // "NSPinnedDomains" or the host's entry is missing or not a dictionary,
  // `empty` when the entry yields no pin.
  static ControlPlanePins fromATS(const platform::PropertyListValue::Dictionary& transportSecurity,
                                  std::string_view host);
  static ControlPlanePins fromATS(const platform::json::Value& transportSecurity, std::string_view host);

  const std::vector<std::string>& spkiSHA256Base64() const { return spkiSHA256Base64_; }

  // True when any of the hashes equals any pin.
  bool matches(const std::vector<std::string>& chainSPKIs) const;
  // True when more than one pin is configured.
  bool hasRotationMargin() const { return spkiSHA256Base64_.size() > 1; }
  // True when the hash is one of the pins.
  bool contains(std::string_view spkiSHA256Base64) const;

  friend bool operator==(const ControlPlanePins&, const ControlPlanePins&) = default;

 private:
  std::vector<std::string> spkiSHA256Base64_;
};

}  // namespace vesk
