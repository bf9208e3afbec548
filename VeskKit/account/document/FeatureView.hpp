#pragma once

// One feature switch of the account document: the rules under which the
// feature is off (isFeatureEnabled reads them).
//
// JSON form, read strictly: "off", a list of FeatureOffRuleView in wire
// order, required (may be empty) and always written.

#include <vector>

#include "VeskKit/account/document/FeatureOffRuleView.hpp"
#include "platform/core/JSON.hpp"

namespace vesk {

class FeatureView {
 public:
  const std::vector<FeatureOffRuleView>& off() const { return off_; }

  // The rule lists element by element, in order.
  friend bool operator==(const FeatureView&, const FeatureView&) = default;

 private:
  friend struct platform::json::Coding<FeatureView>;
  explicit FeatureView(std::vector<FeatureOffRuleView> off) : off_(std::move(off)) {}

  std::vector<FeatureOffRuleView> off_;
};

}  // namespace vesk

namespace vesk::platform::json {

template <>
struct Coding<FeatureView> {
  static FeatureView decode(const Decoder& d);
  static Value encode(const FeatureView& feature, const Encoder& e);
};

}  // namespace vesk::platform::json
