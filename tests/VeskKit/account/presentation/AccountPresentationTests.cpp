#include "VeskKit/account/presentation/AccountPresentation.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <thread>
#include <vector>

#include <unicode/numberformatter.h>
#include <unicode/ucurr.h>
#include <unicode/uenum.h>

#include "VeskKit/foundations/VeskJSON.hpp"
#include "tests/support/FixtureBundle.hpp"
#include "tests/support/MappedText.hpp"
#include "tests/support/Dates.hpp"

namespace vesk {
namespace {

using K = VeskStringKey;
using Status = AccountSubscriptionCard::Status;
using PaymentStatus = AccountPresentation::PaymentStatus;

using testing::at;

const Date periodEnd = at("2027-01-02T03:04:05Z");
const Date expiry = at("2027-02-01T00:00:00Z");

// An active yearly subscription paid through Apple, renewing at 49.99 USD;
// each case changes what it is about.
struct Subscription {
  std::string status = "active";
  std::optional<std::string> period = "yearly";
  std::optional<std::string> provider = "apple";
  std::optional<Date> expiresAt = expiry;
  std::optional<Date> currentPeriodEnd = periodEnd;
  bool active = true;
  bool autoRenew = true;
  bool cancelAtPeriodEnd = false;
  std::optional<std::int64_t> nextChargeMinor = 4999;
  std::optional<std::string> nextChargeCurrency = "USD";

  SubscriptionView view() const {
    return SubscriptionView("s-1", status, "pro", period, provider, 10, at("2026-01-02T03:04:05Z"), expiresAt,
                            currentPeriodEnd, active, autoRenew, cancelAtPeriodEnd, nextChargeMinor, nextChargeCurrency);
  }
};

// ICU's own currency output for a decimal written out by hand.
std::string icuCurrency(const char* decimal, const char* code, const icu::Locale& locale) {
  UErrorCode status = U_ZERO_ERROR;
  const icu::CurrencyUnit unit(code, status);
  const auto formatter = icu::number::NumberFormatter::withLocale(locale).unit(unit);
  std::string out;
  formatter.formatDecimal(decimal, status).toString(status).toUTF8String(out);
  EXPECT_TRUE(U_SUCCESS(status)) << decimal << " " << code;
  return out;
}

class AccountPresentationTests : public ::testing::Test {
 protected:
  AccountPresentationTests() { fixture_.localization("en", {{"billing_period_yearly", "Yearly"}}); }

  std::shared_ptr<const platform::Bundle> english() const { return platform::Bundle::open(fixture_.path() / "en.lproj"); }

  testing::FixtureBundle fixture_;
};

TEST_F(AccountPresentationTests, FormatMinorIsICUsOutputForTheExactDecimal) {
  constexpr auto max = std::numeric_limits<std::int64_t>::max();
  constexpr auto min = std::numeric_limits<std::int64_t>::min();
  const std::vector<std::tuple<std::int64_t, const char*, const char*>> cases = {
      {499, "USD", "4.99"},
      {500, "JPY", "500"},
      {1234, "KWD", "1.234"},
      {5, "USD", "0.05"},
      {-499, "USD", "-4.99"},
      {0, "USD", "0.00"},
      {0, "JPY", "0"},
      {max, "USD", "92233720368547758.07"},
      {min, "USD", "-92233720368547758.08"},
      {min, "JPY", "-9223372036854775808"},
      {9007199254740993, "USD", "90071992547409.93"},
      {1, "CLF", "0.0001"},
      {499, "XYZ", "4.99"},
      {499, "usd", "4.99"},
  };
  for (const char* localeName : {"en_US", "de_DE", "ru_RU"}) {
    const icu::Locale locale(localeName);
    for (const auto& [minor, code, decimal] : cases) {
      EXPECT_EQ(AccountPresentation::formatMinor(minor, code, locale), icuCurrency(decimal, code, locale))
          << localeName << " " << minor << " " << code;
    }
  }
  // Bytes, not look-alikes: grouping and currency spaces are no-break spaces.
  EXPECT_EQ(AccountPresentation::formatMinor(499, "USD", icu::Locale("en_US")), "$4.99");
  EXPECT_EQ(AccountPresentation::formatMinor(-499, "USD", icu::Locale("en_US")), "-$4.99");
  EXPECT_EQ(AccountPresentation::formatMinor(9007199254740993, "USD", icu::Locale("en_US")), "$90,071,992,547,409.93");
  EXPECT_EQ(AccountPresentation::formatMinor(min, "USD", icu::Locale("en_US")), "-$92,233,720,368,547,758.08");
  EXPECT_EQ(AccountPresentation::formatMinor(500, "JPY", icu::Locale("en_US")), "\u00A5500");
  EXPECT_EQ(AccountPresentation::formatMinor(123456, "EUR", icu::Locale("de_DE")), "1.234,56\u00A0\u20AC");
}

TEST_F(AccountPresentationTests, FormatMinorIsTheSameFromManyThreadsForMoreCurrenciesThanItKeeps) {
  // Every common ISO currency in two locales, each formatted fresh by ICU
  // first, then by eight threads at once, each in its own order.
  struct Case {
    std::string code;
    const char* locale;
    std::string expected;
  };
  std::vector<Case> cases;
  UErrorCode status = U_ZERO_ERROR;
  UEnumeration* codes = ucurr_openISOCurrencies(UCURR_COMMON | UCURR_NON_DEPRECATED, &status);
  ASSERT_TRUE(U_SUCCESS(status));
  while (const char* code = uenum_next(codes, nullptr, &status)) {
    const int32_t digits = ucurr_getDefaultFractionDigits(icu::UnicodeString(code).getTerminatedBuffer(), &status);
    std::string decimal = "1234567";
    if (digits > 0) decimal.insert(decimal.size() - static_cast<std::size_t>(digits), ".");
    for (const char* locale : {"de_DE", "ja_JP"}) {
      cases.push_back({code, locale, icuCurrency(decimal.c_str(), code, icu::Locale(locale))});
    }
  }
  uenum_close(codes);
  ASSERT_GT(cases.size(), 200u);

  std::vector<std::thread> threads;
  std::vector<std::vector<std::string>> mismatches(8);
  for (std::size_t t = 0; t < 8; ++t) {
    threads.emplace_back([&cases, &mismatches, t] {
      for (std::size_t n = 0; n < cases.size(); ++n) {
        const Case& c = cases[(n * (2 * t + 1) + t) % cases.size()];
        const std::string got = AccountPresentation::formatMinor(1234567, c.code, icu::Locale(c.locale));
        if (got != c.expected) mismatches[t].push_back(c.code + " " + c.locale + ": " + got);
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (const auto& found : mismatches) EXPECT_EQ(found, std::vector<std::string>{});
}

TEST_F(AccountPresentationTests, ACodeICURefusesGivesTheExactHundredthsAndTheCodeAsReceived) {
  constexpr auto min = std::numeric_limits<std::int64_t>::min();
  const std::vector<std::tuple<std::int64_t, std::string, std::string>> cases = {
      {499, "", "4.99"},
      {0, "", "0.00"},
      {-5, "", "-0.05"},
      {499, "US", "4.99 US"},
      {500, "USDX", "5.00 USDX"},
      {min, "U$D", "-92233720368547758.08 U$D"},
      {std::numeric_limits<std::int64_t>::max(), "\xC3\x84\xC3\x96\xC3\x9C", "92233720368547758.07 \xC3\x84\xC3\x96\xC3\x9C"},
      {7, std::string("U\0D", 3), std::string("0.07 U\0D", 8)},
  };
  for (const auto& [minor, code, expected] : cases) {
    EXPECT_EQ(AccountPresentation::formatMinor(minor, code, icu::Locale("de_DE")), expected) << code;
  }
}

TEST_F(AccountPresentationTests, ACodeTooLongForICUIsNoCurrencyAndIsLeftOut) {
  // "USD" and zero bytes; a 32-bit length reads the longer one as "USD".
  for (const std::size_t size : {(std::size_t{1} << 32) + 3, testing::negativeAs32Bits}) {
    const testing::MappedText code(size, "USD");
    const std::string text = AccountPresentation::formatMinor(499, code.view(), icu::Locale("en_US"));
    ASSERT_LT(text.size(), 64u) << size;
    EXPECT_EQ(text, "4.99") << size;
  }
}

TEST_F(AccountPresentationTests, InitialIsTheFirstCharacterUpperCasedInFull) {
  const std::vector<std::pair<std::optional<std::string>, std::string>> cases = {
      {"anna@example.com", "A"},
      {"\u00E9a@example.com", "\u00C9"},
      {"\u00DFx@example.com", "SS"},
      // One user-perceived character: the letter with its combining mark.
      {"e\u0301x@example.com", "E\u0301"},
      {"\u0438\u0432\u0430\u043D@example.com", "\u0418"},
      {"1@example.com", "1"},
      {"", "\u2013"},
      {std::nullopt, "\u2013"},
  };
  for (const auto& [email, expected] : cases) {
    EXPECT_EQ(AccountPresentation(AccountLoadState::loaded, email, std::nullopt, false).initial(), expected)
        << email.value_or("(none)");
  }
}

TEST_F(AccountPresentationTests, ThePlanLineNamesThePeriodFromTheBundleAndFormatsTheCharge) {
  const icu::Locale us("en_US");
  const AccountPresentation yearly(AccountLoadState::loaded, "a@example.com", Subscription{}.view(), false);
  EXPECT_EQ(yearly.planLine(*english(), us), "Yearly \u00B7 $49.99");
  EXPECT_EQ(yearly.planLine(*english(), icu::Locale("de_DE")), "Yearly \u00B7 49,99\u00A0$");

  // A period the table has no text for shows its key, as every lookup does.
  Subscription monthly;
  monthly.period = "monthly";
  monthly.nextChargeMinor = 500;
  monthly.nextChargeCurrency = "JPY";
  EXPECT_EQ(AccountPresentation(AccountLoadState::loaded, std::nullopt, monthly.view(), false).planLine(*english(), us),
            "billing_period_monthly \u00B7 \u00A5500");

  for (auto change : std::vector<void (*)(Subscription&)>{
           [](Subscription& s) { s.period = "weekly"; },
           [](Subscription& s) { s.period = "Yearly"; },
           [](Subscription& s) { s.period = std::nullopt; },
           [](Subscription& s) { s.nextChargeMinor = std::nullopt; },
           [](Subscription& s) { s.nextChargeCurrency = std::nullopt; },
           [](Subscription& s) { s.active = false; },
           [](Subscription& s) { s.status = "payment_grace"; },
       }) {
    Subscription s;
    change(s);
    const AccountPresentation p(AccountLoadState::loaded, std::nullopt, s.view(), false);
    EXPECT_FALSE(p.planLine(*english(), us));
    EXPECT_FALSE(p.paymentMethodKey());
  }
}

struct ExpectedRows {
  std::optional<PaymentStatus> paymentStatus;
  bool showsSubscriptionCard;
  std::optional<Date> renewsOn;
  bool hasPlanLine;
  std::optional<K> paymentMethodKey;
  K endedTitleKey;
  AccountSubscriptionCard card;
  std::optional<AccountPresentation::SettingsAccessLine> settingsAccessLine;
};

AccountSubscriptionCard card(Status status, K title, std::optional<K> period, K line, std::optional<Date> date,
                             std::optional<K> badge, std::optional<std::string> price, std::optional<K> pricePeriod,
                             std::optional<K> payment, std::optional<K> action, std::optional<K> stars = std::nullopt,
                             bool hint = false) {
  return AccountSubscriptionCard(status, title, period, line, date, badge, std::move(price), pricePeriod, payment,
                                 action, stars, hint);
}

TEST_F(AccountPresentationTests, EverySubscriptionShape) {
  using Line = AccountPresentation::SettingsAccessLine;
  const auto with = [](void (*change)(Subscription&)) {
    Subscription s;
    change(s);
    return std::optional<SubscriptionView>(s.view());
  };
  const std::optional<SubscriptionView> active = Subscription{}.view();
  struct Case {
    const char* name;
    std::optional<SubscriptionView> subscription;
    bool pending;
    ExpectedRows expected;
  };
  const std::vector<Case> cases = {
      {"active, renewing", active, false,
       {std::nullopt, true, periodEnd, true, K::account_payment_apple, K::account_plan_subscription_ended,
        card(Status::active, K::account_plan_label_pro, K::account_period_yearly, K::account_sub_renews, periodEnd,
             K::billing_status_active, "$49.99", K::paywall_plan_renew_period_yearly, K::account_payment_apple,
             K::account_manage_subscription),
        Line(K::account_sub_renews, periodEnd)}},
      {"active, not renewing, no period end", with([](Subscription& s) { s.autoRenew = false; s.currentPeriodEnd = std::nullopt; }), false,
       {std::nullopt, true, expiry, true, K::account_payment_apple, K::account_plan_subscription_ended,
        card(Status::active, K::account_plan_label_pro, K::account_period_yearly, K::account_sub_ends, expiry,
             K::billing_status_active, "$49.99", K::paywall_plan_renew_period_yearly, K::account_payment_apple,
             K::account_manage_subscription),
        Line(K::account_sub_ends, expiry)}},
      {"active, weekly", with([](Subscription& s) { s.period = "weekly"; }), false,
       {std::nullopt, true, periodEnd, false, std::nullopt, K::account_plan_subscription_ended,
        card(Status::active, K::account_plan_label_pro, std::nullopt, K::account_sub_renews, periodEnd,
             K::billing_status_active, std::nullopt, std::nullopt, K::account_payment_apple,
             K::account_manage_subscription),
        Line(K::account_sub_renews, periodEnd)}},
      {"active, two years, unknown provider", with([](Subscription& s) { s.period = "two_year"; s.provider = "paypal"; }), false,
       {std::nullopt, true, periodEnd, true, std::nullopt, K::account_plan_subscription_ended,
        card(Status::active, K::account_plan_label_pro, K::account_period_two_years, K::account_sub_renews, periodEnd,
             K::billing_status_active, "$49.99", K::paywall_plan_renew_period_two, std::nullopt,
             K::account_manage_subscription),
        Line(K::account_sub_renews, periodEnd)}},
      {"active, Telegram Stars, renewing", with([](Subscription& s) { s.provider = "telegram_stars"; }), false,
       {std::nullopt, true, periodEnd, true, K::tg_account_billed_stars, K::account_plan_subscription_ended,
        card(Status::active, K::account_plan_label_pro, K::account_period_yearly, K::account_sub_renews, periodEnd,
             K::billing_status_active, "$49.99", K::paywall_plan_renew_period_yearly, K::tg_account_billed_stars,
             K::account_manage_subscription, K::tg_account_renews_stars, true),
        Line(K::account_sub_renews, periodEnd)}},
      {"active, Telegram Stars, once", with([](Subscription& s) { s.provider = "telegram_stars"; s.autoRenew = false; s.period = "monthly"; s.nextChargeMinor = std::nullopt; }), false,
       {std::nullopt, true, periodEnd, false, std::nullopt, K::account_plan_subscription_ended,
        card(Status::active, K::account_plan_label_pro, K::account_period_monthly, K::account_sub_ends, periodEnd,
             K::billing_status_active, std::nullopt, std::nullopt, K::tg_account_billed_stars,
             K::account_manage_subscription, K::tg_account_once_stars, false),
        Line(K::account_sub_ends, periodEnd)}},
      {"ending", with([](Subscription& s) { s.cancelAtPeriodEnd = true; s.provider = "telegram_stars"; }), false,
       {std::nullopt, true, periodEnd, true, K::tg_account_billed_stars, K::account_plan_subscription_ended,
        card(Status::ending, K::account_plan_label_pro, K::account_period_yearly, K::account_sub_ends, periodEnd,
             K::account_status_cancelled, std::nullopt, std::nullopt, K::tg_account_billed_stars,
             K::account_manage_subscription),
        Line(K::account_sub_ends, periodEnd)}},
      {"expired", with([](Subscription& s) { s.active = false; }), false,
       {std::nullopt, false, std::nullopt, false, std::nullopt, K::account_plan_subscription_ended,
        card(Status::expired, K::account_plan_label_pro, K::account_period_yearly, K::account_sub_expired, expiry,
             K::account_status_expired, std::nullopt, std::nullopt, std::nullopt, K::connect_button_renew),
        Line(K::account_sub_expired, expiry)}},
      {"expired without expiry", with([](Subscription& s) { s.active = false; s.expiresAt = std::nullopt; }), false,
       {std::nullopt, false, std::nullopt, false, std::nullopt, K::account_plan_subscription_ended,
        card(Status::expired, K::account_plan_label_pro, K::account_period_yearly, K::account_status_expired,
             std::nullopt, K::account_status_expired, std::nullopt, std::nullopt, std::nullopt, K::connect_button_renew),
        Line(K::account_status_expired, std::nullopt)}},
      {"no subscription", std::nullopt, false,
       {std::nullopt, false, std::nullopt, false, std::nullopt, K::connect_locked_title,
        card(Status::none, K::account_sub_none_title, std::nullopt, K::connect_status_locked_body, std::nullopt,
             std::nullopt, std::nullopt, std::nullopt, std::nullopt, K::paywall_cta),
        Line(K::connect_status_locked_title, std::nullopt)}},
      {"payment hold while active", with([](Subscription& s) { s.status = "payment_hold"; }), false,
       {PaymentStatus::hold, true, std::nullopt, false, std::nullopt, K::account_plan_subscription_ended,
        card(Status::paymentFailed, K::account_plan_label_pro, K::account_period_yearly, K::billing_hold_title,
             std::nullopt, K::billing_status_payment_failed, std::nullopt, std::nullopt, K::account_payment_apple,
             K::account_update_payment),
        Line(K::billing_hold_title, std::nullopt)}},
      {"payment grace, not active, pending purchase", with([](Subscription& s) { s.status = "payment_grace"; s.active = false; }), true,
       {PaymentStatus::grace, true, std::nullopt, false, std::nullopt, K::account_plan_subscription_ended,
        card(Status::paymentIssue, K::account_plan_label_pro, K::account_period_yearly, K::billing_grace_title,
             std::nullopt, K::billing_status_payment_issue, std::nullopt, std::nullopt, K::account_payment_apple,
             K::account_update_payment),
        Line(K::billing_grace_title, std::nullopt)}},
      {"pending purchase beside an active subscription", active, true,
       {PaymentStatus::pending, true, std::nullopt, false, std::nullopt, K::account_plan_subscription_ended,
        card(Status::pending, K::account_plan_label_pro, K::account_period_yearly, K::billing_pending_title,
             std::nullopt, K::billing_status_pending, std::nullopt, std::nullopt, std::nullopt, std::nullopt),
        Line(K::billing_pending_title, std::nullopt)}},
      {"pending purchase without a subscription", std::nullopt, true,
       {PaymentStatus::pending, true, std::nullopt, false, std::nullopt, K::connect_locked_title,
        card(Status::pending, K::account_plan_label_pro, std::nullopt, K::billing_pending_title, std::nullopt,
             K::billing_status_pending, std::nullopt, std::nullopt, std::nullopt, std::nullopt),
        Line(K::billing_pending_title, std::nullopt)}},
      {"status words in other letter case", with([](Subscription& s) { s.status = "PAYMENT_HOLD"; }), false,
       {std::nullopt, true, periodEnd, true, K::account_payment_apple, K::account_plan_subscription_ended,
        card(Status::active, K::account_plan_label_pro, K::account_period_yearly, K::account_sub_renews, periodEnd,
             K::billing_status_active, "$49.99", K::paywall_plan_renew_period_yearly, K::account_payment_apple,
             K::account_manage_subscription),
        Line(K::account_sub_renews, periodEnd)}},
  };
  const icu::Locale us("en_US");
  for (const Case& c : cases) {
    const AccountPresentation p(AccountLoadState::loaded, "a@example.com", c.subscription, c.pending);
    const ExpectedRows& e = c.expected;
    EXPECT_EQ(p.paymentStatus(), e.paymentStatus) << c.name;
    EXPECT_EQ(p.showsSubscriptionCard(), e.showsSubscriptionCard) << c.name;
    EXPECT_EQ(p.renewsOn(), e.renewsOn) << c.name;
    EXPECT_EQ(p.planLine(*english(), us).has_value(), e.hasPlanLine) << c.name;
    EXPECT_EQ(p.paymentMethodKey(), e.paymentMethodKey) << c.name;
    EXPECT_EQ(p.endedTitleKey(), e.endedTitleKey) << c.name;
    const AccountSubscriptionCard made = p.subscriptionCard(us);
    EXPECT_EQ(made, e.card) << c.name << ": status " << rawValue(made.status()) << ", line "
                            << rawValue(made.statusLineKey()) << ", price " << made.priceAmount().value_or("(none)");
    EXPECT_EQ(p.settingsAccessLine(), e.settingsAccessLine) << c.name;

    // Only a loaded account has a settings line.
    for (const AccountLoadState state : {AccountLoadState::loading, AccountLoadState::failed}) {
      EXPECT_FALSE(AccountPresentation(state, "a@example.com", c.subscription, c.pending).settingsAccessLine()) << c.name;
    }
  }
}

TEST_F(AccountPresentationTests, TheCardsStatusWordsAndItsTwoChangeableFields) {
  const std::vector<std::pair<Status, std::string_view>> words = {
      {Status::active, "active"},       {Status::ending, "ending"},
      {Status::expired, "expired"},     {Status::none, "none"},
      {Status::paymentIssue, "paymentIssue"}, {Status::paymentFailed, "paymentFailed"},
      {Status::pending, "pending"},
  };
  const auto cases = allCases<Status>();
  ASSERT_EQ(cases.size(), words.size());
  for (std::size_t i = 0; i < words.size(); ++i) {
    EXPECT_EQ(cases[i], words[i].first);
    EXPECT_EQ(rawValue(words[i].first), words[i].second);
    EXPECT_EQ(enumerationFromWord<Status>(words[i].second), words[i].first);
  }
  for (const char* other : {"Active", "payment_issue", "paymentissue", "", " none"}) {
    EXPECT_FALSE(enumerationFromWord<Status>(other)) << other;
  }

  // Presentations compare their e-mails as Unicode text.
  EXPECT_EQ(AccountPresentation(AccountLoadState::loaded, "\u00E9@x.com", std::nullopt, false),
            AccountPresentation(AccountLoadState::loaded, "e\u0301@x.com", std::nullopt, false));
  EXPECT_NE(AccountPresentation(AccountLoadState::loaded, "a@x.com", std::nullopt, false),
            AccountPresentation(AccountLoadState::loaded, std::nullopt, std::nullopt, false));

  AccountSubscriptionCard card =
      AccountPresentation(AccountLoadState::loaded, std::nullopt, Subscription{}.view(), false).subscriptionCard(icu::Locale("en_US"));
  const AccountSubscriptionCard original = card;
  card.setStarsNoteKey(K::tg_account_once_stars);
  card.setShowsStarsCancelHint(true);
  EXPECT_NE(card, original);
  EXPECT_EQ(card.starsNoteKey(), K::tg_account_once_stars);
  EXPECT_TRUE(card.showsStarsCancelHint());
}

}  // namespace
}  // namespace vesk
