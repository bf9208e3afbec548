/*
 * Reads the public-key pins for one host out of a transport-security dictionary and tests
 * certificate-chain hashes against them. The two fromATS() overloads walk the same path, one
 * through a property list and one through JSON, and a change to the rules of one has to be made in
 * the other too. Both finish in the constructor, whose refusal of an empty list turns a missing,
 * malformed or pinless identity list into the same error.
 */
#include "VeskKit/control_plane/pipeline/ControlPlanePins.hpp"

#include <algorithm>

#include "platform/core/Text.hpp"

namespace vesk {

namespace {

constexpr const char* pinnedDomainsKey = "NSPinnedDomains";
constexpr const char* identitiesKey = "NSPinnedCAIdentities";
constexpr const char* pinKey = "SPKI-SHA256-BASE64";

using Dictionary = platform::PropertyListValue::Dictionary;

// Gives null both for a missing key and for a value of another type, so callers handle the two
// alike. The result points into the given dictionary and is valid only as long as that is.
const Dictionary* dictionaryMember(const Dictionary& dictionary, const std::string& key) {
  const auto found = dictionary.find(key);
  return found == dictionary.end() ? nullptr : found->second.asDictionary();
}

// The JSON counterpart of dictionaryMember(); it also tests the container, because the root a
// caller passes may be a JSON value of any type.
const platform::json::Value* objectMember(const platform::json::Value& object, const std::string& key) {
  if (!object.is_object()) return nullptr;
  const auto found = object.find(key);
  return (found == object.end() || !found->is_object()) ? nullptr : &*found;
}

}  // namespace

// The description reads the member host_, not the moved-from parameter, which works because host_
// is declared before description_ and so is initialised first.
ControlPlanePins::PinError::PinError(Kind kind, std::string host)
    : kind_(kind),
      host_(std::move(host)),
      description_(kind == Kind::empty ? "empty" : "noPinnedDomain(" + platform::text::quotedDebug(host_) + ")") {}

ControlPlanePins::PinError ControlPlanePins::PinError::noPinnedDomain(std::string host) {
  return PinError(Kind::noPinnedDomain, std::move(host));
}

ControlPlanePins::PinError ControlPlanePins::PinError::empty() { return PinError(Kind::empty, ""); }

ControlPlanePins::ControlPlanePins(std::vector<std::string> spkiSHA256Base64)
    : spkiSHA256Base64_(std::move(spkiSHA256Base64)) {
  if (spkiSHA256Base64_.empty()) throw PinError::empty();
}

ControlPlanePins ControlPlanePins::fromATS(const Dictionary& transportSecurity, std::string_view host) {
  const Dictionary* domains = dictionaryMember(transportSecurity, pinnedDomainsKey);
  const Dictionary* entry = domains ? dictionaryMember(*domains, std::string(host)) : nullptr;
  if (entry == nullptr) throw PinError::noPinnedDomain(std::string(host));
  std::vector<std::string> pins;
  const auto identities = entry->find(identitiesKey);
  const platform::PropertyListValue::Array* list =
      identities == entry->end() ? nullptr : identities->second.asArray();
  // A list holding anything but dictionaries is not a list of identities:
  // it counts as empty, like a missing one.
  if (list && std::all_of(list->begin(), list->end(), [](const auto& item) { return item.asDictionary(); })) {
    for (const platform::PropertyListValue& identity : *list) {
      // The dereference relies on the all_of test above, which found a dictionary in each item.
      const Dictionary& fields = *identity.asDictionary();
      const auto pin = fields.find(pinKey);
      // Of three identities, one with a string pin, one with a number and one without the key,
      // only the first adds a pin.
      if (pin != fields.end() && pin->second.asString()) pins.push_back(*pin->second.asString());
    }
  }
  return ControlPlanePins(std::move(pins));
}

ControlPlanePins ControlPlanePins::fromATS(const platform::json::Value& transportSecurity, std::string_view host) {
  const platform::json::Value* domains = objectMember(transportSecurity, pinnedDomainsKey);
  const platform::json::Value* entry = domains ? objectMember(*domains, std::string(host)) : nullptr;
  if (entry == nullptr) throw PinError::noPinnedDomain(std::string(host));
  std::vector<std::string> pins;
  const auto identities = entry->find(identitiesKey);
  // The tests run left to right, so elements are looked at only once the value is known to exist
  // and to be an array. An empty array passes all_of but adds nothing, and the constructor then
  // throws.
  if (identities != entry->end() && identities->is_array() &&
      std::all_of(identities->begin(), identities->end(), [](const auto& item) { return item.is_object(); })) {
    for (const platform::json::Value& identity : *identities) {
      const auto pin = identity.find(pinKey);
      if (pin != identity.end() && pin->is_string()) pins.push_back(pin->get<std::string>());
    }
  }
  return ControlPlanePins(std::move(pins));
}

// Compares the text byte for byte without decoding it, so a hash in base64url or without its
// padding does not match.
bool ControlPlanePins::contains(std::string_view spkiSHA256Base64) const {
  return std::find(spkiSHA256Base64_.begin(), spkiSHA256Base64_.end(), spkiSHA256Base64) != spkiSHA256Base64_.end();
}

// One pinned key anywhere in the chain is enough; an empty chain gives false.
bool ControlPlanePins::matches(const std::vector<std::string>& chainSPKIs) const {
  return std::any_of(chainSPKIs.begin(), chainSPKIs.end(), [this](const std::string& hash) { return contains(hash); });
}

}  // namespace vesk
