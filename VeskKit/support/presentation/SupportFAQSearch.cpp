#include "VeskKit/support/presentation/SupportFAQSearch.hpp"

#include <optional>

#include "platform/core/ICUText.hpp"
#include "platform/core/Text.hpp"
#include "platform/core/TextFolding.hpp"

namespace vesk {

std::vector<SupportFAQSection> SupportFAQSearch::sections(std::string_view matching, bool desktop,
                                                         const std::function<std::string(VeskStringKey)>& resolve) {
  // Checked before trimming, so a query ICU cannot take is never copied.
  if (matching.size() > platform::maximumICULength) return {};
  const bool turkic = platform::text::systemLocaleFoldsTurkic();
  const std::optional<std::string> needle =
      platform::text::foldedForSearch(platform::text::trimmingWhitespaceAndNewlines(matching), turkic);
  if (!needle) return {};

  std::vector<SupportFAQItem> matches;
  for (const SupportFAQItem item : orderedSupportFAQItems()) {
    if (!needle->empty()) {
      std::string joined = resolve(questionKey(item));
      joined += ' ';
      joined += resolve(answerKey(item, desktop));
      const std::optional<std::string> folded = platform::text::foldedForSearch(joined, turkic);
      if (!folded || folded->find(*needle) == std::string::npos) continue;
    }
    matches.push_back(item);
  }

  std::vector<SupportFAQSection> out;
  for (const SupportFAQGroup g : enumerationCases<SupportFAQGroup>) {
    SupportFAQSection section{g, {}};
    for (const SupportFAQItem item : matches) {
      if (group(item) == g) section.items.push_back(item);
    }
    if (!section.items.empty()) out.push_back(std::move(section));
  }
  return out;
}

}  // namespace vesk
