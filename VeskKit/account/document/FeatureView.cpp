#include "VeskKit/account/document/FeatureView.hpp"

namespace vesk::platform::json {

FeatureView Coding<FeatureView>::decode(const Decoder& d) {
  return FeatureView(d.keyed().decode<std::vector<FeatureOffRuleView>>("off"));
}

Value Coding<FeatureView>::encode(const FeatureView& feature, const Encoder& e) {
  KeyedEncoder k(e);
  k.encode("off", feature.off());
  return k.take();
}

}  // namespace vesk::platform::json
