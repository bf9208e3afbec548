#pragma once

// What the delete-account screen shows and allows, from its state, the typed
// confirmation and the account's e-mail: the paid-time warning, the warning
// to cancel in a store, whether the confirmation matches and deletion may
// start, the error after a failure, and whether the screen is busy.
//
// Texts compare ignoring letter case: both are case-folded in full (ICU's
// default folding), then compared in normalization form C, so "É" matches
// "é" however either is composed. A text that cannot be folded (too long for
// ICU) matches nothing.

#include <cstdint>
#include <optional>
#include <string>

#include "VeskKit/account/document/DeletionPreview.hpp"
#include "VeskKit/account/presentation/DeleteAccountState.hpp"
#include "VeskKit/foundations/VeskStringKey.hpp"

namespace vesk {

class DeleteAccountPresentation {
 public:
  DeleteAccountPresentation(DeleteAccountState state, std::string typedConfirmation,
                            std::optional<std::string> accountEmail);

  const DeleteAccountState& state() const { return state_; }
  // What the user typed.
  const std::string& typedConfirmation() const { return typedConfirmation_; }
  // The signed-in account's e-mail, as stored.
  const std::optional<std::string>& accountEmail() const { return accountEmail_; }

  // The preview of the ready state.
  const std::optional<DeletionPreview>& preview() const { return state_.preview(); }
  // Ready, with paid days left.
  bool showsPaidTimeWarning() const;
  // The preview's days in the ready state, else 0.
  std::int64_t daysRemaining() const;
  // When ready and billing does not stop by itself: the App Store warning if
  // any store word is "apple" (ignoring case), else the Play warning if any is
  // "google_play", else none.
  std::optional<VeskStringKey> storeWarningKey() const;
  // The typed text, trimmed of white space and line breaks at both ends,
  // equals the e-mail as stored, ignoring case; false without an e-mail.
  bool confirmationMatches() const;
  bool canDelete() const;
  std::optional<VeskStringKey> errorKey() const;
  // Something is typed and it does not match (whatever the state).
  bool showsMismatch() const;
  bool isBusy() const;

  // Field by field; the texts as Unicode text.
  friend bool operator==(const DeleteAccountPresentation& a, const DeleteAccountPresentation& b);

 private:
  DeleteAccountState state_;
  std::string typedConfirmation_;
  std::optional<std::string> accountEmail_;
};

}  // namespace vesk
