#include "VeskKit/control_plane/pipeline/APIErrorEnvelope.hpp"

namespace vesk {

bool APIErrorCode::isNodeUnavailable(int status, const std::optional<std::string>& code) {
  if (!code) return false;
  if (status == 404) return *code == nodeNotFound;
  if (status == 503) return *code == nodeFull || *code == nodeUnhealthy || *code == nodeNotReady || *code == nodeIncomplete;
  return false;
}

}  // namespace vesk

namespace vesk::platform::json {

APIErrorEnvelope Coding<APIErrorEnvelope>::decode(const Decoder& d) {
  return APIErrorEnvelope(d.keyed().decode<std::string>("error"));
}

Value Coding<APIErrorEnvelope>::encode(const APIErrorEnvelope& envelope, const Encoder& e) {
  KeyedEncoder c(e);
  c.encode("error", envelope.error);
  return c.take();
}

}  // namespace vesk::platform::json
