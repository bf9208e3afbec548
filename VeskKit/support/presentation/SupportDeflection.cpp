#include "VeskKit/support/presentation/SupportDeflection.hpp"

namespace vesk {

std::vector<SupportDeflectionRow> SupportDeflection::rows(std::optional<SupportDeflectionCategory> category,
                                                          const std::optional<DeflectionContent>& content) {
  const DeflectionCategory* entry = category && content ? content->category(*category) : nullptr;
  if (entry == nullptr) return offlineLadder();

  const auto& stepsByKey = supportTroubleshootStepsByKey();
  std::vector<SupportDeflectionRow> out;
  for (const DeflectionSuggestion& suggestion : entry->suggestions) {
    const auto title = stepsByKey.find(suggestion.titleKey);
    if (title == stepsByKey.end()) continue;
    const auto body = stepsByKey.find(suggestion.bodyKey);
    if (body == stepsByKey.end() || body->second != title->second) continue;
    out.push_back({title->second, supportDeflectionIconNamed(suggestion.icon)});
  }
  if (out.empty()) return offlineLadder();
  return out;
}

const std::vector<SupportDeflectionRow>& SupportDeflection::offlineLadder() {
  static const std::vector<SupportDeflectionRow> ladder = [] {
    std::vector<SupportDeflectionRow> out;
    for (const SupportTroubleshootStep step : supportTroubleshootLadder()) out.push_back({step, icon(step)});
    return out;
  }();
  return ladder;
}

}  // namespace vesk
