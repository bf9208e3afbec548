#include "VeskKit/support/presentation/SupportTroubleshootStep.hpp"

namespace vesk {

SupportDeflectionIcon supportDeflectionIconNamed(std::string_view word) {
  return enumerationFromWord<SupportDeflectionIcon>(word).value_or(SupportDeflectionIcon::help);
}

std::string_view id(SupportTroubleshootStep step) { return rawValue(step); }

VeskStringKey causeKey(SupportTroubleshootStep step) {
  switch (step) {
    case SupportTroubleshootStep::internet: return VeskStringKey::troubleshoot_step_internet_cause;
    case SupportTroubleshootStep::server: return VeskStringKey::troubleshoot_step_server_cause;
    case SupportTroubleshootStep::wait: return VeskStringKey::troubleshoot_step_wait_cause;
    case SupportTroubleshootStep::plan: return VeskStringKey::troubleshoot_step_plan_cause;
    case SupportTroubleshootStep::blocked: return VeskStringKey::troubleshoot_step_blocked_cause;
  }
  __builtin_unreachable();
}

VeskStringKey actionKey(SupportTroubleshootStep step) {
  switch (step) {
    case SupportTroubleshootStep::internet: return VeskStringKey::troubleshoot_step_internet_action;
    case SupportTroubleshootStep::server: return VeskStringKey::troubleshoot_step_server_action;
    case SupportTroubleshootStep::wait: return VeskStringKey::troubleshoot_step_wait_action;
    case SupportTroubleshootStep::plan: return VeskStringKey::troubleshoot_step_plan_action;
    case SupportTroubleshootStep::blocked: return VeskStringKey::troubleshoot_step_blocked_action;
  }
  __builtin_unreachable();
}

SupportDeflectionIcon icon(SupportTroubleshootStep step) {
  switch (step) {
    case SupportTroubleshootStep::internet: return SupportDeflectionIcon::globe;
    case SupportTroubleshootStep::server: return SupportDeflectionIcon::refresh;
    case SupportTroubleshootStep::wait: return SupportDeflectionIcon::clock;
    case SupportTroubleshootStep::plan: return SupportDeflectionIcon::help;
    case SupportTroubleshootStep::blocked: return SupportDeflectionIcon::shield;
  }
  __builtin_unreachable();
}

const std::vector<SupportTroubleshootStep>& supportTroubleshootLadder() {
  static const std::vector<SupportTroubleshootStep> ladder(enumerationCases<SupportTroubleshootStep>.begin(),
                                                           enumerationCases<SupportTroubleshootStep>.end());
  return ladder;
}

const std::map<std::string, SupportTroubleshootStep, std::less<>>& supportTroubleshootStepsByKey() {
  static const std::map<std::string, SupportTroubleshootStep, std::less<>> steps = [] {
    std::map<std::string, SupportTroubleshootStep, std::less<>> out;
    for (const SupportTroubleshootStep step : enumerationCases<SupportTroubleshootStep>) {
      out.emplace(rawValue(causeKey(step)), step);
      out.emplace(rawValue(actionKey(step)), step);
    }
    return out;
  }();
  return steps;
}

}  // namespace vesk
