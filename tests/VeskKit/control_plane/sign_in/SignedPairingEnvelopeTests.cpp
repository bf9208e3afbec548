/*
 * Tests how a pairing answer is read from its body and which bytes of it are signed. Reading
 * checks that members are present and of the right type, keeps dates and keys as the raw text, and
 * refuses everything else with a single error kind. The signed bytes are then built from that raw
 * text, each field framed by its length. Most reading tests copy one complete body, alter it and
 * parse the dumped result, with refusal() turning the thrown error into a comparable kind.
 */
#include "VeskKit/control_plane/sign_in/SignedPairingEnvelope.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "VeskKit/control_plane/sign_in/PairingCanonical.hpp"
#include "VeskKit/control_plane/sign_in/PairingVerificationError.hpp"
#include "platform/core/JSON.hpp"
#include "tests/support/HostileJSON.hpp"

namespace vesk {
namespace {

using platform::json::Value;

// Shared by the tests, which copy it before changing anything. The offset, the half second and the
// mixed-case key are there to reveal any normalizing, and the unknown member must be ignored
// wherever this body is read.
const Value completeBody = Value::parse(R"({
  "jwt": "header.payload.sig",
  "refresh_token": "rt-1",
  "user_id": "user-7",
  "device_id": "device-9",
  "expires_at": "2030-01-01T00:15:00.5+02:00",
  "refresh_expires_at": "2030-02-01T00:00:00Z",
  "client_nonce": "nonce-abc",
  "device_public_key": "02ABcd",
  "device_public_key_alg": "ecdsa-p256",
  "signature": "c2ln",
  "dpop_nonce": "server-nonce",
  "dpop_nonce_expires_in": 60,
  "unknown_member": {"nested": [1, 2]}
})");

// The members whose loss must be refused. A newly required member belongs both here and in
// completeBody; unknown_member stays out because an envelope reads without it.
const char* const members[] = {"jwt",        "refresh_token",     "user_id",           "device_id",
                               "expires_at", "refresh_expires_at", "client_nonce",      "device_public_key",
                               "device_public_key_alg", "signature", "dpop_nonce", "dpop_nonce_expires_in"};

PairingVerificationError::Kind refusal(std::string_view body) {
  try {
    SignedPairingEnvelope::fromJSON(body);
  } catch (const PairingVerificationError& e) {
    return e.kind();
  }
  // Records the failure and carries on, since a function that returns a value cannot use the fatal
  // FAIL().
  ADD_FAILURE() << "read: " << body;
  // A kind that no caller here expects, so the caller's comparison fails as well.
  return PairingVerificationError::Kind::expired;
}

TEST(SignedPairingEnvelopeTests, ReadsEveryMemberAsSentAndIgnoresOthers) {
  const SignedPairingEnvelope envelope = SignedPairingEnvelope::fromJSON(completeBody.dump());
  EXPECT_EQ(envelope.jwt, "header.payload.sig");
  EXPECT_EQ(envelope.refreshToken, "rt-1");
  EXPECT_EQ(envelope.userID, "user-7");
  EXPECT_EQ(envelope.deviceID, "device-9");
  // Dates and keys stay the exact text, offset, fraction and case included.
  EXPECT_EQ(envelope.expiresAtRaw, "2030-01-01T00:15:00.5+02:00");
  EXPECT_EQ(envelope.refreshExpiresAtRaw, "2030-02-01T00:00:00Z");
  EXPECT_EQ(envelope.clientNonce, "nonce-abc");
  EXPECT_EQ(envelope.devicePublicKey, "02ABcd");
  EXPECT_EQ(envelope.devicePublicKeyAlg, "ecdsa-p256");
  EXPECT_EQ(envelope.signature, "c2ln");
  EXPECT_EQ(envelope.dpopNonce, "server-nonce");
  EXPECT_EQ(envelope.dpopNonceExpiresIn, 60);
}

// Reading judges type, not content. An empty dpop_nonce or expires_at passes here and is refused
// later, when VerifiedPairing checks the envelope.
TEST(SignedPairingEnvelopeTests, AcceptsEmptyTextsAndAnyWholeNumberLifetime) {
  Value body = completeBody;
  for (const char* key : {"jwt", "client_nonce", "signature", "dpop_nonce", "expires_at"}) body[key] = "";
  const struct {
    // Some lifetimes are parsed from text to keep their written form: 3600.0 and 1e3 are whole
    // numbers and read as 3600 and 1000.
    Value lifetime;
    std::int64_t read;
  } cases[] = {{Value(0), 0}, {Value(-5), -5}, {Value::parse("3600.0"), 3600}, {Value::parse("1e3"), 1000},
               {Value(INT64_MAX), INT64_MAX}};
  for (const auto& c : cases) {
    body["dpop_nonce_expires_in"] = c.lifetime;
    const SignedPairingEnvelope envelope = SignedPairingEnvelope::fromJSON(body.dump());
    EXPECT_EQ(envelope.dpopNonceExpiresIn, c.read) << c.lifetime.dump();
    EXPECT_EQ(envelope.jwt, "");
    EXPECT_EQ(envelope.dpopNonce, "");
  }
}

TEST(SignedPairingEnvelopeTests, ALargeBodyOfManyMembersReadsAsItsShortFormDoes) {
  // Turns success and refusal alike into text, so that they can be compared. The complete body
  // gives "read header.payload.sig server-nonce 60".
  const auto outcome = [](const std::string& body) -> std::string {
    try {
      const SignedPairingEnvelope envelope = SignedPairingEnvelope::fromJSON(body);
      return "read " + envelope.jwt + " " + envelope.dpopNonce + " " + std::to_string(envelope.dpopNonceExpiresIn);
    } catch (const PairingVerificationError& e) {
      return "refused " + std::to_string(static_cast<int>(e.kind()));
    }
  };
  testing::expectLargeFormsReadAsShortForms(completeBody.dump(), outcome);
}

TEST(SignedPairingEnvelopeTests, RefusesAnythingButACompleteObject) {
  // Covers an empty body, text that is not JSON, other top-level types, an object without members,
  // a truncated object and a string holding the byte 0xFF, which is not valid UTF-8.
  for (const std::string body : {"", "not json", "[]", R"(["jwt"])", "{}", "null", "42", R"("jwt")", "{\"jwt\":",
                                 "{\"jwt\": \"\xFF\"}"}) {
    EXPECT_EQ(refusal(body), PairingVerificationError::Kind::malformedBody) << body;
  }
}

TEST(SignedPairingEnvelopeTests, RefusesAMemberThatIsMissingNullOrOfAnotherType) {
  for (const char* key : members) {
    // Each variant starts from a fresh copy, so a refusal comes from this one member.
    Value missing = completeBody;
    missing.erase(key);
    EXPECT_EQ(refusal(missing.dump()), PairingVerificationError::Kind::malformedBody) << "without " << key;

    Value null = completeBody;
    null[key] = nullptr;
    EXPECT_EQ(refusal(null.dump()), PairingVerificationError::Kind::malformedBody) << key << " null";

    Value wrong = completeBody;
    // The lifetime is the one number, so it gets text, and "60" must not be converted; the text
    // members get a number. The key is made a std::string to compare characters and not pointers.
    wrong[key] = std::string(key) == "dpop_nonce_expires_in" ? Value("60") : Value(1);
    EXPECT_EQ(refusal(wrong.dump()), PairingVerificationError::Kind::malformedBody) << key << " of another type";
  }
}

TEST(SignedPairingEnvelopeTests, RefusesALifetimeThatIsNoWholeNumberWithinSixtyFourBits) {
  // 9223372036854775808 is one above the signed 64-bit maximum and -1e19 lies below the minimum of
  // about -9.22e18; neither may wrap or be clamped.
  for (const char* lifetime : {"1.5", "true", "1e30", "9223372036854775808", "-1e19", "[60]"}) {
    Value body = completeBody;
    body["dpop_nonce_expires_in"] = Value::parse(lifetime);
    EXPECT_EQ(refusal(body.dump()), PairingVerificationError::Kind::malformedBody) << lifetime;
  }
}

// Takes ints so that the byte tables below can be written without a cast on each value.
platform::Bytes hexBytes(std::initializer_list<int> values) {
  platform::Bytes out;
  for (int v : values) out.push_back(static_cast<std::uint8_t>(v));
  return out;
}

TEST(PairingCanonicalTests, FramesEachFieldWithItsBigEndianLength) {
  // "a" gives 0 0 0 1 61, the empty field just its four zero length bytes, and "xyz" gives 0 0 0 3
  // 78 79 7A: 5 + 4 + 7 = 16 bytes.
  const platform::Bytes expected =
      hexBytes({0, 0, 0, 1, 0x61, 0, 0, 0, 0, 0, 0, 0, 3, 0x78, 0x79, 0x7A});
  EXPECT_EQ(PairingCanonical::bytes({"a", "", "xyz"}), expected);
  EXPECT_EQ(PairingCanonical::bytes("a", std::string(), std::string_view("xyz")), expected);
  // No fields give no bytes, while one empty field still gives a length, so the two cases stay
  // distinct.
  EXPECT_EQ(PairingCanonical::bytes(std::vector<std::string_view>{}), platform::Bytes{});
  EXPECT_EQ(PairingCanonical::bytes(""), hexBytes({0, 0, 0, 0}));

  // Lengths count UTF-8 bytes, and a length above 255 uses the higher bytes.
  EXPECT_EQ(PairingCanonical::bytes("\xC3\xA9"), hexBytes({0, 0, 0, 2, 0xC3, 0xA9}));
  const platform::Bytes long_ = PairingCanonical::bytes(std::string(0x1234, 'z'));
  // 0x1234 needs two bytes, which shows the order: the high byte 0x12 comes before 0x34.
  EXPECT_EQ(platform::Bytes(long_.begin(), long_.begin() + 4), hexBytes({0, 0, 0x12, 0x34}));
  EXPECT_EQ(long_.size(), 4u + 0x1234);

  // Moving bytes from one field to the next changes the bytes.
  EXPECT_NE(PairingCanonical::bytes("ab", "c"), PairingCanonical::bytes("a", "bc"));
}

// Fixes both the choice and the order of the signed fields; a change to either would invalidate
// signatures made over the old bytes. The user and device ids, the refresh expiry and the server
// nonce with its lifetime are not covered, and the expiry enters as raw text with its offset.
TEST(PairingCanonicalTests, AnEnvelopeSignsItsSixBoundFieldsInOrder) {
  SignedPairingEnvelope envelope = SignedPairingEnvelope::fromJSON(completeBody.dump());
  EXPECT_EQ(envelope.canonicalBytes(),
            PairingCanonical::bytes("nonce-abc", "02ABcd", "ecdsa-p256", "header.payload.sig", "rt-1",
                                    "2030-01-01T00:15:00.5+02:00"));
}

}  // namespace
}  // namespace vesk
