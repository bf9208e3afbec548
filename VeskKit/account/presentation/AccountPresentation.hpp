#pragma once

// What the account screen shows of the signed-in account: the avatar
// initial, a payment problem, the renewal date, the plan line with the next
// charge, the payment method, the subscription card and the account line of
// the settings screen. Every member is computed on each read from the four
// stored fields.
//
// Two members read the process's language state: the plan line (the bundle
// of LanguageOverride::shared() and the locale it hands to formatters) and
// the card's price (that locale). Each has an overload taking them instead.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <unicode/locid.h>

#include "VeskKit/account/document/SubscriptionView.hpp"
#include "VeskKit/account/presentation/AccountLoadState.hpp"
#include "VeskKit/account/presentation/AccountSubscriptionCard.hpp"
#include "VeskKit/foundations/VeskStringKey.hpp"
#include "platform/core/Date.hpp"
#include "platform/store/Bundle.hpp"

namespace vesk {

class AccountPresentation {
 public:
  enum class PaymentStatus { hold, grace, pending };

  // The account line of the settings screen.
  class SettingsAccessLine {
   public:
    SettingsAccessLine(VeskStringKey key, std::optional<Date> date) : key_(key), date_(date) {}
    VeskStringKey key() const { return key_; }
    const std::optional<Date>& date() const { return date_; }
    friend bool operator==(const SettingsAccessLine&, const SettingsAccessLine&) = default;

   private:
    VeskStringKey key_;
    std::optional<Date> date_;
  };

  AccountPresentation(AccountLoadState state, std::optional<std::string> email,
                      std::optional<SubscriptionView> subscription, bool hasLocalPendingPurchase);

  AccountLoadState state() const { return state_; }
  const std::optional<std::string>& email() const { return email_; }
  const std::optional<SubscriptionView>& subscription() const { return subscription_; }
  // A store purchase made on this device waits for settlement.
  bool hasLocalPendingPurchase() const { return hasLocalPendingPurchase_; }

  // Hold or grace from the subscription's status word, else pending while a
  // local purchase waits, else none.
  std::optional<PaymentStatus> paymentStatus() const;
  // The e-mail's first user-perceived character, upper-cased in full by the
  // root locale ("ß" gives "SS"); "–" (U+2013) without an e-mail or with an
  // empty one.
  std::string initial() const;
  bool showsSubscriptionCard() const;
  // The end date of an active subscription without a payment problem.
  std::optional<Date> renewsOn() const;
  // "<period name> · <next charge>" for an active subscription without a
  // payment problem whose period is a known word and whose next charge is
  // known; none otherwise.
  std::optional<std::string> planLine() const;
  std::optional<std::string> planLine(const platform::Bundle& bundle, const icu::Locale& locale) const;
  std::optional<VeskStringKey> paymentMethodKey() const;
  VeskStringKey endedTitleKey() const;
  AccountSubscriptionCard subscriptionCard() const;
  AccountSubscriptionCard subscriptionCard(const icu::Locale& locale) const;
  std::optional<SettingsAccessLine> settingsAccessLine() const;

  // The amount in minor units of `currency` as a currency amount in `locale`:
  // the exact decimal of minor / 10^d, d being the currency's fraction digits,
  // formatted by ICU; never through binary floating point, so every 64-bit
  // amount is exact. A code ICU refuses (empty, not three letters) gives the
  // exact decimal of minor / 100 in ASCII with two fraction digits, a space
  // and the code as received; the bare amount when the code is empty or
  // longer than ICU takes (2^31 - 1 bytes). The formatter of each locale and
  // currency is made once and kept. Safe from any thread.
  static std::string formatMinor(std::int64_t minor, std::string_view currency, const icu::Locale& locale);

  // Field by field; the e-mail as Unicode text.
  friend bool operator==(const AccountPresentation& a, const AccountPresentation& b);

 private:
  using Status = AccountSubscriptionCard::Status;

  Status cardStatus() const;
  std::optional<Date> endDate() const;
  bool activeWithoutPaymentProblem() const;
  bool hasPlanLine() const;
  // The card's status line and its date.
  std::pair<VeskStringKey, std::optional<Date>> statusLine(Status status) const;

  AccountLoadState state_;
  std::optional<std::string> email_;
  std::optional<SubscriptionView> subscription_;
  bool hasLocalPendingPurchase_;
};

}  // namespace vesk
