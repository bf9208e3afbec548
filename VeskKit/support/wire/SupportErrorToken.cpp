#include "VeskKit/support/wire/SupportErrorToken.hpp"

#include "VeskKit/support/wire/SupportErrorEnvelope.hpp"
#include "platform/core/JSON.hpp"

namespace vesk {

SupportErrorToken supportErrorTokenNamed(std::string_view word) {
  return enumerationFromWord<SupportErrorToken>(word).value_or(SupportErrorToken::unknown);
}

SupportErrorToken supportErrorTokenFromErrorBody(platform::ByteView body) {
  try {
    return supportErrorTokenNamed(platform::json::JSONDecoder{}.decode<SupportErrorEnvelope>(platform::string(body)).error);
  } catch (const platform::json::DecodingError&) {
    return SupportErrorToken::unknown;
  }
}

}  // namespace vesk
