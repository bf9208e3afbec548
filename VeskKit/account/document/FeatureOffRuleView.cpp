#include "VeskKit/account/document/FeatureOffRuleView.hpp"

#include "VeskKit/account/document/ViewEquality.hpp"

namespace vesk {

bool operator==(const FeatureOffRuleView& a, const FeatureOffRuleView& b) {
  return views::sameText(a.platform_, b.platform_) && a.belowBuild_ == b.belowBuild_;
}

}  // namespace vesk

namespace vesk::platform::json {

FeatureOffRuleView Coding<FeatureOffRuleView>::decode(const Decoder& d) {
  const KeyedDecoder k = d.keyed();
  auto platform = k.decode<std::string>("platform");
  return FeatureOffRuleView(std::move(platform), k.decode<std::int64_t>("below_build"));
}

Value Coding<FeatureOffRuleView>::encode(const FeatureOffRuleView& rule, const Encoder& e) {
  KeyedEncoder k(e);
  k.encode("platform", rule.platform());
  k.encode("below_build", rule.belowBuild());
  return k.take();
}

}  // namespace vesk::platform::json
