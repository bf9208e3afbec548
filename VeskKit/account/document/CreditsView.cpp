#include "VeskKit/account/document/CreditsView.hpp"

namespace vesk::platform::json {

CreditsView Coding<CreditsView>::decode(const Decoder& d) {
  return CreditsView(d.keyed().decode<std::int64_t>("pending_days"));
}

Value Coding<CreditsView>::encode(const CreditsView& credits, const Encoder& e) {
  KeyedEncoder k(e);
  k.encode("pending_days", credits.pendingDays());
  return k.take();
}

}  // namespace vesk::platform::json
