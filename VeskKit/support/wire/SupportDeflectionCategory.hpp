#pragma once

// The topic keys of the deflection content: the four topics of the contact
// form, then the two severities of the bug form. Not coded by itself: its
// words are the member names of DeflectionContent::categories. Creation from
// a word (enumerationFromWord) is exact: "Billing" and "bug-broken" give none.

#include <array>
#include <string_view>
#include <utility>

#include "VeskKit/foundations/EnumerationWords.hpp"

namespace vesk {

enum class SupportDeflectionCategory { billing, connection, account, other, bugMostlyWorks, bugBroken };

template <>
struct EnumerationWords<SupportDeflectionCategory> {
  static constexpr std::string_view typeName = "SupportDeflectionCategory";
  static constexpr std::array<std::pair<SupportDeflectionCategory, std::string_view>, 6> table = {{
      {SupportDeflectionCategory::billing, "billing"},
      {SupportDeflectionCategory::connection, "connection"},
      {SupportDeflectionCategory::account, "account"},
      {SupportDeflectionCategory::other, "other"},
      {SupportDeflectionCategory::bugMostlyWorks, "bug_mostly_works"},
      {SupportDeflectionCategory::bugBroken, "bug_broken"},
  }};
};

}  // namespace vesk
