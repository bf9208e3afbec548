#include "VeskKit/control_plane/session_store/SessionSecrets.hpp"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "VeskKit/foundations/VeskJSON.hpp"
#include "tests/support/Dates.hpp"

namespace vesk {
namespace {

using platform::json::DecodingError;
using platform::json::DecodingErrorKind;
using platform::json::Value;

using testing::t0;

SessionSecrets session() {
  return {"eyJhbGciOiJFUzI1NiJ9.access-TOKEN-bytes.c2ln", "refresh-TOKEN-bytes", t0,
          t0.addingTimeInterval(30 * 86400), "user-1", "device-1"};
}

TEST(SessionSecretsTests, ARefreshIsDueWithSixtySecondsOrLessToLive) {
  const struct {
    double expiresIn;
    bool due;
  } cases[] = {{61, false}, {60.5, false}, {60, true}, {0, true}, {-3600, true}};
  for (const auto& c : cases) {
    SessionSecrets s = session();
    s.expiresAt = t0.addingTimeInterval(c.expiresIn);
    EXPECT_EQ(s.needsRefresh(t0), c.due) << c.expiresIn;
  }
}

TEST(SessionSecretsTests, ASessionWhoseRefreshExpiryHasComeIsUnrecoverable) {
  const struct {
    double refreshExpiresIn;
    bool unrecoverable;
  } cases[] = {{1, false}, {0.001, false}, {0, true}, {-1, true}};
  for (const auto& c : cases) {
    SessionSecrets s = session();
    s.refreshExpiresAt = t0.addingTimeInterval(c.refreshExpiresIn);
    EXPECT_EQ(s.isUnrecoverable(t0), c.unrecoverable) << c.refreshExpiresIn;
  }
}

TEST(SessionSecretsTests, JSONFormHasSixRequiredKeysWithRFC3339Dates) {
  const std::string stored =
      R"({"jwt":"eyJhbGciOiJFUzI1NiJ9.access-TOKEN-bytes.c2ln","refresh_token":"refresh-TOKEN-bytes",)"
      R"("expires_at":"2030-03-17T17:46:40.000Z","refresh_expires_at":"2030-04-16T17:46:40.000Z",)"
      R"("user_id":"user-1","device_id":"device-1"})";
  EXPECT_EQ(VeskJSON::encoder().encode(session()), stored);
  EXPECT_EQ(VeskJSON::decoder().decode<SessionSecrets>(stored), session());

  // Dates read with or without a fraction, in any offset.
  Value other = Value::parse(stored);
  other["expires_at"] = "2030-03-17T19:46:40+02:00";
  other["refresh_expires_at"] = "2030-04-16T17:46:40.5Z";
  other["extra"] = 1;
  const auto read = VeskJSON::decoder().decode<SessionSecrets>(other.dump());
  EXPECT_EQ(read.expiresAt, t0);
  EXPECT_EQ(read.refreshExpiresAt, t0.addingTimeInterval(30 * 86400 + 0.5));

  for (const char* key : {"jwt", "refresh_token", "expires_at", "refresh_expires_at", "user_id", "device_id"}) {
    Value missing = Value::parse(stored);
    missing.erase(key);
    EXPECT_THROW(VeskJSON::decoder().decode<SessionSecrets>(missing.dump()), DecodingError) << key;
    missing[key] = nullptr;
    EXPECT_THROW(VeskJSON::decoder().decode<SessionSecrets>(missing.dump()), DecodingError) << key;
  }
  Value numericDate = Value::parse(stored);
  numericDate["expires_at"] = 1900000000;
  EXPECT_THROW(VeskJSON::decoder().decode<SessionSecrets>(numericDate.dump()), DecodingError);
}

// Every way the session can be turned into text shows neither token.
TEST(SessionSecretsTests, NoRenderingShowsATokenAndTheDescriptionRedactsBoth) {
  const SessionSecrets s = session();
  EXPECT_EQ(s.description(),
            "SessionSecrets(jwt: <redacted>, refreshToken: <redacted>, expiresAt: 2030-03-17 17:46:40 +0000, "
            "refreshExpiresAt: 2030-04-16 17:46:40 +0000, userID: user-1, deviceID: device-1)");

  const platform::Mirror mirror = s.customMirror();
  EXPECT_EQ(mirror.displayStyle, platform::Mirror::DisplayStyle::structure);
  const std::vector<platform::Mirror::Child> children{{"jwt", "<redacted>"},
                                                      {"refreshToken", "<redacted>"},
                                                      {"expiresAt", "2030-03-17 17:46:40 +0000"},
                                                      {"refreshExpiresAt", "2030-04-16 17:46:40 +0000"},
                                                      {"userID", "user-1"},
                                                      {"deviceID", "device-1"}};
  EXPECT_EQ(mirror.children, children);

  std::ostringstream streamed;
  streamed << s;
  std::vector<std::string> renderings{s.description(), s.debugDescription(), streamed.str(),
                                      ::testing::PrintToString(s), ::testing::PrintToString(std::optional(s))};
  for (const auto& child : mirror.children) renderings.push_back(child.label + ": " + child.text);

  for (const std::string& text : renderings) {
    EXPECT_EQ(text.find("TOKEN"), std::string::npos) << text;
    EXPECT_EQ(text.find(s.jwt), std::string::npos) << text;
    EXPECT_EQ(text.find(s.refreshToken), std::string::npos) << text;
  }
  std::size_t redactions = 0;
  for (std::size_t at = s.description().find("<redacted>"); at != std::string::npos;
       at = s.description().find("<redacted>", at + 1)) {
    ++redactions;
  }
  EXPECT_EQ(redactions, 2u);
}

TEST(SessionSecretsTests, EqualityComparesEveryField) {
  const SessionSecrets base = session();
  std::vector<SessionSecrets> changed(6, base);
  changed[0].jwt += "x";
  changed[1].refreshToken += "x";
  changed[2].expiresAt = changed[2].expiresAt.addingTimeInterval(0.001);
  changed[3].refreshExpiresAt = Date::fromUnixSeconds(0);
  changed[4].userID += "x";
  changed[5].deviceID += "x";
  for (const auto& other : changed) EXPECT_NE(other, base);
  EXPECT_EQ(session(), base);
}

}  // namespace
}  // namespace vesk
