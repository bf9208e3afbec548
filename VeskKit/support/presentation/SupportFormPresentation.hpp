#pragma once

// What the contact and bug-report forms show for their current input: the
// e-mail address the form stands for, the reply-to address, the trimmed
// message, whether it may be sent, the button's label, the troubleshooting
// category and which optional sections appear. Everything is computed when
// read; nothing is checked beyond these rules (lengths and e-mail forms are
// the control plane's to refuse).

#include <optional>
#include <string>

#include "VeskKit/foundations/VeskStringKey.hpp"
#include "VeskKit/support/presentation/SupportFormVocabulary.hpp"
#include "VeskKit/support/wire/SupportDeflectionCategory.hpp"

namespace vesk {

// What the user entered and what the app knows about the session.
struct SupportFormInput {
  SupportFormKind kind = SupportFormKind::contact;
  // Read only by the contact form.
  SupportContactTopic topic = SupportContactTopic::billing;
  // Read only by the bug form; none until the user picks one.
  std::optional<SupportBugSeverity> severity;
  // Exactly as typed.
  std::string message;
  std::string typedEmail;
  bool hasSession = false;
  std::optional<std::string> accountEmail;
  // A send of this form is in flight.
  bool isSubmitting = false;

  // Member by member, texts as Unicode text.
  friend bool operator==(const SupportFormInput& a, const SupportFormInput& b);
};

class SupportFormPresentation {
 public:
  explicit SupportFormPresentation(SupportFormInput input) : input(std::move(input)) {}

  SupportFormInput input;

  bool isSignedIn() const { return input.hasSession; }
  // A non-empty account e-mail as it is, else the typed e-mail trimmed of
  // white space and line breaks; signed in or not.
  std::string effectiveEmail() const;
  // The account e-mail when signed in and it is not empty; a typed address
  // never is one.
  std::optional<std::string> replyToAddress() const;
  std::string trimmedMessage() const;
  // At least SupportLimits::minimumBodyCharacters user-perceived characters
  // after trimming; an e-mail when signed out; a severity on the bug form;
  // no send in flight.
  bool canSubmit() const;
  // "support_form_submitting" while sending, else the kind's own label.
  VeskStringKey submitLabelKey() const;
  // The bug form of a signed-in user.
  bool showsAttachmentRow() const;
  // The bug form, signed in or not.
  bool showsDiagnostics() const;
  // The topic's category on the contact form; the severity's on the bug
  // form, none until one is chosen.
  std::optional<SupportDeflectionCategory> deflectionCategory() const;

  friend bool operator==(const SupportFormPresentation& a, const SupportFormPresentation& b) {
    return a.input == b.input;
  }
};

}  // namespace vesk
