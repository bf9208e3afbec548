#include "VeskKit/support/presentation/SupportFormVocabulary.hpp"

namespace vesk {

std::string_view id(SupportContactTopic topic) { return rawValue(topic); }

VeskStringKey labelKey(SupportContactTopic topic) {
  switch (topic) {
    case SupportContactTopic::billing: return VeskStringKey::support_contact_topic_billing;
    case SupportContactTopic::connection: return VeskStringKey::support_contact_topic_connection;
    case SupportContactTopic::account: return VeskStringKey::support_contact_topic_account;
    case SupportContactTopic::other: return VeskStringKey::support_contact_topic_other;
  }
  __builtin_unreachable();
}

SupportDeflectionCategory deflectionCategory(SupportContactTopic topic) {
  switch (topic) {
    case SupportContactTopic::billing: return SupportDeflectionCategory::billing;
    case SupportContactTopic::connection: return SupportDeflectionCategory::connection;
    case SupportContactTopic::account: return SupportDeflectionCategory::account;
    case SupportContactTopic::other: return SupportDeflectionCategory::other;
  }
  __builtin_unreachable();
}

std::string_view id(SupportBugSeverity severity) { return rawValue(severity); }

VeskStringKey labelKey(SupportBugSeverity severity) {
  switch (severity) {
    case SupportBugSeverity::mostlyWorks: return VeskStringKey::support_bug_severity_mostly_works;
    case SupportBugSeverity::broken: return VeskStringKey::support_bug_severity_broken;
  }
  __builtin_unreachable();
}

SupportDeflectionCategory deflectionCategory(SupportBugSeverity severity) {
  switch (severity) {
    case SupportBugSeverity::mostlyWorks: return SupportDeflectionCategory::bugMostlyWorks;
    case SupportBugSeverity::broken: return SupportDeflectionCategory::bugBroken;
  }
  __builtin_unreachable();
}

std::string_view rawValue(SupportFormKind kind) {
  switch (kind) {
    case SupportFormKind::contact: return "contact";
    case SupportFormKind::bug: return "bug";
  }
  __builtin_unreachable();
}

std::optional<SupportFormKind> supportFormKindFromRawValue(std::string_view word) {
  if (word == "contact") return SupportFormKind::contact;
  if (word == "bug") return SupportFormKind::bug;
  return std::nullopt;
}

SupportTicketKind ticketKind(SupportFormKind kind) {
  return kind == SupportFormKind::bug ? SupportTicketKind::bug : SupportTicketKind::question;
}

VeskStringKey defaultSubjectKey(SupportFormKind kind) {
  return kind == SupportFormKind::bug ? VeskStringKey::support_bug_mail_subject
                                      : VeskStringKey::support_contact_default_subject;
}

VeskStringKey submitLabelKey(SupportFormKind kind) {
  return kind == SupportFormKind::bug ? VeskStringKey::support_bug_cta : VeskStringKey::support_form_submit_button;
}

}  // namespace vesk
