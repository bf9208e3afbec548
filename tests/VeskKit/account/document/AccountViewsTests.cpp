#include <gtest/gtest.h>

#include "VeskKit/account/document/CreditsView.hpp"
#include "VeskKit/account/document/DeviceClass.hpp"
#include "VeskKit/account/document/DeviceView.hpp"
#include "VeskKit/account/document/SettingsView.hpp"
#include "VeskKit/account/document/SubscriptionView.hpp"
#include "VeskKit/account/document/UserView.hpp"
#include "VeskKit/foundations/VeskJSON.hpp"
#include "tests/VeskKit/account/document/AccountDocuments.hpp"
#include "tests/support/Dates.hpp"

namespace vesk {
namespace {

using platform::json::DecodingErrorKind;
using platform::json::describe;
using testing::decodeWire;
using testing::decodingFailure;
using testing::Document;
using testing::edited;

using testing::at;

// Each member missing or null reads as none; a present value of the wrong
// type still fails at its key.
template <class T, class Getter>
void expectOptional(const Document& valid, const char* key, const Document& wrongType, Getter member) {
  EXPECT_FALSE(member(decodeWire<T>(edited(valid, {key}, std::nullopt)))) << key << " missing";
  EXPECT_FALSE(member(decodeWire<T>(edited(valid, {key}, Document(nullptr))))) << key << " null";
  const auto failure = decodingFailure<T>(edited(valid, {key}, wrongType));
  ASSERT_TRUE(failure) << key;
  EXPECT_EQ(failure->kind(), DecodingErrorKind::typeMismatch) << key;
  EXPECT_EQ(describe(failure->codingPath()), key);
}

// 4.5 where a 64-bit integer is wanted is no integer.
template <class T>
void expectFractionRefused(const Document& valid, const char* key) {
  const auto failure = decodingFailure<T>(edited(valid, {key}, 4.5));
  ASSERT_TRUE(failure) << key;
  EXPECT_EQ(failure->kind(), DecodingErrorKind::dataCorrupted) << key;
  EXPECT_EQ(describe(failure->codingPath()), key);
}

template <class T>
void expectUnknownMembersIgnored(const Document& valid) {
  Document withExtra = valid;
  withExtra["unlisted"] = {{"deep", Document::array({nullptr, "x"})}};
  withExtra["also_unlisted"] = 5;
  EXPECT_EQ(decodeWire<T>(withExtra), decodeWire<T>(valid));
}

TEST(AccountViewsTests, UserView) {
  const UserView user = decodeWire<UserView>(testing::userDocument());
  EXPECT_EQ(user.id(), "u-1");
  EXPECT_EQ(user.label(), "Anna");
  EXPECT_EQ(user.status(), "active");
  EXPECT_EQ(user.maxDevices(), 5);
  EXPECT_EQ(user.signInMethods(), (std::vector<std::string>{"email", "google"}));

  testing::expectRequired<UserView>(testing::userDocument(), {{{"id"}, 1}, {{"status"}, Document::array()}});
  expectOptional<UserView>(testing::userDocument(), "label", true, [](const UserView& u) { return u.label(); });
  expectOptional<UserView>(testing::userDocument(), "max_devices", "5", [](const UserView& u) { return u.maxDevices(); });
  expectOptional<UserView>(testing::userDocument(), "sign_in_methods", "email",
                           [](const UserView& u) { return u.signInMethods(); });
  expectFractionRefused<UserView>(testing::userDocument(), "max_devices");
  expectUnknownMembersIgnored<UserView>(testing::userDocument());

  // No default device limit is filled in; an empty method list is no absence.
  const UserView bare = decodeWire<UserView>(edited(edited(testing::userDocument(), {"max_devices"}, Document(nullptr)),
                                                    {"sign_in_methods"}, Document::array()));
  EXPECT_FALSE(bare.maxDevices());
  ASSERT_TRUE(bare.signInMethods());
  EXPECT_TRUE(bare.signInMethods()->empty());

  // The sign-in methods are the one member a caller may change.
  UserView changed = user;
  changed.setSignInMethods(std::vector<std::string>{"email"});
  EXPECT_NE(changed, user);
  changed.setSignInMethods(std::vector<std::string>{"email", "google"});
  EXPECT_EQ(changed, user);
}

TEST(AccountViewsTests, SettingsView) {
  const SettingsView settings = decodeWire<SettingsView>(testing::settingsDocument());
  EXPECT_EQ(settings, SettingsView(true, false, true));

  testing::expectRequired<SettingsView>(testing::settingsDocument(),
                                        {{{"dns_ad_block_enabled"}, 1}, {{"marketing_notifications"}, "false"}});
  expectOptional<SettingsView>(testing::settingsDocument(), "telegram_notifications", 0,
                               [](const SettingsView& s) { return s.telegramNotifications(); });
  expectUnknownMembersIgnored<SettingsView>(testing::settingsDocument());

  // Off is a state of its own, apart from none.
  const SettingsView off =
      decodeWire<SettingsView>(edited(testing::settingsDocument(), {"telegram_notifications"}, false));
  EXPECT_EQ(off.telegramNotifications(), false);
  EXPECT_NE(off, SettingsView(true, false, std::nullopt));
}

TEST(AccountViewsTests, SubscriptionView) {
  const SubscriptionView subscription = decodeWire<SubscriptionView>(testing::subscriptionDocument());
  EXPECT_EQ(subscription,
            SubscriptionView("s-1", "active", "pro", "yearly", "apple", 10, at("2026-01-02T03:04:05Z"),
                             at("2027-01-02T03:04:05.250Z"), at("2027-01-02T03:04:05Z"), true, true, false, 4999, "USD"));

  testing::expectRequired<SubscriptionView>(testing::subscriptionDocument(), {
                                                                                 {{"id"}, 1},
                                                                                 {{"status"}, false},
                                                                                 {{"plan"}, Document::object()},
                                                                                 {{"max_devices"}, "10"},
                                                                                 {{"started_at"}, 1767323045},
                                                                                 {{"active"}, 1},
                                                                                 {{"auto_renew"}, "true"},
                                                                                 {{"cancel_at_period_end"}, 0},
                                                                             });
  expectOptional<SubscriptionView>(testing::subscriptionDocument(), "period", 12,
                                   [](const SubscriptionView& s) { return s.period(); });
  expectOptional<SubscriptionView>(testing::subscriptionDocument(), "provider", true,
                                   [](const SubscriptionView& s) { return s.provider(); });
  // The amount as text is no amount.
  expectOptional<SubscriptionView>(testing::subscriptionDocument(), "next_charge_minor", "4999",
                                   [](const SubscriptionView& s) { return s.nextChargeMinor(); });
  expectOptional<SubscriptionView>(testing::subscriptionDocument(), "next_charge_currency", 840,
                                   [](const SubscriptionView& s) { return s.nextChargeCurrency(); });
  expectOptional<SubscriptionView>(testing::subscriptionDocument(), "expires_at", 1798859045,
                                   [](const SubscriptionView& s) { return s.expiresAt(); });
  expectOptional<SubscriptionView>(testing::subscriptionDocument(), "current_period_end", true,
                                   [](const SubscriptionView& s) { return s.currentPeriodEnd(); });
  expectFractionRefused<SubscriptionView>(testing::subscriptionDocument(), "next_charge_minor");
  expectFractionRefused<SubscriptionView>(testing::subscriptionDocument(), "max_devices");
  expectUnknownMembersIgnored<SubscriptionView>(testing::subscriptionDocument());
}

// The two text-read dates beside the decoder's date rule, value by value.
TEST(AccountViewsTests, SubscriptionDatesTextReadBesideTheDecodersRule) {
  struct Case {
    const char* name;
    Document value;
    // What "expires_at" and "current_period_end" read; none when they fail.
    std::optional<std::optional<Date>> textRead;
    // What "started_at" reads; none when it fails.
    std::optional<Date> decoderRule;
    DecodingErrorKind failureKind;
  };
  const std::vector<Case> cases = {
      {"empty text", "", std::optional<Date>(), std::nullopt, DecodingErrorKind::dataCorrupted},
      {"null", nullptr, std::optional<Date>(), std::nullopt, DecodingErrorKind::valueNotFound},
      {"bare date", "2026-05-01", std::nullopt, std::nullopt, DecodingErrorKind::dataCorrupted},
      {"text", "soon", std::nullopt, std::nullopt, DecodingErrorKind::dataCorrupted},
      {"without fraction", "2026-05-01T12:00:00Z", at("2026-05-01T12:00:00Z"), at("2026-05-01T12:00:00Z"),
       DecodingErrorKind::dataCorrupted},
      {"with fraction", "2026-05-01T12:00:00.125+02:00", at("2026-05-01T10:00:00.125Z"),
       at("2026-05-01T10:00:00.125Z"), DecodingErrorKind::dataCorrupted},
  };
  for (const Case& c : cases) {
    for (const char* key : {"expires_at", "current_period_end"}) {
      const Document document = edited(testing::subscriptionDocument(), {key}, c.value);
      if (c.textRead) {
        const SubscriptionView s = decodeWire<SubscriptionView>(document);
        EXPECT_EQ(std::string(key) == "expires_at" ? s.expiresAt() : s.currentPeriodEnd(), *c.textRead)
            << c.name << " " << key;
      } else {
        const auto failure = decodingFailure<SubscriptionView>(document);
        ASSERT_TRUE(failure) << c.name << " " << key;
        EXPECT_EQ(failure->kind(), DecodingErrorKind::dataCorrupted) << c.name;
        EXPECT_EQ(describe(failure->codingPath()), key) << c.name;
        EXPECT_EQ(failure->debugDescription(), "expected RFC 3339 date, got \"" + c.value.get<std::string>() + "\"")
            << c.name;
      }
    }
    const Document started = edited(testing::subscriptionDocument(), {"started_at"}, c.value);
    if (c.decoderRule) {
      EXPECT_EQ(decodeWire<SubscriptionView>(started).startedAt(), *c.decoderRule) << c.name;
    } else {
      const auto failure = decodingFailure<SubscriptionView>(started);
      ASSERT_TRUE(failure) << c.name;
      EXPECT_EQ(failure->kind(), c.failureKind) << c.name;
      EXPECT_EQ(describe(failure->codingPath()), "started_at") << c.name;
    }
  }
  // The fraction survives reading.
  const SubscriptionView s = decodeWire<SubscriptionView>(testing::subscriptionDocument());
  EXPECT_DOUBLE_EQ(s.expiresAt()->timeIntervalSince1970() - at("2027-01-02T03:04:05Z").timeIntervalSince1970(), 0.25);
}

TEST(AccountViewsTests, ASubscriptionDateFailureQuotesTheTextEscaped) {
  const auto failure =
      decodingFailure<SubscriptionView>(edited(testing::subscriptionDocument(), {"expires_at"}, "a\"b\\c\nd"));
  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->debugDescription(), R"(expected RFC 3339 date, got "a\"b\\c\nd")");
}

TEST(AccountViewsTests, AFullSubscriptionIsWrittenByteForByte) {
  const SubscriptionView subscription = decodeWire<SubscriptionView>(testing::subscriptionDocument());
  EXPECT_EQ(VeskJSON::encoder().encode(subscription),
            R"({"id":"s-1","status":"active","plan":"pro","period":"yearly","provider":"apple","max_devices":10,)"
            R"("started_at":"2026-01-02T03:04:05.000Z","expires_at":"2027-01-02T03:04:05.250Z",)"
            R"("current_period_end":"2027-01-02T03:04:05.000Z","active":true,"auto_renew":true,)"
            R"("cancel_at_period_end":false,"next_charge_minor":4999,"next_charge_currency":"USD"})");
  const SubscriptionView bare("s", "active", "pro", std::nullopt, std::nullopt, 0, Date(0), std::nullopt, std::nullopt,
                              false, false, false, std::nullopt, std::nullopt);
  EXPECT_EQ(VeskJSON::encoder().encode(bare),
            R"({"id":"s","status":"active","plan":"pro","max_devices":0,"started_at":"2001-01-01T00:00:00.000Z",)"
            R"("active":false,"auto_renew":false,"cancel_at_period_end":false})");
}

TEST(AccountViewsTests, DeviceView) {
  const DeviceView device = decodeWire<DeviceView>(testing::deviceDocument());
  EXPECT_EQ(device.id(), "d-1");
  EXPECT_EQ(device.label(), "Phone");
  EXPECT_EQ(device.platform(), "ios");
  EXPECT_EQ(device.appVersion(), "1.4.0");
  EXPECT_EQ(device.lastSeenAt(), at("2026-12-01T10:00:00Z"));
  EXPECT_TRUE(device.isThis());
  EXPECT_EQ(device.deviceClass(), DeviceClass::phone);
  EXPECT_EQ(device.createdAt(), at("2026-01-01T00:00:00Z"));

  testing::expectRequired<DeviceView>(testing::deviceDocument(), {
                                                                     {{"id"}, 1},
                                                                     {{"platform"}, true},
                                                                     {{"app_version"}, 140},
                                                                     {{"is_this"}, 1},
                                                                     {{"device_class"}, Document::array()},
                                                                     {{"created_at"}, 0},
                                                                 });
  expectOptional<DeviceView>(testing::deviceDocument(), "label", 3, [](const DeviceView& d) { return d.label(); });
  expectOptional<DeviceView>(testing::deviceDocument(), "last_seen_at", 1764583200,
                             [](const DeviceView& d) { return d.lastSeenAt(); });
  expectUnknownMembersIgnored<DeviceView>(testing::deviceDocument());

  // A class word the kit does not know is kept as it came.
  EXPECT_EQ(decodeWire<DeviceView>(edited(testing::deviceDocument(), {"device_class"}, "watch")).deviceClass(), "watch");
  // An empty last-seen date is refused, unlike the subscription's text dates.
  EXPECT_TRUE(decodingFailure<DeviceView>(edited(testing::deviceDocument(), {"last_seen_at"}, "")));
}

TEST(AccountViewsTests, DeviceClassWords) {
  EXPECT_EQ(DeviceClass::phone, "phone");
  EXPECT_EQ(DeviceClass::tv, "tv");
  EXPECT_EQ(DeviceClass::desktop, "desktop");
  EXPECT_EQ(DeviceClass::extensionClass, "extension");
  EXPECT_EQ(DeviceClass::defaultClass, "phone");
}

TEST(AccountViewsTests, CreditsView) {
  const Document credits = {{"pending_days", 0}};
  EXPECT_EQ(decodeWire<CreditsView>(credits).pendingDays(), 0);
  testing::expectRequired<CreditsView>(credits, {{{"pending_days"}, "0"}});
  expectFractionRefused<CreditsView>(credits, "pending_days");
  expectUnknownMembersIgnored<CreditsView>(credits);
}

TEST(AccountViewsTests, TextsCompareAsUnicodeText) {
  // "é" precomposed and as "e" with a combining acute are one label.
  const DeviceView composed = decodeWire<DeviceView>(edited(testing::deviceDocument(), {"label"}, "Caf\u00e9"));
  const DeviceView decomposed = decodeWire<DeviceView>(edited(testing::deviceDocument(), {"label"}, "Cafe\u0301"));
  EXPECT_EQ(composed, decomposed);
  EXPECT_NE(composed, decodeWire<DeviceView>(edited(testing::deviceDocument(), {"label"}, "cafe")));
}

}  // namespace
}  // namespace vesk
