#pragma once

// The fixed catalogue of frequently asked questions: three groups, nine
// items, each with the text keys of its question and answer. Raw values are
// the items' and groups' identities; creation from a word
// (enumerationFromWord) is exact, so "Setup" and "protocol" give none.

#include <array>
#include <string_view>
#include <utility>
#include <vector>

#include "VeskKit/foundations/EnumerationWords.hpp"
#include "VeskKit/foundations/VeskStringKey.hpp"

namespace vesk {

// In section order.
enum class SupportFAQGroup { gettingStarted, connection, privacyAndMoney };

// In the order the screen lists them.
enum class SupportFAQItem { setup, cancel, devices, speed, blocked, printer, protocolChoice, knows, refund };

template <>
struct EnumerationWords<SupportFAQGroup> {
  static constexpr std::string_view typeName = "SupportFAQGroup";
  static constexpr std::array<std::pair<SupportFAQGroup, std::string_view>, 3> table = {{
      {SupportFAQGroup::gettingStarted, "gettingStarted"},
      {SupportFAQGroup::connection, "connection"},
      {SupportFAQGroup::privacyAndMoney, "privacyAndMoney"},
  }};
};

template <>
struct EnumerationWords<SupportFAQItem> {
  static constexpr std::string_view typeName = "SupportFAQItem";
  static constexpr std::array<std::pair<SupportFAQItem, std::string_view>, 9> table = {{
      {SupportFAQItem::setup, "setup"},
      {SupportFAQItem::cancel, "cancel"},
      {SupportFAQItem::devices, "devices"},
      {SupportFAQItem::speed, "speed"},
      {SupportFAQItem::blocked, "blocked"},
      {SupportFAQItem::printer, "printer"},
      {SupportFAQItem::protocolChoice, "protocolChoice"},
      {SupportFAQItem::knows, "knows"},
      {SupportFAQItem::refund, "refund"},
  }};
};

// The raw value.
std::string_view id(SupportFAQGroup group);
// The section title.
VeskStringKey labelKey(SupportFAQGroup group);

std::string_view id(SupportFAQItem item);
SupportFAQGroup group(SupportFAQItem item);
VeskStringKey questionKey(SupportFAQItem item);
VeskStringKey answerKey(SupportFAQItem item);
// The printer's answer has a desktop variant; every other answer is the same
// on the desktop.
VeskStringKey answerKey(SupportFAQItem item, bool desktop);

// The nine items in catalogue order. Built once, on first use, safely from
// any thread, and never changed.
const std::vector<SupportFAQItem>& orderedSupportFAQItems();

}  // namespace vesk
