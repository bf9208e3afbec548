/*
 * Checks how a certificate chain is matched against pinned key hashes. keyHash() turns a key's
 * SPKI bytes into a base64 SHA-256, or nullopt for a kind that cannot be pinned; accepts() then
 * weighs the host, the chain's hashes and the pins together.
 */
#include "VeskKit/control_plane/pipeline/ChainPinCheck.hpp"

#include <gtest/gtest.h>

#include "tests/support/net/TestCertificateAuthority.hpp"

namespace vesk {
namespace {

using testing::KeyKind;
using testing::TestCertificateAuthority;

// The expected hash comes from the test certificate itself, so the two computations check each
// other.
TEST(ChainPinCheckTests, OnlyTheFourPinnableKeyKindsHaveAHash) {
  TestCertificateAuthority& ca = TestCertificateAuthority::shared();
  for (const auto& c : testing::keyKindCases) {
    const testing::TestCertificate leaf = ca.leaf(testing::originHost, c.kind);
    const std::optional<std::string> hash = ChainPinCheck::keyHash(leaf.spki());
    if (c.pinnable) {
      EXPECT_EQ(hash, leaf.spkiSHA256Base64()) << static_cast<int>(c.kind);
    } else {
      EXPECT_EQ(hash, std::nullopt) << static_cast<int>(c.kind);
    }
  }
}

TEST(ChainPinCheckTests, AnRSA4096KeyIsRecognisedByItsHeaderAndLength) {
  // Generating a 4096-bit key takes seconds; the header and the key's
  // length are all the rule looks at.
  platform::Bytes spki = {0x30, 0x82, 0x02, 0x22, 0x30, 0x0d, 0x06, 0x09, 0x2a, 0x86, 0x48, 0x86,
                          0xf7, 0x0d, 0x01, 0x01, 0x01, 0x05, 0x00, 0x03, 0x82, 0x02, 0x0f, 0x00};
  // 24 header bytes and 526 of filler make 550; one byte fewer, 549, must already be refused.
  spki.resize(spki.size() + 526, 0x5a);
  EXPECT_TRUE(ChainPinCheck::keyHash(spki));
  spki.pop_back();
  EXPECT_FALSE(ChainPinCheck::keyHash(spki));
  EXPECT_FALSE(ChainPinCheck::keyHash({}));
}

// Members are initialised in the order declared, so ca has to stay before leaf, and leaf before
// the chain and the pins built from it.
class ChainPinCheckAcceptsTests : public ::testing::Test {
 protected:
  TestCertificateAuthority& ca = TestCertificateAuthority::shared();
  testing::TestCertificate leaf = ca.leaf(testing::originHost, KeyKind::p256);
  std::vector<platform::Bytes> chain{leaf.spki(), ca.intermediate().spki(), ca.root().spki()};
  std::string leafPin = leaf.spkiSHA256Base64();
  std::string intermediatePin = ca.intermediate().spkiSHA256Base64();
  std::string rootPin = ca.root().spkiSHA256Base64();
  std::string unrelatedPin = ca.leaf(testing::otherHost, KeyKind::p256).spkiSHA256Base64();
};

// Any position in the chain counts. With the margin, two different keys of the chain must be
// pinned; listing the leaf's pin twice still counts as one.
TEST_F(ChainPinCheckAcceptsTests, NeedsOnePinnedKeyOrTwoWithARotationMargin) {
  const struct {
    const char* what;
    std::vector<std::string> pins;
    bool margin;
    bool accepted;
  } cases[] = {
      {"leaf pinned", {leafPin}, false, true},
      {"intermediate pinned", {intermediatePin}, false, true},
      {"root pinned", {rootPin}, false, true},
      {"nothing of the chain pinned", {unrelatedPin}, false, false},
      {"margin, one of the chain pinned", {intermediatePin, unrelatedPin}, true, false},
      {"margin, two of the chain pinned", {leafPin, intermediatePin}, true, true},
      {"margin, the same pin twice", {leafPin, leafPin}, true, false},
  };
  for (const auto& c : cases) {
    const ChainPinCheck check(testing::originHost, ControlPlanePins(c.pins), c.margin);
    EXPECT_EQ(check.accepts(testing::originHost, chain), c.accepted) << c.what;
  }
}

TEST_F(ChainPinCheckAcceptsTests, TheHostMustBeTheOriginsInAnyLetterCase) {
  // The whole chain is pinned and no margin asked, which leaves the host as the only ground for
  // refusal.
  const ChainPinCheck check(testing::originHost, ControlPlanePins({leafPin, intermediatePin, rootPin}), false);
  EXPECT_TRUE(check.accepts("API.Vesk.TEST", chain));
  EXPECT_FALSE(check.accepts(testing::otherHost, chain));
  EXPECT_FALSE(check.accepts("", chain));
  EXPECT_FALSE(check.accepts(std::string(testing::originHost) + ".", chain));
}

}  // namespace
}  // namespace vesk
