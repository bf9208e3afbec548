#include "VeskKit/support/presentation/SupportFormPresentation.hpp"

#include "VeskKit/support/wire/SupportLimits.hpp"
#include "platform/core/Text.hpp"

namespace vesk {

namespace {

bool hasText(const std::optional<std::string>& text) { return text && !text->empty(); }

}  // namespace

bool operator==(const SupportFormInput& a, const SupportFormInput& b) {
  using platform::text::sameText;
  return a.kind == b.kind && a.topic == b.topic && a.severity == b.severity && sameText(a.message, b.message) &&
         sameText(a.typedEmail, b.typedEmail) && a.hasSession == b.hasSession &&
         sameText(a.accountEmail, b.accountEmail) && a.isSubmitting == b.isSubmitting;
}

std::string SupportFormPresentation::effectiveEmail() const {
  if (hasText(input.accountEmail)) return *input.accountEmail;
  return platform::text::trimmingWhitespaceAndNewlines(input.typedEmail);
}

std::optional<std::string> SupportFormPresentation::replyToAddress() const {
  if (input.hasSession && hasText(input.accountEmail)) return input.accountEmail;
  return std::nullopt;
}

std::string SupportFormPresentation::trimmedMessage() const {
  return platform::text::trimmingWhitespaceAndNewlines(input.message);
}

bool SupportFormPresentation::canSubmit() const {
  if (input.isSubmitting) return false;
  if (input.kind == SupportFormKind::bug && !input.severity) return false;
  if (!input.hasSession && effectiveEmail().empty()) return false;
  return platform::text::graphemeCount(trimmedMessage()) >= SupportLimits::minimumBodyCharacters;
}

VeskStringKey SupportFormPresentation::submitLabelKey() const {
  if (input.isSubmitting) return VeskStringKey::support_form_submitting;
  return vesk::submitLabelKey(input.kind);
}

bool SupportFormPresentation::showsAttachmentRow() const {
  return input.kind == SupportFormKind::bug && input.hasSession;
}

bool SupportFormPresentation::showsDiagnostics() const { return input.kind == SupportFormKind::bug; }

std::optional<SupportDeflectionCategory> SupportFormPresentation::deflectionCategory() const {
  if (input.kind == SupportFormKind::contact) return vesk::deflectionCategory(input.topic);
  if (!input.severity) return std::nullopt;
  return vesk::deflectionCategory(*input.severity);
}

}  // namespace vesk
