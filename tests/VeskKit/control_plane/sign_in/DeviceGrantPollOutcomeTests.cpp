#include "VeskKit/control_plane/sign_in/DeviceGrantPollOutcome.hpp"

#include <gtest/gtest.h>

#include "VeskKit/control_plane/pipeline/Base64URL.hpp"
#include "VeskKit/foundations/VeskJSON.hpp"
#include "platform/net/Hex.hpp"
#include "tests/support/Dates.hpp"
#include "tests/support/Ed25519TestSigner.hpp"

namespace vesk {
namespace {

using Case = DeviceGrantPollOutcome::Case;

const Date now = Date::fromUnixSeconds(1'900'000'000);

using testing::stamp;

VerifiedPairing verifiedPairing(const std::string& jwt = "jwt") {
  static const auto service = testing::Ed25519TestSigner::generate();
  SignedPairingEnvelope e;
  e.jwt = jwt;
  e.refreshToken = "r";
  e.userID = "u";
  e.deviceID = "d";
  e.expiresAtRaw = stamp(now.addingTimeInterval(600));
  e.refreshExpiresAtRaw = e.expiresAtRaw;
  e.devicePublicKey = "02ab";
  e.devicePublicKeyAlg = "ecdsa-p256";
  e.dpopNonce = "n";
  e.dpopNonceExpiresIn = 60;
  e.signature = Base64URL::encodeNoPad(service.sign(e.canonicalBytes()));
  return VerifiedPairing(e, "", "02AB", platform::hexString(service.publicKey()), now, std::nullopt);
}

TEST(DeviceGrantPollOutcomeTests, StatusDecidesExceptAt200WhereTheVerdictDoes) {
  const VerifiedPairing pairing = verifiedPairing();
  const auto verified = PairingVerification::verified(pairing);
  const auto none = PairingVerification::none();
  const auto failed = PairingVerification::failed();
  const std::optional<std::string> word = "access_denied";
  const struct {
    std::int64_t status;
    std::optional<std::string> code;
    PairingVerification verdict;
    DeviceGrantPollOutcome outcome;
  } cases[] = {
      {200, std::nullopt, verified, DeviceGrantPollOutcome::paired(pairing)},
      {200, word, verified, DeviceGrantPollOutcome::paired(pairing)},
      {200, word, none, DeviceGrantPollOutcome::unexpected(200, std::nullopt)},
      {200, std::nullopt, failed, DeviceGrantPollOutcome::unverified()},
      {400, word, none, DeviceGrantPollOutcome::invalidNonce()},
      {403, "whatever", none, DeviceGrantPollOutcome::denied()},
      {404, std::nullopt, none, DeviceGrantPollOutcome::notFound()},
      {408, word, none, DeviceGrantPollOutcome::timedOut()},
      {410, std::nullopt, none, DeviceGrantPollOutcome::expired()},
      // A verdict on a body never reaches another status.
      {403, std::nullopt, verified, DeviceGrantPollOutcome::denied()},
      {201, std::nullopt, verified, DeviceGrantPollOutcome::unexpected(201, std::nullopt)},
      {401, "invalid_token", none, DeviceGrantPollOutcome::unexpected(401, "invalid_token")},
      {503, "server_error", failed, DeviceGrantPollOutcome::unexpected(503, "server_error")},
      {0, std::nullopt, none, DeviceGrantPollOutcome::unexpected(0, std::nullopt)},
      {-1, word, none, DeviceGrantPollOutcome::unexpected(-1, word)},
  };
  for (const auto& c : cases) {
    const auto outcome = DeviceGrantPollOutcome::from(c.status, c.code, c.verdict);
    EXPECT_TRUE(outcome == c.outcome) << c.status << " " << static_cast<int>(c.verdict.kind());
    EXPECT_EQ(outcome.shouldKeepPolling(), c.status == 408) << c.status;
    EXPECT_EQ(outcome.isTerminal(), c.status != 408) << c.status;
  }
}

TEST(DeviceGrantPollOutcomeTests, EqualityComparesPayloads) {
  EXPECT_TRUE(DeviceGrantPollOutcome::paired(verifiedPairing("a")) == DeviceGrantPollOutcome::paired(verifiedPairing("a")));
  EXPECT_FALSE(DeviceGrantPollOutcome::paired(verifiedPairing("a")) ==
               DeviceGrantPollOutcome::paired(verifiedPairing("b")));
  EXPECT_FALSE(DeviceGrantPollOutcome::unexpected(500, std::nullopt) == DeviceGrantPollOutcome::unexpected(500, ""));
  EXPECT_FALSE(DeviceGrantPollOutcome::unexpected(500, "x") == DeviceGrantPollOutcome::unexpected(501, "x"));
  EXPECT_FALSE(DeviceGrantPollOutcome::denied() == DeviceGrantPollOutcome::expired());
  EXPECT_EQ(DeviceGrantPollOutcome::from(200, std::nullopt, PairingVerification::none()).caseOf(), Case::unexpected);
}

}  // namespace
}  // namespace vesk
