// The refresher against the stand-in control plane, which refuses a refresh
// token sent twice ("token_reused"), with the session kept in a keychain
// that refuses a save now and then: a locked moment must not sign the user
// out.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "VeskKit/control_plane/session_store/KeychainSessionStore.hpp"
#include "VeskKit/control_plane/session/SessionRefresher.hpp"
#include "tests/support/InMemoryKeychain.hpp"
#include "tests/support/SignInDoubles.hpp"
#include "tests/support/TaskRunner.hpp"
#include "tests/support/net/SignedInRig.hpp"
#include "tests/support/net/StandInControlPlane.hpp"
#include "tests/support/net/StandInSignIn.hpp"

namespace vesk {
namespace {

using testing::InMemoryKeychain;
using testing::StandInSignIn;
using Operation = InMemoryKeychain::Operation;
using RefreshState = StandInSignIn::RefreshState;

// 2027-01-01T00:00:00Z, on both the stand-in's clock and the device's.
using testing::rigServerUnix;

// Member order matters: the references bind into `rig`, which therefore comes first, and the
// refresher is built from the store, nonces and keys declared above it. The constructor body runs
// once all of them exist.
class RefresherOverAKeychain : public ::testing::Test {
 protected:
  RefresherOverAKeychain() {
    issued = signIn.issueSession("device-1", keys->key->publicKey());
    store->save(SessionSecrets{issued.jwt, issued.refreshToken, Date::fromUnixSeconds(issued.expiresAt),
                               Date::fromUnixSeconds(issued.refreshExpiresAt), StandInSignIn::userID, "device-1"});
  }

  std::optional<RefreshState> state(const std::string& refreshToken) const {
    const auto token = signIn.refreshToken(refreshToken);
    return token ? std::optional(token->state) : std::nullopt;
  }

  testing::SignedInRig rig{rigServerUnix};
  StandInSignIn& signIn = rig.signIn;
  StandInSignIn::IssuedSession issued;
  const std::shared_ptr<DPoPNonceStore>& nonces = rig.nonces;
  const std::shared_ptr<InMemoryKeychain>& keychain = rig.keychain;
  // The session in the rig's keychain rather than in the rig's store.
  std::shared_ptr<KeychainSessionStore> store = std::make_shared<KeychainSessionStore>(
      std::string(KeychainSessionStore::defaultService), std::string(KeychainSessionStore::defaultAccount),
      std::nullopt, keychain);
  const std::shared_ptr<testing::SoftwareKeyProvider>& keys = rig.keys;
  SessionRefresher refresher{AuthClient(rig.origin, rig.transport, rig.clock), store, nonces, keys, rig.clock};
  testing::TaskRunner runner;
};

TEST_F(RefresherOverAKeychain, ASaveRefusedOnceKeepsTheSessionAndTheNextRefreshSendsTheNewToken) {
  // The count of 1 refuses a single update; the save after the second refresh goes through.
  keychain->injectStatus(Operation::update, platform::Keychain::ioFailure, 1);
  const SessionOutcome first = runner.run(refresher.forceRefresh());
  ASSERT_EQ(first.kind(), SessionOutcome::Kind::active) << first.description();
  const std::string rotated = first.session()->refreshToken;
  EXPECT_NE(rotated, issued.refreshToken);
  EXPECT_EQ(store->load()->refreshToken, issued.refreshToken) << "the refused save left the spent pair";

  const SessionOutcome second = runner.run(refresher.forceRefresh());
  ASSERT_EQ(second.kind(), SessionOutcome::Kind::active) << second.description();
  EXPECT_EQ(state(issued.refreshToken), RefreshState::used);
  EXPECT_EQ(state(rotated), RefreshState::used) << "the kept pair's token was the one sent";
  EXPECT_EQ(state(second.session()->refreshToken), RefreshState::live);
  EXPECT_EQ(store->load(), second.session());
}

TEST_F(RefresherOverAKeychain, WhileTheKeychainRefusesEverySaveTheKeptSessionIsHandedOut) {
  // Without a count the refusal lasts until clearInjections, so the keychain holds the first,
  // spent pair through both refreshes.
  keychain->injectStatus(Operation::update, platform::Keychain::ioFailure);
  const SessionOutcome first = runner.run(refresher.forceRefresh());
  ASSERT_EQ(first.kind(), SessionOutcome::Kind::active) << first.description();
  EXPECT_EQ(runner.run(refresher.currentSession()), first);
  const SessionOutcome second = runner.run(refresher.forceRefresh());
  ASSERT_EQ(second.kind(), SessionOutcome::Kind::active) << second.description();
  // The first refresh's token was never in the keychain, so its being used shows that the second
  // refresh took it from the kept session.
  EXPECT_EQ(state(first.session()->refreshToken), RefreshState::used);

  keychain->clearInjections();
  // A plain read is enough to bring the keychain up to date: it saves the kept session now that
  // updates work, and returns that same session.
  EXPECT_EQ(runner.run(refresher.currentSession()), second);
  EXPECT_EQ(store->load(), second.session());
}

}  // namespace
}  // namespace vesk
