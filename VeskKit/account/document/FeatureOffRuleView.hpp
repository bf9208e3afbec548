#pragma once

// One rule under which a feature is switched off: on a platform ("*" for
// every platform) for builds below a bound (0 for every build).
//
// JSON form, read strictly: "platform" (text) and "below_build" (64-bit
// integer), both required and always written.

#include <cstdint>
#include <string>

#include "platform/core/JSON.hpp"

namespace vesk {

class FeatureOffRuleView {
 public:
  const std::string& platform() const { return platform_; }
  std::int64_t belowBuild() const { return belowBuild_; }

  // Member by member; the platform word as Unicode text.
  friend bool operator==(const FeatureOffRuleView& a, const FeatureOffRuleView& b);

 private:
  friend struct platform::json::Coding<FeatureOffRuleView>;
  FeatureOffRuleView(std::string platform, std::int64_t belowBuild)
      : platform_(std::move(platform)), belowBuild_(belowBuild) {}

  std::string platform_;
  std::int64_t belowBuild_;
};

}  // namespace vesk

namespace vesk::platform::json {

template <>
struct Coding<FeatureOffRuleView> {
  static FeatureOffRuleView decode(const Decoder& d);
  static Value encode(const FeatureOffRuleView& rule, const Encoder& e);
};

}  // namespace vesk::platform::json
