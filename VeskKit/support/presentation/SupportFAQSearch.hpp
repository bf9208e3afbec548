#pragma once

// The FAQ list as the support screen shows it, filtered by the user's query.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "VeskKit/foundations/VeskStringKey.hpp"
#include "VeskKit/support/presentation/SupportFAQItem.hpp"

namespace vesk {

// One section: a group and its items to show, in catalogue order; never
// empty in a search result. Identified by its group's id.
struct SupportFAQSection {
  SupportFAQGroup group;
  std::vector<SupportFAQItem> items;

  std::string_view id() const { return vesk::id(group); }

  friend bool operator==(const SupportFAQSection&, const SupportFAQSection&) = default;
};

struct SupportFAQSearch {
  SupportFAQSearch() = delete;

  // The sections of the items whose question and answer (`resolve`d, joined
  // by one space, question first) contain the query as one contiguous piece,
  // ignoring letter case and accents (the system locale's folding; Turkic
  // for "tr" and "az"). The query is trimmed of white space and line breaks
  // at both ends first; an empty one matches every item without calling
  // `resolve`. A query longer than ICU takes (2^31 - 1 bytes), or one ICU
  // fails to fold, matches nothing without calling `resolve`; an item whose
  // texts ICU fails to fold is not matched. `resolve` is called
  // synchronously, twice per item, and not kept; nothing is cached between
  // searches. At most three sections, in group order. Any thread on which
  // `resolve` may be called.
  static std::vector<SupportFAQSection> sections(std::string_view matching, bool desktop,
                                                 const std::function<std::string(VeskStringKey)>& resolve);
};

}  // namespace vesk
