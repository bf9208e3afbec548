#include "VeskKit/account/document/FeatureEvaluation.hpp"

#include "platform/core/Text.hpp"

namespace vesk {

bool isFeatureEnabled(std::string_view key, const std::map<std::string, FeatureView>& features,
                      std::string_view platform, std::optional<std::int64_t> build) {
  const auto feature = features.find(std::string(key));
  if (feature == features.end()) return true;
  for (const FeatureOffRuleView& rule : feature->second.off()) {
    const bool platformMatches = rule.platform() == "*" || platform::text::canonicallyEqual(rule.platform(), platform);
    const bool buildMatches = rule.belowBuild() == 0 || (build && *build < rule.belowBuild());
    if (platformMatches && buildMatches) return false;
  }
  return true;
}

}  // namespace vesk
