#include "VeskKit/control_plane/devices/CrossDeviceFailure.hpp"

#include <string>

#include "VeskKit/control_plane/pipeline/APIErrorEnvelope.hpp"
#include "platform/core/JSON.hpp"

namespace vesk {

namespace {

std::string errorWord(platform::ByteView body) {
  try {
    return platform::json::decode<APIErrorEnvelope>(platform::string(body)).error;
  } catch (const platform::json::DecodingError&) {
    return "";
  }
}

}  // namespace

CrossDeviceFailure classifyCrossDeviceFailure(int status, platform::ByteView body) {
  switch (status) {
    case 401: return CrossDeviceFailure::signedOut;
    case 404: return CrossDeviceFailure::notFound;
    case 410: return CrossDeviceFailure::expired;
    case 429: return CrossDeviceFailure::rateLimited;
    case 400: return CrossDeviceFailure::invalidCode;
    case 409: {
      const std::string word = errorWord(body);
      if (word == "already_paired") return CrossDeviceFailure::alreadyUsed;
      if (word == "device_limit_reached") return CrossDeviceFailure::deviceLimit;
      return CrossDeviceFailure::alreadyRegistered;
    }
    default: return CrossDeviceFailure::refused;
  }
}

std::string_view name(CrossDeviceFailure failure) {
  switch (failure) {
    case CrossDeviceFailure::unreachable: return "unreachable";
    case CrossDeviceFailure::signedOut: return "signedOut";
    case CrossDeviceFailure::notFound: return "notFound";
    case CrossDeviceFailure::expired: return "expired";
    case CrossDeviceFailure::alreadyUsed: return "alreadyUsed";
    case CrossDeviceFailure::deviceLimit: return "deviceLimit";
    case CrossDeviceFailure::alreadyRegistered: return "alreadyRegistered";
    case CrossDeviceFailure::rateLimited: return "rateLimited";
    case CrossDeviceFailure::invalidCode: return "invalidCode";
    case CrossDeviceFailure::refused: return "refused";
  }
  return "?";
}

std::ostream& operator<<(std::ostream& out, CrossDeviceFailure failure) { return out << name(failure); }

}  // namespace vesk
