#include <gtest/gtest.h>

#include <string>

#include "VeskKit/control_plane/sign_in/DeviceGrantPlatform.hpp"
#include "VeskKit/control_plane/sign_in/DeviceStartRequest.hpp"
#include "VeskKit/control_plane/sign_in/DeviceStartResponse.hpp"
#include "VeskKit/control_plane/sign_in/WaitForPairingResponse.hpp"
#include "VeskKit/foundations/VeskJSON.hpp"

namespace vesk {
namespace {

using platform::json::DecodingError;
using platform::json::DecodingErrorKind;
using platform::json::Value;

template <class T>
DecodingErrorKind decodingFailureKind(const Value& body) {
  try {
    VeskJSON::decoder().decode<T>(body.dump());
  } catch (const DecodingError& e) {
    return e.kind();
  }
  ADD_FAILURE() << "decoded: " << body.dump();
  return DecodingErrorKind::dataCorrupted;
}

TEST(DeviceStartRequestTests, WritesOptionalsOnlyWhenPresentAndReadsThemMissingOrNull) {
  DeviceStartRequest request{"02ab", std::string(DeviceGrantPlatform::tvOS), "tv", std::nullopt, "1.4.0", std::nullopt};
  EXPECT_EQ(VeskJSON::encoder().encode(request),
            R"({"device_pubkey":"02ab","platform":"tvos","device_class":"tv","app_version":"1.4.0"})");

  request.deviceLabel = "Living room";
  request.nonce = "grant-nonce";
  const std::string full = VeskJSON::encoder().encode(request);
  EXPECT_EQ(full,
            R"({"device_pubkey":"02ab","platform":"tvos","device_class":"tv","device_label":"Living room",)"
            R"("app_version":"1.4.0","nonce":"grant-nonce"})");
  EXPECT_EQ(VeskJSON::decoder().decode<DeviceStartRequest>(full), request);

  const auto nulls = VeskJSON::decoder().decode<DeviceStartRequest>(
      R"({"device_pubkey":"k","platform":"tvos","device_class":"tv","device_label":null,"app_version":"1","nonce":null,"x":1})");
  EXPECT_EQ(nulls, (DeviceStartRequest{"k", "tvos", "tv", std::nullopt, "1", std::nullopt}));
  EXPECT_NE(nulls, (DeviceStartRequest{"k", "tvos", "tv", std::string(), "1", std::nullopt}));

  for (const char* key : {"device_pubkey", "platform", "device_class", "app_version"}) {
    Value body = Value::parse(full);
    body.erase(key);
    EXPECT_EQ(decodingFailureKind<DeviceStartRequest>(body), DecodingErrorKind::keyNotFound) << key;
    body[key] = nullptr;
    EXPECT_EQ(decodingFailureKind<DeviceStartRequest>(body), DecodingErrorKind::valueNotFound) << key;
  }
  Value body = Value::parse(full);
  body["nonce"] = 5;
  EXPECT_EQ(decodingFailureKind<DeviceStartRequest>(body), DecodingErrorKind::typeMismatch);
}

const Value startAnswer = Value::parse(R"({
  "nonce": "poll-key", "pairing_code": "PC-1", "user_code": "BCDFGHJK",
  "verification_uri": "https://vesk.example/tv", "verification_uri_complete": "https://vesk.example/tv?code=BCDFGHJK",
  "expires_in": 600, "rotate_in": 120, "interval": 5, "extra": true})");

TEST(DeviceStartResponseTests, ReadsAllEightMembersAndWritesThemInWireOrder) {
  const auto response = VeskJSON::decoder().decode<DeviceStartResponse>(startAnswer.dump());
  EXPECT_EQ(response, (DeviceStartResponse{"poll-key", "PC-1", "BCDFGHJK", "https://vesk.example/tv",
                                           "https://vesk.example/tv?code=BCDFGHJK", 600, 120, 5}));
  const std::string written = VeskJSON::encoder().encode(response);
  EXPECT_EQ(written,
            R"({"nonce":"poll-key","interval":5,"pairing_code":"PC-1","user_code":"BCDFGHJK",)"
            R"("verification_uri":"https:\/\/vesk.example\/tv","verification_uri_complete":)"
            R"("https:\/\/vesk.example\/tv?code=BCDFGHJK","expires_in":600,"rotate_in":120})");
  EXPECT_EQ(VeskJSON::decoder().decode<DeviceStartResponse>(written), response);

  // Timings are read as sent, however unusable.
  Value odd = startAnswer;
  odd["expires_in"] = -1;
  odd["interval"] = 9'000'000'000;
  const auto unusable = VeskJSON::decoder().decode<DeviceStartResponse>(odd.dump());
  EXPECT_EQ(unusable.expiresIn, -1);
  EXPECT_EQ(unusable.interval, 9'000'000'000);
}

TEST(DeviceStartResponseTests, AMissingOrMistypedMemberFailsInsteadOfFallingBackToDefaults) {
  for (const char* key : {"nonce", "pairing_code", "user_code", "verification_uri", "verification_uri_complete",
                          "expires_in", "rotate_in", "interval"}) {
    Value body = startAnswer;
    body.erase(key);
    EXPECT_EQ(decodingFailureKind<DeviceStartResponse>(body), DecodingErrorKind::keyNotFound) << key;
    body[key] = nullptr;
    EXPECT_EQ(decodingFailureKind<DeviceStartResponse>(body), DecodingErrorKind::valueNotFound) << key;
    body[key] = startAnswer[key].is_number() ? Value("5") : Value(5);
    EXPECT_EQ(decodingFailureKind<DeviceStartResponse>(body), DecodingErrorKind::typeMismatch) << key;
  }
  Value fractional = startAnswer;
  fractional["interval"] = 5.5;
  EXPECT_EQ(decodingFailureKind<DeviceStartResponse>(fractional), DecodingErrorKind::dataCorrupted);
}

TEST(WaitForPairingResponseTests, ReadsAndWritesTypedDatesWithAllTwelveMembersRequired) {
  const std::string body =
      R"({"jwt":"j","signature":"s","refresh_token":"r","user_id":"u","device_id":"d",)"
      R"("expires_at":"2030-03-17T17:46:40.000Z","refresh_expires_at":"2030-04-16T17:46:40.000Z",)"
      R"("client_nonce":"c","device_public_key":"02ab","device_public_key_alg":"ecdsa-p256",)"
      R"("dpop_nonce":"n","dpop_nonce_expires_in":60})";
  const auto response = VeskJSON::decoder().decode<WaitForPairingResponse>(body);
  EXPECT_EQ(response.expiresAt, Date::fromUnixSeconds(1'900'000'000));
  EXPECT_EQ(response.refreshExpiresAt, Date::fromUnixSeconds(1'900'000'000 + 30 * 86400));
  EXPECT_EQ(response.jwt, "j");
  EXPECT_EQ(response.dpopNonceExpiresIn, 60);
  EXPECT_EQ(VeskJSON::encoder().encode(response), body);

  const Value parsed = Value::parse(body);
  for (const auto& member : parsed.items()) {
    Value missing = parsed;
    missing.erase(member.key());
    EXPECT_EQ(decodingFailureKind<WaitForPairingResponse>(missing), DecodingErrorKind::keyNotFound) << member.key();
  }
  Value badDate = Value::parse(body);
  badDate["expires_at"] = "2030-03-17";
  EXPECT_EQ(decodingFailureKind<WaitForPairingResponse>(badDate), DecodingErrorKind::dataCorrupted);
}

TEST(DeviceGrantPlatformTests, AllHoldsTheThreeTelevisionWords) {
  EXPECT_EQ(DeviceGrantPlatform::all(), (std::set<std::string, std::less<>>{"tv-android", "tv-firetv", "tvos"}));
}

}  // namespace
}  // namespace vesk
