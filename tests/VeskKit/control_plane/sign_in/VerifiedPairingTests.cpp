/*
 * Tests the checks a pairing answer must pass before it becomes a VerifiedPairing, whose
 * constructor throws the error of the first check that fails. The fixture plays both sides: it
 * signs answers as the service and holds what the device expects. A test alters one side, signs
 * again if a signed field should stay valid, and compares the result of refusal() with the
 * expected error or with none. A published Ed25519 vector first ties the verifier and the test
 * signer to a known result, and the last test covers the error type itself.
 */
#include "VeskKit/control_plane/sign_in/VerifiedPairing.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "VeskKit/control_plane/pipeline/Base64URL.hpp"
#include "VeskKit/control_plane/pipeline/VeskSecurityConstants.hpp"
#include "VeskKit/control_plane/sign_in/PairingVerificationError.hpp"
#include "VeskKit/foundations/VeskJSON.hpp"
#include "platform/core/JSON.hpp"
#include "platform/net/Base64.hpp"
#include "platform/net/Ed25519.hpp"
#include "platform/net/Hex.hpp"
#include "tests/support/Dates.hpp"
#include "tests/support/Ed25519TestSigner.hpp"

namespace vesk {

// Lets GoogleTest print an error as its text. It has to sit directly in vesk, the error's own
// namespace, because argument-dependent lookup would not find it in the unnamed namespace below.
void PrintTo(const PairingVerificationError& error, std::ostream* out) { *out << error.what(); }

namespace {

using Kind = PairingVerificationError::Kind;
using testing::Ed25519TestSigner;

std::optional<platform::Bytes> fromHex(std::string_view hex) {
  platform::Bytes out;
  // Reads two digits at a time; the bound stops before an unpaired last digit, so substr() always
  // yields a full pair.
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
    out.push_back(static_cast<std::uint8_t>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16)));
  }
  return out;
}

// RFC 8032, section 7.1, test 1: the empty message.
constexpr std::string_view rfcSecret = "9d68b2611d09c6f951f6cec145ff2f35cd9047342d34e1508eb9f3485dc22c1f";
constexpr std::string_view rfcPublic = "d75a980182b10ab7d54bfed3c964073a0ee172f3daa62325af021a68f707511a";
constexpr std::string_view rfcSignature =
    "e5564300c360ac729086e2cc806e828a84877f1eb8e5d974d873e065224901555fb8821590a33bacc61e39701cf9b46bd25bf5f0595bbe24"
    "655141438e7a100b";

TEST(VerifiedPairingTests, RFC8032TestOneVerifiesAndTheTestSignerReproducesIt) {
  const auto key = platform::Ed25519PublicKey::fromRaw(*fromHex(rfcPublic));
  ASSERT_TRUE(key);
  EXPECT_TRUE(key->isValidSignature(*fromHex(rfcSignature), {}));
  // The same signature over another message must fail, which shows that the message really enters
  // the check.
  EXPECT_FALSE(key->isValidSignature(*fromHex(rfcSignature), platform::asBytes("x")));

  // Ed25519 signing is deterministic, so the signer can be compared with the published signature
  // byte for byte. The fixture's answers come from this signer, so the later tests rest on this
  // result.
  const auto signer = Ed25519TestSigner::fromSeed(*fromHex(rfcSecret));
  EXPECT_EQ(platform::hexString(signer.publicKey()), rfcPublic);
  EXPECT_EQ(platform::hexString(signer.sign({})), rfcSignature);
}

// 2030-03-17T17:46:40Z, the instant that the literal dates further down are written around. Being
// fixed, it keeps the tests independent of the real clock.
const Date now = Date::fromUnixSeconds(1'900'000'000);

using testing::stamp;

// GoogleTest builds a new fixture for each test, so changes to the members do not leak from one
// test to the next. The members are public because the step lambdas below reach them through a
// PairingFixture reference.
class PairingFixture : public ::testing::Test {
 public:
  Ed25519TestSigner service = Ed25519TestSigner::generate();
  // Computed from service, so it must stay declared after it: members are initialized in
  // declaration order.
  std::string pinned = platform::hexString(service.publicKey());
  std::string clientNonce = "cN0nce-xyz";
  std::string deviceHex = "02a1b2c3d4e5f60718293a4b5c6d7e8f90a1b2c3d4e5f60718293a4b5c6d7e8f90";
  // Equal to the device clock unless a test changes it; std::nullopt makes verification fall back
  // on that clock.
  std::optional<Date> serverDate = now;

  // A well-formed answer for this device, expiring in 15 minutes, signed by
  // the service.
  SignedPairingEnvelope envelope() const {
    SignedPairingEnvelope e;
    e.jwt = "eyJhbGciOiJFUzI1NiJ9.eyJzdWIiOiJ1In0.c2ln";
    e.refreshToken = "refresh-secret";
    e.userID = "user-1";
    e.deviceID = "device-1";
    e.expiresAtRaw = stamp(now.addingTimeInterval(900));
    e.refreshExpiresAtRaw = stamp(now.addingTimeInterval(86400 * 30));
    e.clientNonce = clientNonce;
    e.devicePublicKey = deviceHex;
    e.devicePublicKeyAlg = "ecdsa-p256";
    e.dpopNonce = "first-server-nonce";
    e.dpopNonceExpiresIn = 60;
    // Comes last because the signature covers fields set above; setting one of them afterwards
    // would leave a signature that no longer matches.
    sign(e);
    return e;
  }
  // Replaces the signature with one over the current field values. A test that changes a signed
  // field and still wants a valid signature has to call this again.
  void sign(SignedPairingEnvelope& e) const { e.signature = Base64URL::encodeNoPad(service.sign(e.canonicalBytes())); }

  // Reads the expectations from the fixture at the time of the call, so a test changes what the
  // device expects by assigning clientNonce, deviceHex, pinned or serverDate first.
  VerifiedPairing verify(const SignedPairingEnvelope& e) const {
    return VerifiedPairing(e, clientNonce, deviceHex, pinned, now, serverDate);
  }
  // The error verification throws; fails the test when it verifies.
  std::optional<PairingVerificationError> refusal(const SignedPairingEnvelope& e) const {
    try {
      verify(e);
    } catch (const PairingVerificationError& error) {
      return error;
    }
    // No error means that the envelope verified; tests compare with std::nullopt to assert
    // acceptance.
    return std::nullopt;
  }
};

TEST_F(PairingFixture, AGoodAnswerVerifiesUnchangedWithItsParsedExpiry) {
  const SignedPairingEnvelope e = envelope();
  const VerifiedPairing pairing = verify(e);
  EXPECT_EQ(pairing.envelope(), e);
  EXPECT_EQ(pairing.expiresAt(), now.addingTimeInterval(900));
  // Verifying the same envelope twice gives equal results, so the first pass uses nothing up.
  EXPECT_EQ(pairing, verify(e));

  // Read from the wire, too.
  platform::json::Value body = {{"jwt", e.jwt},
                                {"refresh_token", e.refreshToken},
                                {"user_id", e.userID},
                                {"device_id", e.deviceID},
                                {"expires_at", e.expiresAtRaw},
                                {"refresh_expires_at", e.refreshExpiresAtRaw},
                                {"client_nonce", e.clientNonce},
                                {"device_public_key", e.devicePublicKey},
                                {"device_public_key_alg", e.devicePublicKeyAlg},
                                {"signature", e.signature},
                                {"dpop_nonce", e.dpopNonce},
                                {"dpop_nonce_expires_in", e.dpopNonceExpiresIn}};
  // Goes through JSON text and back. The signature still verifies because parsing keeps the signed
  // fields exactly as they were written.
  EXPECT_EQ(verify(SignedPairingEnvelope::fromJSON(body.dump())), pairing);
}

// An answer wrong in every way at once, fixed one fault at a time: each
// step shows the first check that still fails, so the checks run in order.
TEST_F(PairingFixture, ChecksRunInOrderAndTheFirstFailureIsThrown) {
  SignedPairingEnvelope e = envelope();
  e.clientNonce = "another-nonce";
  e.devicePublicKey = "03ffff";
  e.devicePublicKeyAlg = "ed25519";
  e.signature = "not*base64";
  e.expiresAtRaw = "2030-01-01T00:00:00";  // no zone
  // The nonce and its lifetime are both wrong, so the steps can show that the missing nonce is
  // reported first.
  e.dpopNonce = "";
  e.dpopNonceExpiresIn = 0;
  pinned = "";

  const struct {
    // The error expected before this step's fix is applied.
    Kind failsWith;
    // Removes the current fault, at times by putting in a value that fails the next check. The key
    // goes from empty to "abc", then to the real one; the expiry goes from unreadable to exactly
    // now, which still counts as expired, then to a second later. The expiry fixes sign again
    // because that field is signed, while the nonce fixes need not.
    std::function<void(PairingFixture&, SignedPairingEnvelope&)> fix;
  } steps[] = {
      {Kind::noPinnedKey, [](PairingFixture& f, SignedPairingEnvelope&) { f.pinned = "abc"; }},
      {Kind::pinnedKeyMalformed, [](PairingFixture& f, SignedPairingEnvelope&) { f.pinned = platform::hexString(f.service.publicKey()); }},
      {Kind::clientNonceMismatch, [](PairingFixture& f, SignedPairingEnvelope& e) { e.clientNonce = f.clientNonce; }},
      {Kind::devicePublicKeyMismatch,
       [](PairingFixture& f, SignedPairingEnvelope& e) { e.devicePublicKey = f.deviceHex; }},
      {Kind::unsupportedAlgorithm, [](PairingFixture&, SignedPairingEnvelope& e) { e.devicePublicKeyAlg = "ecdsa-p256"; }},
      {Kind::signatureMalformed, [](PairingFixture&, SignedPairingEnvelope& e) { e.signature = "c2lnbmF0dXJl"; }},
      {Kind::signatureInvalid, [](PairingFixture& f, SignedPairingEnvelope& e) { f.sign(e); }},
      {Kind::malformedExpiry,
       [](PairingFixture& f, SignedPairingEnvelope& e) {
         e.expiresAtRaw = stamp(now);
         f.sign(e);
       }},
      {Kind::expired,
       [](PairingFixture& f, SignedPairingEnvelope& e) {
         e.expiresAtRaw = stamp(now.addingTimeInterval(1));
         f.sign(e);
       }},
      {Kind::dpopNonceMissing, [](PairingFixture&, SignedPairingEnvelope& e) { e.dpopNonce = "n"; }},
      {Kind::dpopNonceLifetimeOutOfRange, [](PairingFixture&, SignedPairingEnvelope& e) { e.dpopNonceExpiresIn = 1; }},
  };
  for (const auto& step : steps) {
    const auto error = refusal(e);
    // Fatal, because the error is dereferenced on the next line.
    ASSERT_TRUE(error) << "verified before fixing what gives " << static_cast<int>(step.failsWith);
    EXPECT_EQ(error->kind(), step.failsWith) << error->what();
    // Applied after the check, so the next round sees this fault gone and the later ones still in
    // place.
    step.fix(*this, e);
  }
  EXPECT_EQ(refusal(e), std::nullopt);
}

TEST_F(PairingFixture, ThePinnedKeyMustBeThirtyTwoBytesOfHexOfEitherCase) {
  std::string upper = pinned;
  // The cast to unsigned char is needed because std::toupper is undefined for negative char
  // values.
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  // A key is 64 hex digits. The rows with "g" and a space keep that length, so the bad character
  // alone causes the refusal. A well-formed key of another owner passes the format check and fails
  // at the signature.
  const struct {
    std::string key;
    std::optional<Kind> refusal;
  } cases[] = {
      {"", Kind::noPinnedKey},
      {upper, std::nullopt},
      {pinned.substr(0, 63), Kind::pinnedKeyMalformed},
      {pinned + "0", Kind::pinnedKeyMalformed},
      {pinned.substr(0, 62), Kind::pinnedKeyMalformed},  // 31 bytes
      {pinned + "00", Kind::pinnedKeyMalformed},         // 33 bytes
      {"g" + pinned.substr(1), Kind::pinnedKeyMalformed},
      {" " + pinned.substr(1), Kind::pinnedKeyMalformed},
      // Someone else's key, the product's built-in one among them: the
      // service's signature does not verify.
      {platform::hexString(Ed25519TestSigner::generate().publicKey()), Kind::signatureInvalid},
      {VeskSecurityConstants::pairingResponseSigningKeyHex(), Kind::signatureInvalid},
  };
  // One envelope serves every row, since the pinned key is not part of what is signed.
  const SignedPairingEnvelope e = envelope();
  for (const auto& c : cases) {
    pinned = c.key;
    const auto error = refusal(e);
    // Reduces the error to its kind, keeping "no error" as std::nullopt, so one comparison covers
    // both outcomes.
    EXPECT_EQ(error ? std::optional<Kind>(error->kind()) : std::nullopt, c.refusal) << c.key;
  }
}

TEST_F(PairingFixture, TheClientNonceMustMatchExactlyAndTheDeviceKeyIgnoringCase) {
  const struct {
    // The envelope columns are what the answer carries and the expected columns are what the
    // device holds, which lets a row alter either side.
    std::string envelopeNonce;
    std::string expectedNonce;
    std::string envelopeKey;
    std::string expectedKey;
    std::optional<Kind> refusal;
  } cases[] = {
      {"cN0nce-xyz", "cn0nce-xyz", deviceHex, deviceHex, Kind::clientNonceMismatch},
      {"cN0nce-xyz", "cN0nce-xy", deviceHex, deviceHex, Kind::clientNonceMismatch},
      {"cN0nce-xy", "cN0nce-xyz", deviceHex, deviceHex, Kind::clientNonceMismatch},
      // A device grant expects the empty nonce, and only "" matches it.
      {"", "", deviceHex, deviceHex, std::nullopt},
      {"x", "", deviceHex, deviceHex, Kind::clientNonceMismatch},
      {"", "x", deviceHex, deviceHex, Kind::clientNonceMismatch},
      // The key is signed in the case it was sent, and matched in any case.
      {"n", "n", "02A1B2C3D4E5F60718293A4B5C6D7E8F90A1B2C3D4E5F60718293A4B5C6D7E8F90", deviceHex, std::nullopt},
      {"n", "n", deviceHex, "02A1B2C3D4E5F60718293A4B5C6D7E8F90A1B2C3D4E5F60718293A4B5C6D7E8F90", std::nullopt},
      {"n", "n", "02a1b2", deviceHex, Kind::devicePublicKeyMismatch},
      {"n", "n", deviceHex + "00", deviceHex, Kind::devicePublicKeyMismatch},
      {"n", "n", "", deviceHex, Kind::devicePublicKeyMismatch},
  };
  for (const auto& c : cases) {
    SignedPairingEnvelope e = envelope();
    e.clientNonce = c.envelopeNonce;
    e.devicePublicKey = c.envelopeKey;
    // Signed after both fields are set. The accepted rows need this: the upper-case key verifies
    // because it was signed in that very spelling.
    sign(e);
    clientNonce = c.expectedNonce;
    deviceHex = c.expectedKey;
    const auto error = refusal(e);
    EXPECT_EQ(error ? std::optional<Kind>(error->kind()) : std::nullopt, c.refusal)
        << c.envelopeNonce << " / " << c.expectedNonce << " / " << c.envelopeKey;
  }
}

TEST_F(PairingFixture, OnlyTheDeviceKeyAlgorithmIsAccepted) {
  // Neither case nor a trailing space is forgiven, unlike the case of the device key.
  for (const std::string algorithm : {"ECDSA-P256", "ed25519", "ecdsa-p256 ", ""}) {
    SignedPairingEnvelope e = envelope();
    e.devicePublicKeyAlg = algorithm;
    sign(e);
    // Compares the whole error, so it must also carry the refused text unchanged.
    EXPECT_EQ(refusal(e), PairingVerificationError::unsupportedAlgorithm(algorithm)) << algorithm;
  }
}

TEST_F(PairingFixture, TheSignatureReadsAsBase64URLOrStandardBase64) {
  const SignedPairingEnvelope good = envelope();
  const platform::Bytes raw = *Base64URL::decodeNoPad(good.signature);
  std::string flipped = good.signature;
  // Four base64 characters make three bytes, so all six bits of the fourth one count and this
  // change surely alters the decoded signature. The last character would not do: 64 bytes need 86
  // characters, and four of its bits are unused.
  flipped[3] = flipped[3] == 'A' ? 'B' : 'A';
  // Malformed means the text does not decode; invalid means it decodes to bytes that are not the
  // signature, as with no bytes or 63 of them. The 86 characters take two "=" to reach 88, a
  // multiple of four, so a third one is refused.
  const struct {
    std::string signature;
    std::optional<Kind> refusal;
  } cases[] = {
      {Base64URL::encodeNoPad(raw), std::nullopt},
      {platform::base64::encode(raw), std::nullopt},  // padded standard base64
      {good.signature + "*", Kind::signatureMalformed},
      {"a", Kind::signatureMalformed},
      {good.signature + "==", std::nullopt},               // padded base64url
      {good.signature + "===", Kind::signatureMalformed},  // padding beyond a multiple of four
      {"", Kind::signatureInvalid},                       // no bytes at all
      {Base64URL::encodeNoPad(platform::ByteView(raw).first(63)), Kind::signatureInvalid},
      {flipped, Kind::signatureInvalid},
  };
  for (const auto& c : cases) {
    // A copy that is not signed again, because sign() would overwrite the signature under test.
    SignedPairingEnvelope e = good;
    e.signature = c.signature;
    const auto error = refusal(e);
    EXPECT_EQ(error ? std::optional<Kind>(error->kind()) : std::nullopt, c.refusal) << c.signature;
  }
}

// A forged answer: any signed field changed after signing, or bytes moved
// between fields, no longer verifies. The fields the signature does not
// cover may change.
TEST_F(PairingFixture, ChangingASignedFieldBreaksTheSignature) {
  const struct {
    // Names the row when it fails, since a callable cannot be printed.
    const char* change;
    // Changes the envelope and leaves the old signature in place, which is the point of the test.
    std::function<void(SignedPairingEnvelope&)> apply;
    bool verifies;
  } cases[] = {
      {"jwt", [](SignedPairingEnvelope& e) { e.jwt += "x"; }, false},
      {"refresh token", [](SignedPairingEnvelope& e) { e.refreshToken = "stolen"; }, false},
      {"expiry, a day later",
       [](SignedPairingEnvelope& e) { e.expiresAtRaw = stamp(now.addingTimeInterval(86400)); },
       false},
      {"same expiry, other spelling",
       [](SignedPairingEnvelope& e) { e.expiresAtRaw = stamp(now.addingTimeInterval(900)).substr(0, 19) + "Z"; },
       false},
      {"device key's case",
       [](SignedPairingEnvelope& e) {
         // The device key check ignores case, so this change gets past it and is caught by the
         // signature.
         for (char& c : e.devicePublicKey) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
       },
       false},
      {"a byte moved from the jwt to the refresh token",
       [](SignedPairingEnvelope& e) {
         // The two fields lie next to each other in the signed bytes, so their joined text is the
         // same before and after. The length in front of each field is what makes the difference.
         // The byte must be copied before pop_back() removes it.
         e.refreshToken = e.jwt.back() + e.refreshToken;
         e.jwt.pop_back();
       },
       false},
      {"user id", [](SignedPairingEnvelope& e) { e.userID = "other"; }, true},
      {"device id", [](SignedPairingEnvelope& e) { e.deviceID = "other"; }, true},
      {"refresh expiry", [](SignedPairingEnvelope& e) { e.refreshExpiresAtRaw = "2031-01-01T00:00:00Z"; }, true},
      {"server nonce", [](SignedPairingEnvelope& e) { e.dpopNonce = "other"; }, true},
  };
  for (const auto& c : cases) {
    // A fresh envelope for each row, so the changes do not add up.
    SignedPairingEnvelope e = envelope();
    c.apply(e);
    const auto error = refusal(e);
    if (c.verifies) {
      EXPECT_EQ(error, std::nullopt) << c.change;
    } else {
      EXPECT_EQ(error, PairingVerificationError::signatureInvalid()) << c.change;
    }
  }
}

TEST_F(PairingFixture, ExpiryIsJudgedByTheServersDateWhenGivenElseByThisDevicesClock) {
  const struct {
    const char* name;
    // Written into the envelope as it stands, so the rows also cover text that does not parse.
    std::string expiry;
    // The first two rows show the limit: an expiry equal to the reference time is refused, one
    // second more is accepted. With the server two hours behind the device, an expiry one hour
    // behind is still an hour ahead of the server and passes.
    std::optional<Date> server;
    // An expiry judged by the device clock is refused as clockSkew wrapped around expired; judged
    // by the server's date it is plain expired.
    std::optional<PairingVerificationError> refusal;
  } cases[] = {
      {"equal to the server's date", stamp(now), now, PairingVerificationError::expired()},
      {"a second after it", stamp(now.addingTimeInterval(1)), now, std::nullopt},
      // With a server date, the device clock (`now`) is not consulted.
      {"far behind the device clock", stamp(now.addingTimeInterval(-3600)),
       now.addingTimeInterval(-7200), std::nullopt},
      {"far ahead of the device clock", stamp(now.addingTimeInterval(3600)),
       now.addingTimeInterval(7200), PairingVerificationError::expired()},
      {"no server date, equal to now", stamp(now), std::nullopt,
       PairingVerificationError::clockSkew(PairingVerificationError::expired())},
      {"no server date, a second after now", stamp(now.addingTimeInterval(1)), std::nullopt,
       std::nullopt},
      {"with a fraction", "2030-03-17T17:46:40.250Z", std::nullopt, std::nullopt},
      {"with an offset", "2030-03-17T19:46:41+02:00", std::nullopt, std::nullopt},
      {"without a zone", "2030-03-17T17:46:40", std::nullopt, PairingVerificationError::malformedExpiry()},
      {"a date alone", "2030-03-17", std::nullopt, PairingVerificationError::malformedExpiry()},
      {"empty", "", std::nullopt, PairingVerificationError::malformedExpiry()},
  };
  for (const auto& c : cases) {
    SignedPairingEnvelope e = envelope();
    e.expiresAtRaw = c.expiry;
    // The expiry is a signed field, so without a new signature each row would stop at
    // signatureInvalid before its date was looked at.
    sign(e);
    serverDate = c.server;
    EXPECT_EQ(refusal(e), c.refusal) << c.name;
  }

  // The loop left its last value here. Without a server date the device clock decides, and the
  // expiry lies a quarter of a second after it.
  serverDate = std::nullopt;
  SignedPairingEnvelope e = envelope();
  e.expiresAtRaw = "2030-03-17T17:46:40.250Z";
  sign(e);
  // The fraction survives parsing and is not rounded to the whole second.
  EXPECT_EQ(verify(e).expiresAt(), Date::fromUnixSeconds(1'900'000'000.25));
}

TEST_F(PairingFixture, TheServerNonceMustBePresentWithALifetimeOfOneSecondToAnHour) {
  const struct {
    std::string nonce;
    // Both ends of the range are tested with their outer neighbours: 0 and 1, 3600 and 3601. When
    // the nonce is empty its absence is reported, even if the lifetime is wrong too.
    std::int64_t lifetime;
    std::optional<PairingVerificationError> refusal;
  } cases[] = {
      {"n", 0, PairingVerificationError::dpopNonceLifetimeOutOfRange(0)},
      {"n", -5, PairingVerificationError::dpopNonceLifetimeOutOfRange(-5)},
      {"n", 1, std::nullopt},
      {"n", 3600, std::nullopt},
      {"n", 3601, PairingVerificationError::dpopNonceLifetimeOutOfRange(3601)},
      {"", 60, PairingVerificationError::dpopNonceMissing()},
      {"", 0, PairingVerificationError::dpopNonceMissing()},
  };
  for (const auto& c : cases) {
    SignedPairingEnvelope e = envelope();
    e.dpopNonce = c.nonce;
    e.dpopNonceExpiresIn = c.lifetime;
    // No new signature is needed, as neither field is among the signed ones. The refused lifetime
    // is part of the error and compared with it.
    EXPECT_EQ(refusal(e), c.refusal) << c.nonce << " " << c.lifetime;
  }
  EXPECT_TRUE(VerifiedPairing::dpopNonceLifetimeRange.contains(1));
  EXPECT_FALSE(VerifiedPairing::dpopNonceLifetimeRange.contains(3601));
}

// An expired error counts as already expired however deeply it is wrapped, while clock skew needs
// at least one wrapper. A wrapped signatureInvalid is therefore clock skew without being expired.
TEST(PairingVerificationErrorTests, ClockSkewAndAlreadyExpiredLookThroughWrapping) {
  using E = PairingVerificationError;
  const struct {
    E error;
    bool clockSkew;
    bool alreadyExpired;
    // Wrapping nests in the text, and a quote inside an algorithm name is escaped with a
    // backslash.
    const char* text;
  } cases[] = {
      {E::expired(), false, true, "expired"},
      {E::clockSkew(E::expired()), true, true, "clockSkew(expired)"},
      {E::clockSkew(E::clockSkew(E::expired())), true, true, "clockSkew(clockSkew(expired))"},
      {E::clockSkew(E::signatureInvalid()), true, false, "clockSkew(signatureInvalid)"},
      {E::signatureInvalid(), false, false, "signatureInvalid"},
      {E::malformedBody(), false, false, "malformedBody"},
      {E::unsupportedAlgorithm("rs\"a"), false, false, "unsupportedAlgorithm(\"rs\\\"a\")"},
      {E::dpopNonceLifetimeOutOfRange(-5), false, false, "dpopNonceLifetimeOutOfRange(-5)"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.error.isClockSkew(), c.clockSkew) << c.text;
    EXPECT_EQ(c.error.isAlreadyExpired(), c.alreadyExpired) << c.text;
    // EXPECT_STREQ compares characters; EXPECT_EQ on two C strings would compare their addresses.
    EXPECT_STREQ(c.error.what(), c.text);
  }
  // Two separately built wrappers are equal, so the comparison looks at the wrapped error and not
  // at its identity.
  EXPECT_EQ(E::clockSkew(E::expired()), E::clockSkew(E::expired()));
  EXPECT_NE(E::clockSkew(E::expired()), E::expired());
  EXPECT_NE(E::clockSkew(E::expired()), E::clockSkew(E::signatureInvalid()));
  // Errors of the same kind still differ when the values they carry differ.
  EXPECT_NE(E::unsupportedAlgorithm("a"), E::unsupportedAlgorithm("b"));
  EXPECT_NE(E::dpopNonceLifetimeOutOfRange(0), E::dpopNonceLifetimeOutOfRange(3601));
}

}  // namespace
}  // namespace vesk
