/*
 * Pins the JSON form of the sign-in messages in both directions. Requests go through the product's
 * own encoder and are compared as whole text; answers are decoded into their types and compared as
 * values. The answer types share one table, in which each row hides its type behind two callables,
 * so the same loops can check all of them. Date and integer rules are then tested through one
 * answer type each, with the other members held valid, and the last test fixes the words behind
 * the constants.
 */
#include <gtest/gtest.h>

#include <functional>

#include "VeskKit/control_plane/sign_in/DeviceKeyAlgorithm.hpp"
#include "VeskKit/control_plane/sign_in/DeviceStorageTier.hpp"
#include "VeskKit/control_plane/sign_in/EmailStartRequest.hpp"
#include "VeskKit/control_plane/sign_in/EmailStartResponse.hpp"
#include "VeskKit/control_plane/sign_in/EmailVerifyRequest.hpp"
#include "VeskKit/control_plane/sign_in/EmailVerifyResponse.hpp"
#include "VeskKit/control_plane/sign_in/PairWithTokenRequest.hpp"
#include "VeskKit/control_plane/sign_in/PairWithTokenResponse.hpp"
#include "VeskKit/control_plane/sign_in/PairingPlatform.hpp"
#include "VeskKit/control_plane/sign_in/RefreshRequest.hpp"
#include "VeskKit/control_plane/sign_in/RefreshResponse.hpp"
#include "VeskKit/control_plane/sign_in/SocialProvider.hpp"
#include "VeskKit/control_plane/sign_in/SocialSignInRequest.hpp"
#include "VeskKit/control_plane/sign_in/SocialSignInResponse.hpp"
#include "VeskKit/control_plane/sign_in/StartPairingRequest.hpp"
#include "VeskKit/control_plane/sign_in/StartPairingResponse.hpp"
#include "VeskKit/control_plane/sign_in/TelegramWidgetRequest.hpp"
#include "VeskKit/foundations/VeskJSON.hpp"
#include "tests/support/WireDocument.hpp"

namespace vesk {
namespace {

using testing::Document;
using testing::RequiredMember;
using testing::decodeWire;
using testing::decodingFailure;
using testing::expectRequired;

// 2027-01-01T00:00:00Z and the same with 250 ms.
const Date newYear = Date::fromUnixSeconds(1798761600);
// A quarter of a second is an exact binary fraction, so the double holds this value without
// rounding and a parsed .25 can be compared with plain equality.
const Date newYearAndAQuarter = Date::fromUnixSeconds(1798761600.25);

template <class T>
std::string written(const T& value) {
  return VeskJSON::encoder().encode(value);
}

// The comparison is on exact text, so a moved key, a null written for an absent member or added
// white space would fail. The bare Telegram row has four empty optionals and none of their keys
// appears; the full row shows slashes written as \/.
TEST(SignInWireTypesTests, RequestsAreWrittenInTheirKeyOrderWithAbsentMembersLeftOut) {
  const struct {
    const char* what;
    // Encoded while the table is being built; the loop below just compares. 9007199254740993 is
    // 2^53 + 1, which a double cannot hold, so its unchanged digits show that the id is written as
    // an integer.
    std::string json;
    const char* expected;
  } cases[] = {
      {"e-mail start", written(EmailStartRequest{"a@b.test"}), R"({"email":"a@b.test"})"},
      {"e-mail verify", written(EmailVerifyRequest{"r-1", "123456"}), R"({"request_id":"r-1","code":"123456"})"},
      {"social", written(SocialSignInRequest{"apple", "id.token", "n-1"}),
       R"({"provider":"apple","id_token":"id.token","nonce":"n-1"})"},
      {"telegram, bare", written(TelegramWidgetRequest{42, std::nullopt, std::nullopt, std::nullopt, std::nullopt, 1700000000, "abc"}),
       R"({"id":42,"auth_date":1700000000,"hash":"abc"})"},
      {"telegram, full",
       written(TelegramWidgetRequest{9007199254740993, "Ann", "Lee", "ann", "https://t.me/i/a.jpg", -1, "h"}),
       R"({"id":9007199254740993,"first_name":"Ann","last_name":"Lee","username":"ann",)"
       R"("photo_url":"https:\/\/t.me\/i\/a.jpg","auth_date":-1,"hash":"h"})"},
      {"start pairing, bare",
       written(StartPairingRequest("02ab", "ios", "1.2.0", "cn", std::nullopt, std::nullopt, std::nullopt,
                                   std::nullopt)),
       R"({"device_public_key":"02ab","device_public_key_alg":"ecdsa-p256","platform":"ios",)"
       R"("app_version":"1.2.0","client_nonce":"cn"})"},
      {"start pairing, full",
       written(StartPairingRequest("02ab", "macos", "1.2.0", "cn", std::string(DeviceStorageTier::unknown), "vt",
                                   "proof", "install-1")),
       R"({"device_public_key":"02ab","device_public_key_alg":"ecdsa-p256","platform":"macos",)"
       R"("app_version":"1.2.0","client_nonce":"cn","device_storage_tier":"unknown","verification_token":"vt",)"
       R"("device_public_key_proof":"proof","install_id":"install-1"})"},
      {"pair with token, bare", written(PairWithTokenRequest{"vt", "PC-1", std::nullopt, std::nullopt}),
       R"({"verification_token":"vt","pairing_code":"PC-1"})"},
      {"pair with token, full", written(PairWithTokenRequest{"vt", "PC-1", "Ann's Mac", "desktop"}),
       R"({"verification_token":"vt","pairing_code":"PC-1","device_label":"Ann's Mac","device_class":"desktop"})"},
      {"refresh", written(RefreshRequest{"rt"}), R"({"refresh_token":"rt"})"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.json, c.expected) << c.what;
}

// None of the eight constructor arguments is the algorithm, so the value checked here has to come
// from the type itself.
TEST(SignInWireTypesTests, StartPairingSetsItsAlgorithmItself) {
  const StartPairingRequest request("02ab", "ios", "1", "cn", std::nullopt, std::nullopt, std::nullopt, std::nullopt);
  EXPECT_EQ(request.devicePublicKeyAlg, DeviceKeyAlgorithm::ecdsaP256);
  // The check above would still pass if the constant's text changed; comparing with the literal
  // holds the word that goes on the wire.
  EXPECT_EQ(DeviceKeyAlgorithm::ecdsaP256, "ecdsa-p256");
}

// One answer type: a valid document, the value it reads as, and a value of
// another JSON type for each member; the checks run through the type itself.
struct AnswerCase {
  // Goes into the trace, because a failure inside a shared callable does not tell which type was
  // being read.
  const char* name;
  Document valid;
  // Each entry pairs a key with a value whose JSON type that member must refuse.
  std::vector<RequiredMember> members;
  // Takes the document as an argument, so one row can be checked both as it stands and with
  // members added.
  std::function<void(const Document&)> readsAsExpected;
  std::function<void(const Document&, const std::vector<RequiredMember>&)> expectRequired;
};

// T is deduced from the expected value, so a row names its answer type once and both callables are
// bound to that same type.
template <class T>
AnswerCase answerCase(const char* name, Document valid, T expected, std::vector<RequiredMember> members) {
  // The expected value is captured by copy because the callables outlive this call; a reference to
  // the parameter would dangle once the row is returned.
  return {name, std::move(valid), std::move(members),
          [expected](const Document& document) { EXPECT_EQ(decodeWire<T>(document), expected); },
          [](const Document& document, const std::vector<RequiredMember>& m) { expectRequired<T>(document, m); }};
}

std::vector<AnswerCase> answers() {
  // Values used as the wrong type. Text members get a number, boolean, object or array, while the
  // one numeric member, dpop_nonce_expires_in, gets text. The valid dates vary as well:
  // 01:00:00+01:00 in the social row is the same instant as midnight UTC, hence newYear.
  const Document text = "x", number = 5, object = Document::object(), boolean = true;
  return {
      answerCase("EmailStartResponse", {{"request_id", "r-1"}, {"expires_at", "2027-01-01T00:00:00Z"}},
                 EmailStartResponse{"r-1", newYear}, {{{"request_id"}, number}, {{"expires_at"}, number}}),
      answerCase("EmailVerifyResponse", {{"verification_token", "vt"}, {"expires_at", "2027-01-01T00:00:00.250Z"}},
                 EmailVerifyResponse{"vt", newYearAndAQuarter},
                 {{{"verification_token"}, boolean}, {{"expires_at"}, object}}),
      answerCase("SocialSignInResponse", {{"verification_token", "vt"}, {"expires_at", "2027-01-01T01:00:00+01:00"}},
                 SocialSignInResponse{"vt", newYear},
                 {{{"verification_token"}, Document::array()}, {{"expires_at"}, boolean}}),
      answerCase("StartPairingResponse",
                 {{"nonce", "n"}, {"pairing_code", "PC"}, {"expires_at", "2027-01-01T00:00:00Z"}},
                 StartPairingResponse{"n", "PC", newYear},
                 {{{"nonce"}, number}, {{"pairing_code"}, object}, {{"expires_at"}, number}}),
      answerCase("PairWithTokenResponse",
                 {{"user_id", "u"}, {"device_id", "d"}, {"nonce", "n"}, {"paired_at", "2027-01-01T00:00:00Z"}},
                 PairWithTokenResponse{"u", "d", "n", newYear},
                 {{{"user_id"}, number}, {{"device_id"}, boolean}, {{"nonce"}, object}, {{"paired_at"}, number}}),
      answerCase("RefreshResponse",
                 {{"jwt", "j"},
                  {"refresh_token", "rt"},
                  {"expires_at", "2027-01-01T00:00:00Z"},
                  {"dpop_nonce", "dn"},
                  {"dpop_nonce_expires_in", 60}},
                 RefreshResponse{"j", "rt", newYear, "dn", 60},
                 {{{"jwt"}, number},
                  {{"refresh_token"}, boolean},
                  {{"expires_at"}, object},
                  {{"dpop_nonce"}, number},
                  {{"dpop_nonce_expires_in"}, text}}),
  };
}

TEST(SignInWireTypesTests, AnswersReadTheirMembersAndIgnoreOthers) {
  for (const AnswerCase& c : answers()) {
    SCOPED_TRACE(c.name);
    c.readsAsExpected(c.valid);
    // The row is const, so the additions go into a copy.
    Document extra = c.valid;
    // One unknown member is an object and the other null, so neither a nested value nor a null
    // under an unknown key may disturb the reading.
    extra["unknown"] = Document::object();
    extra["another"] = nullptr;
    c.readsAsExpected(extra);
  }
}

// The valid document is the baseline and the member list says what to spoil, so a member left out
// of its row in answers() is not checked here.
TEST(SignInWireTypesTests, EveryAnswerMemberIsRequiredNotNullAndOfItsType) {
  for (const AnswerCase& c : answers()) {
    SCOPED_TRACE(c.name);
    c.expectRequired(c.valid, c.members);
  }
}

// The time needs its T separator and a zone: a date alone, a space in place of the T and bare Unix
// seconds are refused. 19:00 at -05:00 on 31 December is midnight UTC, so that row equals newYear.
TEST(SignInWireTypesTests, AnswerDatesAreRFC3339WithOrWithoutAFraction) {
  const struct {
    const char* text;
    // Empty when decoding must fail.
    std::optional<Date> date;
  } cases[] = {
      {"2027-01-01T00:00:00Z", newYear},
      {"2027-01-01T00:00:00.25Z", newYearAndAQuarter},
      {"2026-12-31T19:00:00-05:00", newYear},
      {"2027-01-01", std::nullopt},
      {"2027-01-01 00:00:00Z", std::nullopt},
      {"1798761600", std::nullopt},
  };
  for (const auto& c : cases) {
    const Document document = {{"request_id", "r"}, {"expires_at", c.text}};
    if (c.date) {
      EXPECT_EQ(decodeWire<EmailStartResponse>(document).expiresAt, *c.date) << c.text;
    } else {
      const auto failure = decodingFailure<EmailStartResponse>(document);
      // Stops the test if decoding succeeded, since the next lines dereference the failure.
      ASSERT_TRUE(failure) << c.text;
      EXPECT_EQ(failure->kind(), platform::json::DecodingErrorKind::dataCorrupted);
      // The message quotes the received text, for example: expected RFC 3339 date, got
      // "2027-01-01".
      EXPECT_EQ(failure->debugDescription(), "expected RFC 3339 date, got \"" + std::string(c.text) + "\"");
    }
  }
}

// Decoding accepts zero and negative lifetimes; what it refuses is a number that is no whole
// 64-bit value. 60.0 is whole and reads as 60, 60.5 is not, and 9223372036854775808 is one above
// the largest signed value.
TEST(SignInWireTypesTests, NumbersAreReadAsSigned64BitIntegersWithoutRangeChecks) {
  const struct {
    Document value;
    std::optional<std::int64_t> read;
  } cases[] = {
      {-5, -5},
      {0, 0},
      {9223372036854775807LL, 9223372036854775807LL},
      {60.0, 60},
      {9223372036854775808ULL, std::nullopt},
      {60.5, std::nullopt},
  };
  for (const auto& c : cases) {
    // The other members are valid, so the outcome depends on the lifetime alone.
    const Document document = {{"jwt", "j"},
                               {"refresh_token", "rt"},
                               {"expires_at", "2027-01-01T00:00:00Z"},
                               {"dpop_nonce", "dn"},
                               {"dpop_nonce_expires_in", c.value}};
    if (c.read) {
      EXPECT_EQ(decodeWire<RefreshResponse>(document).dpopNonceExpiresIn, *c.read) << c.value.dump();
    } else {
      EXPECT_TRUE(decodingFailure<RefreshResponse>(document)) << c.value.dump();
    }
  }
}

TEST(SignInWireTypesTests, WordTables) {
  EXPECT_EQ(socialProviderFromRawValue("google"), SocialProvider::google);
  EXPECT_EQ(socialProviderFromRawValue("apple"), SocialProvider::apple);
  // Matching is exact: a capital letter or an empty word gives no provider instead of a default.
  EXPECT_EQ(socialProviderFromRawValue("Apple"), std::nullopt);
  EXPECT_EQ(socialProviderFromRawValue(""), std::nullopt);
  // The order counts in this comparison, not just the contents.
  EXPECT_EQ(allSocialProviders, (std::array{SocialProvider::apple, SocialProvider::google}));
  EXPECT_EQ(rawValue(SocialProvider::google), "google");

  EXPECT_EQ(PairingPlatform::iOSApp(true), "ipados");
  EXPECT_EQ(PairingPlatform::iOSApp(false), "ios");
  EXPECT_EQ(PairingPlatform::macOS, "macos");
  // The word differs from the constant's name, and the word is what this check holds in place.
  EXPECT_EQ(DeviceStorageTier::secureEnclave, "strongbox");
}

}  // namespace
}  // namespace vesk
