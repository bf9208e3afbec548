#pragma once

// The words of the two support forms: the contact form's topics, the bug
// form's severities and the form kinds, each with its text keys and the
// deflection category that picks its troubleshooting suggestions. Creation
// from a word is exact and case-sensitive.

#include <array>
#include <optional>
#include <string_view>
#include <utility>

#include "VeskKit/foundations/EnumerationWords.hpp"
#include "VeskKit/foundations/VeskStringKey.hpp"
#include "VeskKit/support/wire/SupportDeflectionCategory.hpp"
#include "VeskKit/support/wire/SupportTicketKind.hpp"

namespace vesk {

enum class SupportContactTopic { billing, connection, account, other };

// "mostlyWorks" and "broken"; the snake-case words belong to the deflection
// categories, not to the severities.
enum class SupportBugSeverity { mostlyWorks, broken };

// "contact" and "bug". No list of cases.
enum class SupportFormKind { contact, bug };

template <>
struct EnumerationWords<SupportContactTopic> {
  static constexpr std::string_view typeName = "SupportContactTopic";
  static constexpr std::array<std::pair<SupportContactTopic, std::string_view>, 4> table = {{
      {SupportContactTopic::billing, "billing"},
      {SupportContactTopic::connection, "connection"},
      {SupportContactTopic::account, "account"},
      {SupportContactTopic::other, "other"},
  }};
};

template <>
struct EnumerationWords<SupportBugSeverity> {
  static constexpr std::string_view typeName = "SupportBugSeverity";
  static constexpr std::array<std::pair<SupportBugSeverity, std::string_view>, 2> table = {{
      {SupportBugSeverity::mostlyWorks, "mostlyWorks"},
      {SupportBugSeverity::broken, "broken"},
  }};
};

// The raw value.
std::string_view id(SupportContactTopic topic);
VeskStringKey labelKey(SupportContactTopic topic);
// The category of the same name.
SupportDeflectionCategory deflectionCategory(SupportContactTopic topic);

std::string_view id(SupportBugSeverity severity);
VeskStringKey labelKey(SupportBugSeverity severity);
// bugMostlyWorks or bugBroken.
SupportDeflectionCategory deflectionCategory(SupportBugSeverity severity);

std::string_view rawValue(SupportFormKind kind);
std::optional<SupportFormKind> supportFormKindFromRawValue(std::string_view word);
// The kind of a ticket made from the form: question for contact, bug for bug.
SupportTicketKind ticketKind(SupportFormKind kind);
// The subject text of the form (neither form has a subject field).
VeskStringKey defaultSubjectKey(SupportFormKind kind);
// The submit button's label while no send is in flight.
VeskStringKey submitLabelKey(SupportFormKind kind);

}  // namespace vesk
