#include "VeskKit/account/presentation/AccountPresentation.hpp"

#include <array>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <utility>

#include <unicode/numberformatter.h>
#include <unicode/ucurr.h>

#include "VeskKit/account/document/ViewEquality.hpp"
#include "VeskKit/foundations/LanguageOverride.hpp"
#include "platform/core/ICUText.hpp"
#include "platform/core/Text.hpp"

namespace vesk {

namespace {

using K = VeskStringKey;

struct PeriodWord {
  std::string_view word;
  // The name in the plan line.
  VeskStringKey planLineName;
  // The card's period under the title.
  VeskStringKey cardPeriod;
  // The card's renewal period beside the price.
  VeskStringKey renewal;
};

// The subscription's period word, matched exactly; none for any other word.
const PeriodWord* periodWord(const std::optional<std::string>& period) {
  static constexpr std::array<PeriodWord, 3> table = {{
      {"monthly", K::billing_period_monthly, K::account_period_monthly, K::paywall_plan_renew_period_monthly},
      {"yearly", K::billing_period_yearly, K::account_period_yearly, K::paywall_plan_renew_period_yearly},
      {"two_year", K::billing_period_two_years, K::account_period_two_years, K::paywall_plan_renew_period_two},
  }};
  if (!period) return nullptr;
  for (const PeriodWord& entry : table) {
    if (entry.word == *period) return &entry;
  }
  return nullptr;
}

// The payment key of the subscription's provider word, matched exactly.
std::optional<VeskStringKey> providerKey(const std::optional<std::string>& provider) {
  static constexpr std::array<std::pair<std::string_view, VeskStringKey>, 4> table = {{
      {"apple", K::account_payment_apple},
      {"google", K::account_payment_google},
      {"stripe", K::account_payment_stripe},
      {"telegram_stars", K::tg_account_billed_stars},
  }};
  if (!provider) return std::nullopt;
  for (const auto& [word, key] : table) {
    if (word == *provider) return key;
  }
  return std::nullopt;
}

constexpr std::string_view paymentHold = "payment_hold";
constexpr std::string_view paymentGrace = "payment_grace";
constexpr std::string_view telegramStars = "telegram_stars";

// The exact decimal of minor / 10^fractionDigits in ASCII: "-" when negative,
// the integer digits (at least one), then "." and exactly fractionDigits
// digits when there are any. Built from the integer's digits, so every 64-bit
// amount, the most negative included, is exact.
std::string exactDecimal(std::int64_t minor, int fractionDigits) {
  const std::uint64_t magnitude =
      minor < 0 ? std::uint64_t{0} - static_cast<std::uint64_t>(minor) : static_cast<std::uint64_t>(minor);
  std::string digits = std::to_string(magnitude);
  const auto fraction = static_cast<std::size_t>(fractionDigits > 0 ? fractionDigits : 0);
  if (fraction > 0) {
    if (digits.size() <= fraction) digits.insert(0, fraction + 1 - digits.size(), '0');
    digits.insert(digits.size() - fraction, 1, '.');
  }
  return minor < 0 ? "-" + digits : digits;
}

// The formatter of one locale and currency with the currency's fraction
// digits, made once: ICU's formatters are immutable and safe to use from any
// thread. Making one costs some thirty times a formatting.
struct CurrencyFormat {
  icu::number::LocalizedNumberFormatter formatter;
  std::int32_t fractionDigits;
};

// Formats by locale and currency code, as given. Only codes ICU takes are
// kept, and the table is emptied should it ever hold more than a screen's
// worth of them (codes come from the control plane's answers).
class CurrencyFormats {
 public:
  // The format, made on first use; none when ICU refuses the code or its
  // fraction digits, so the caller writes the amount by hand.
  std::shared_ptr<const CurrencyFormat> find(icu::StringPiece code, const icu::Locale& locale) {
    std::string key = locale.getName();
    key += '\0';
    key.append(code.data(), static_cast<std::size_t>(code.size()));
    {
      const std::lock_guard lock(mutex_);
      if (const auto it = formats_.find(key); it != formats_.end()) return it->second;
    }
    UErrorCode status = U_ZERO_ERROR;
    const icu::CurrencyUnit unit(code, status);
    if (U_FAILURE(status)) return nullptr;
    const std::int32_t fractionDigits = ucurr_getDefaultFractionDigits(unit.getISOCurrency(), &status);
    if (U_FAILURE(status)) return nullptr;
    auto made = std::make_shared<const CurrencyFormat>(
        CurrencyFormat{icu::number::NumberFormatter::withLocale(locale).unit(unit), fractionDigits});
    const std::lock_guard lock(mutex_);
    if (formats_.size() >= capacity) formats_.clear();
    return formats_.try_emplace(std::move(key), std::move(made)).first->second;
  }

 private:
  static constexpr std::size_t capacity = 64;
  std::mutex mutex_;
  std::unordered_map<std::string, std::shared_ptr<const CurrencyFormat>> formats_;
};

CurrencyFormats& currencyFormats() {
  static CurrencyFormats formats;
  return formats;
}

icu::Locale currentFormattingLocale() {
  return LanguageOverride::shared()->formattingLocale(icu::Locale::getDefault());
}

}  // namespace

AccountPresentation::AccountPresentation(AccountLoadState state, std::optional<std::string> email,
                                         std::optional<SubscriptionView> subscription, bool hasLocalPendingPurchase)
    : state_(state),
      email_(std::move(email)),
      subscription_(std::move(subscription)),
      hasLocalPendingPurchase_(hasLocalPendingPurchase) {}

bool operator==(const AccountPresentation& a, const AccountPresentation& b) {
  return a.state_ == b.state_ && views::sameText(a.email_, b.email_) && a.subscription_ == b.subscription_ &&
         a.hasLocalPendingPurchase_ == b.hasLocalPendingPurchase_;
}

std::optional<AccountPresentation::PaymentStatus> AccountPresentation::paymentStatus() const {
  if (subscription_ && subscription_->status() == paymentHold) return PaymentStatus::hold;
  if (subscription_ && subscription_->status() == paymentGrace) return PaymentStatus::grace;
  if (hasLocalPendingPurchase_) return PaymentStatus::pending;
  return std::nullopt;
}

std::string AccountPresentation::initial() const {
  if (!email_ || email_->empty()) return "\u2013";
  const std::vector<std::string> characters = platform::text::graphemes(*email_);
  if (characters.empty()) return "\u2013";
  return platform::text::uppercased(characters.front());
}

bool AccountPresentation::showsSubscriptionCard() const {
  return paymentStatus().has_value() || (subscription_ && subscription_->active());
}

std::optional<Date> AccountPresentation::endDate() const {
  if (!subscription_) return std::nullopt;
  return subscription_->currentPeriodEnd() ? subscription_->currentPeriodEnd() : subscription_->expiresAt();
}

bool AccountPresentation::activeWithoutPaymentProblem() const {
  return !paymentStatus() && subscription_ && subscription_->active();
}

std::optional<Date> AccountPresentation::renewsOn() const {
  return activeWithoutPaymentProblem() ? endDate() : std::nullopt;
}

bool AccountPresentation::hasPlanLine() const {
  return activeWithoutPaymentProblem() && periodWord(subscription_->period()) && subscription_->nextChargeMinor() &&
         subscription_->nextChargeCurrency();
}

std::optional<std::string> AccountPresentation::planLine() const {
  return planLine(*LanguageOverride::shared()->bundle(), currentFormattingLocale());
}

std::optional<std::string> AccountPresentation::planLine(const platform::Bundle& bundle,
                                                         const icu::Locale& locale) const {
  if (!hasPlanLine()) return std::nullopt;
  return localized(periodWord(subscription_->period())->planLineName, bundle) + " \u00B7 " +
         formatMinor(*subscription_->nextChargeMinor(), *subscription_->nextChargeCurrency(), locale);
}

std::optional<VeskStringKey> AccountPresentation::paymentMethodKey() const {
  if (!hasPlanLine()) return std::nullopt;
  return providerKey(subscription_->provider());
}

VeskStringKey AccountPresentation::endedTitleKey() const {
  return subscription_ ? K::account_plan_subscription_ended : K::connect_locked_title;
}

AccountPresentation::Status AccountPresentation::cardStatus() const {
  if (subscription_ && subscription_->status() == paymentHold) return Status::paymentFailed;
  if (subscription_ && subscription_->status() == paymentGrace) return Status::paymentIssue;
  if (hasLocalPendingPurchase_) return Status::pending;
  if (!subscription_) return Status::none;
  if (!subscription_->active()) return Status::expired;
  return subscription_->cancelAtPeriodEnd() ? Status::ending : Status::active;
}

std::pair<VeskStringKey, std::optional<Date>> AccountPresentation::statusLine(Status status) const {
  switch (status) {
    case Status::active:
      return {subscription_->autoRenew() ? K::account_sub_renews : K::account_sub_ends, endDate()};
    case Status::ending:
      return {K::account_sub_ends, endDate()};
    case Status::expired:
      return {subscription_->expiresAt() ? K::account_sub_expired : K::account_status_expired,
              subscription_->expiresAt()};
    case Status::none:
      return {K::connect_status_locked_body, std::nullopt};
    case Status::paymentIssue:
      return {K::billing_grace_title, std::nullopt};
    case Status::paymentFailed:
      return {K::billing_hold_title, std::nullopt};
    case Status::pending:
      return {K::billing_pending_title, std::nullopt};
  }
  std::abort();
}

AccountSubscriptionCard AccountPresentation::subscriptionCard() const {
  return subscriptionCard(currentFormattingLocale());
}

AccountSubscriptionCard AccountPresentation::subscriptionCard(const icu::Locale& locale) const {
  const Status status = cardStatus();
  const PeriodWord* period = subscription_ ? periodWord(subscription_->period()) : nullptr;
  const std::optional<VeskStringKey> periodKey = period ? std::optional(period->cardPeriod) : std::nullopt;
  const std::optional<VeskStringKey> paidBy = subscription_ ? providerKey(subscription_->provider()) : std::nullopt;
  const auto [lineKey, lineDate] = statusLine(status);
  switch (status) {
    case Status::active: {
      std::optional<std::string> price;
      std::optional<VeskStringKey> pricePeriod;
      if (period && subscription_->nextChargeMinor() && subscription_->nextChargeCurrency()) {
        price = formatMinor(*subscription_->nextChargeMinor(), *subscription_->nextChargeCurrency(), locale);
        pricePeriod = period->renewal;
      }
      std::optional<VeskStringKey> starsNote;
      bool starsCancelHint = false;
      if (subscription_->provider() == telegramStars) {
        starsNote = subscription_->autoRenew() ? K::tg_account_renews_stars : K::tg_account_once_stars;
        starsCancelHint = subscription_->autoRenew();
      }
      return AccountSubscriptionCard(status, K::account_plan_label_pro, periodKey, lineKey, lineDate,
                                     K::billing_status_active, price, pricePeriod, paidBy,
                                     K::account_manage_subscription, starsNote, starsCancelHint);
    }
    case Status::ending:
      return AccountSubscriptionCard(status, K::account_plan_label_pro, periodKey, lineKey, lineDate,
                                     K::account_status_cancelled, std::nullopt, std::nullopt, paidBy,
                                     K::account_manage_subscription, std::nullopt, false);
    case Status::expired:
      return AccountSubscriptionCard(status, K::account_plan_label_pro, periodKey, lineKey, lineDate,
                                     K::account_status_expired, std::nullopt, std::nullopt, std::nullopt,
                                     K::connect_button_renew, std::nullopt, false);
    case Status::none:
      return AccountSubscriptionCard(status, K::account_sub_none_title, std::nullopt, lineKey, lineDate, std::nullopt,
                                     std::nullopt, std::nullopt, std::nullopt, K::paywall_cta, std::nullopt, false);
    case Status::paymentIssue:
      return AccountSubscriptionCard(status, K::account_plan_label_pro, periodKey, lineKey, lineDate,
                                     K::billing_status_payment_issue, std::nullopt, std::nullopt, paidBy,
                                     K::account_update_payment, std::nullopt, false);
    case Status::paymentFailed:
      return AccountSubscriptionCard(status, K::account_plan_label_pro, periodKey, lineKey, lineDate,
                                     K::billing_status_payment_failed, std::nullopt, std::nullopt, paidBy,
                                     K::account_update_payment, std::nullopt, false);
    case Status::pending:
      return AccountSubscriptionCard(status, K::account_plan_label_pro, periodKey, lineKey, lineDate,
                                     K::billing_status_pending, std::nullopt, std::nullopt, std::nullopt,
                                     std::nullopt, std::nullopt, false);
  }
  std::abort();
}

std::optional<AccountPresentation::SettingsAccessLine> AccountPresentation::settingsAccessLine() const {
  if (state_ != AccountLoadState::loaded) return std::nullopt;
  const Status status = cardStatus();
  if (status == Status::none) return SettingsAccessLine(K::connect_status_locked_title, std::nullopt);
  const auto [key, date] = statusLine(status);
  return SettingsAccessLine(key, date);
}

std::string AccountPresentation::formatMinor(std::int64_t minor, std::string_view currency,
                                             const icu::Locale& locale) {
  const std::optional<icu::StringPiece> code = platform::icuPiece(currency);
  // No currency ICU knows, and too long to write beside the amount.
  if (!code) return exactDecimal(minor, 2);
  const std::shared_ptr<const CurrencyFormat> format = currencyFormats().find(*code, locale);
  if (!format) {
    const std::string amount = exactDecimal(minor, 2);
    return currency.empty() ? amount : amount + " " + std::string(currency);
  }
  const std::string decimal = exactDecimal(minor, format->fractionDigits);
  const std::optional<icu::StringPiece> decimalPiece = platform::icuPiece(decimal);
  if (!decimalPiece) return decimal + " " + std::string(currency);
  UErrorCode status = U_ZERO_ERROR;
  const icu::UnicodeString text = format->formatter.formatDecimal(*decimalPiece, status).toString(status);
  if (U_FAILURE(status)) return decimal + " " + std::string(currency);
  std::string out;
  return text.toUTF8String(out);
}

}  // namespace vesk
