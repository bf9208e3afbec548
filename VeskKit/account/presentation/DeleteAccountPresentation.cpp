#include "VeskKit/account/presentation/DeleteAccountPresentation.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "VeskKit/account/document/ViewEquality.hpp"
#include "platform/core/Text.hpp"
#include "platform/core/TextFolding.hpp"

namespace vesk {

namespace {

// False when either side cannot be folded: no text matches one too long for
// ICU.
bool equalIgnoringCase(std::string_view a, std::string_view b) {
  const std::optional<std::string> foldedA = platform::text::foldedCase(a);
  const std::optional<std::string> foldedB = platform::text::foldedCase(b);
  return foldedA && foldedB && *foldedA == *foldedB;
}

}  // namespace

DeleteAccountPresentation::DeleteAccountPresentation(DeleteAccountState state, std::string typedConfirmation,
                                                     std::optional<std::string> accountEmail)
    : state_(std::move(state)),
      typedConfirmation_(std::move(typedConfirmation)),
      accountEmail_(std::move(accountEmail)) {}

bool operator==(const DeleteAccountPresentation& a, const DeleteAccountPresentation& b) {
  return a.state_ == b.state_ && views::sameText(a.typedConfirmation_, b.typedConfirmation_) &&
         views::sameText(a.accountEmail_, b.accountEmail_);
}

bool DeleteAccountPresentation::showsPaidTimeWarning() const { return preview() && preview()->daysRemaining() > 0; }

std::int64_t DeleteAccountPresentation::daysRemaining() const { return preview() ? preview()->daysRemaining() : 0; }

std::optional<VeskStringKey> DeleteAccountPresentation::storeWarningKey() const {
  if (!preview() || preview()->billingStopsAutomatically() || !preview()->cancelInStore()) return std::nullopt;
  const std::vector<std::string>& stores = *preview()->cancelInStore();
  // The whole list is searched for "apple" first, so it wins wherever it stands.
  for (const std::string& store : stores) {
    if (equalIgnoringCase(store, "apple")) return VeskStringKey::account_delete_store_warning_appstore;
  }
  for (const std::string& store : stores) {
    if (equalIgnoringCase(store, "google_play")) return VeskStringKey::account_delete_store_warning_play;
  }
  return std::nullopt;
}

bool DeleteAccountPresentation::confirmationMatches() const {
  if (!accountEmail_ || accountEmail_->empty()) return false;
  return equalIgnoringCase(platform::text::trimmingWhitespaceAndNewlines(typedConfirmation_), *accountEmail_);
}

bool DeleteAccountPresentation::canDelete() const {
  return state_.kind() == DeleteAccountState::Kind::ready && confirmationMatches();
}

std::optional<VeskStringKey> DeleteAccountPresentation::errorKey() const {
  if (!state_.failure()) return std::nullopt;
  return *state_.failure() == DeleteAccountFailure::billingNotStopped ? VeskStringKey::account_delete_error_billing
                                                                      : VeskStringKey::account_delete_error_generic;
}

bool DeleteAccountPresentation::showsMismatch() const {
  if (typedConfirmation_.empty()) return false;
  if (!accountEmail_ || accountEmail_->empty()) return true;
  return !confirmationMatches();
}

bool DeleteAccountPresentation::isBusy() const {
  return state_.kind() == DeleteAccountState::Kind::loading || state_.kind() == DeleteAccountState::Kind::deleting;
}

}  // namespace vesk
