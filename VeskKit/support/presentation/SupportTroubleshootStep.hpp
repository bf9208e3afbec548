#pragma once

// The fixed troubleshooting steps shown beside the support forms, each a
// cause and an action with an icon, and the icons the control plane's
// suggestions may choose. Creation from a word (enumerationFromWord) is
// exact and case-sensitive.

#include <array>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "VeskKit/foundations/EnumerationWords.hpp"
#include "VeskKit/foundations/VeskStringKey.hpp"

namespace vesk {

enum class SupportDeflectionIcon { globe, refresh, clock, help, shield };

// In ladder order.
enum class SupportTroubleshootStep { internet, server, wait, plan, blocked };

template <>
struct EnumerationWords<SupportDeflectionIcon> {
  static constexpr std::string_view typeName = "SupportDeflectionIcon";
  static constexpr std::array<std::pair<SupportDeflectionIcon, std::string_view>, 5> table = {{
      {SupportDeflectionIcon::globe, "globe"},
      {SupportDeflectionIcon::refresh, "refresh"},
      {SupportDeflectionIcon::clock, "clock"},
      {SupportDeflectionIcon::help, "help"},
      {SupportDeflectionIcon::shield, "shield"},
  }};
};

template <>
struct EnumerationWords<SupportTroubleshootStep> {
  static constexpr std::string_view typeName = "SupportTroubleshootStep";
  static constexpr std::array<std::pair<SupportTroubleshootStep, std::string_view>, 5> table = {{
      {SupportTroubleshootStep::internet, "internet"},
      {SupportTroubleshootStep::server, "server"},
      {SupportTroubleshootStep::wait, "wait"},
      {SupportTroubleshootStep::plan, "plan"},
      {SupportTroubleshootStep::blocked, "blocked"},
  }};
};

// The icon of that word; `help` for any word that names none.
SupportDeflectionIcon supportDeflectionIconNamed(std::string_view word);

// The raw value.
std::string_view id(SupportTroubleshootStep step);
VeskStringKey causeKey(SupportTroubleshootStep step);
VeskStringKey actionKey(SupportTroubleshootStep step);
// The step's own icon, shown in the offline ladder.
SupportDeflectionIcon icon(SupportTroubleshootStep step);

// The five steps in order. Built once, on first use, safely from any
// thread, and never changed.
const std::vector<SupportTroubleshootStep>& supportTroubleshootLadder();

// The key texts of every step's cause and action, each mapped to its step:
// ten entries, no key shared. Built once like the ladder.
const std::map<std::string, SupportTroubleshootStep, std::less<>>& supportTroubleshootStepsByKey();

}  // namespace vesk
