#pragma once

// The troubleshooting rows shown beside a support form: the control plane's
// suggestions for the form's topic when any of them names a step, else the
// fixed ladder of all five steps, so the screen always has rows, offline too.

#include <optional>
#include <string_view>
#include <vector>

#include "VeskKit/support/presentation/SupportTroubleshootStep.hpp"
#include "VeskKit/support/wire/DeflectionContent.hpp"
#include "VeskKit/support/wire/SupportDeflectionCategory.hpp"

namespace vesk {

// One row: a step and the icon to show with it. The texts always come from
// the step. Identified by the step's id, so two rows of one step share it.
struct SupportDeflectionRow {
  SupportTroubleshootStep step;
  SupportDeflectionIcon icon;

  std::string_view id() const { return vesk::id(step); }
  VeskStringKey causeKey() const { return vesk::causeKey(step); }
  VeskStringKey actionKey() const { return vesk::actionKey(step); }

  friend bool operator==(const SupportDeflectionRow&, const SupportDeflectionRow&) = default;
};

struct SupportDeflection {
  SupportDeflection() = delete;

  // A row for each suggestion of the category's entry, in the content's
  // order, whose title and body keys both name one and the same step (as
  // its cause or action key), with the icon of its word (`help` for an
  // unknown word); suggestions naming no step or two steps are dropped.
  // The offline ladder when there is no category, no content, no entry or
  // no row. Never empty.
  static std::vector<SupportDeflectionRow> rows(std::optional<SupportDeflectionCategory> category,
                                                const std::optional<DeflectionContent>& content);

  // One row per ladder step with the step's own icon. Built once, on first
  // use, safely from any thread, and never changed.
  static const std::vector<SupportDeflectionRow>& offlineLadder();
};

}  // namespace vesk
