// Reads arbitrary bytes as the stored session's keychain item, which another
// writer of the item may have written. A store error is the only refusal
// allowed (malformed, never absent); a session that reads must save and read
// back equal to the millisecond its dates are written with, and nothing it
// shows of itself may depend on its tokens.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "VeskKit/control_plane/session_store/KeychainSessionStore.hpp"
#include "tests/support/InMemoryKeychain.hpp"

namespace {

bool sameMillisecond(vesk::Date a, vesk::Date b) {
  return std::abs(a.timeIntervalSince1970() - b.timeIntervalSince1970()) < 0.001;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto keychain = std::make_shared<vesk::testing::InMemoryKeychain>();
  const auto item = vesk::platform::KeychainQuery::genericPassword("app.vesk.session.v1", "control-plane");
  if (keychain->add(item, vesk::platform::ByteView(data, size), vesk::platform::KeychainReturn::nothing).status !=
      vesk::platform::Keychain::success) {
    return 0;  // more than an item may hold
  }
  vesk::KeychainSessionStore store("app.vesk.session.v1", "control-plane", std::nullopt, keychain);

  std::optional<vesk::SessionSecrets> session;
  try {
    session = store.load();
  } catch (const vesk::KeychainSessionStore::StoreError& e) {
    if (e.kind() != vesk::KeychainSessionStore::StoreError::Kind::malformed) std::abort();
    if (store.storedSession() != vesk::StoredSession::unreadable(std::nullopt)) std::abort();
    return 0;
  }
  if (!session) std::abort();  // an item is there

  // What the session shows of itself does not depend on its tokens.
  vesk::SessionSecrets otherTokens = *session;
  otherTokens.jwt = "other";
  otherTokens.refreshToken = "other";
  if (otherTokens.description() != session->description() ||
      !(otherTokens.customMirror() == session->customMirror())) {
    std::abort();
  }

  try {
    store.save(*session);
  } catch (const vesk::platform::json::EncodingError&) {
    return 0;  // a date whose UTC year has no four digits cannot be written
  }
  const std::optional<vesk::SessionSecrets> again = store.load();
  if (!again || again->jwt != session->jwt || again->refreshToken != session->refreshToken ||
      again->userID != session->userID || again->deviceID != session->deviceID ||
      !sameMillisecond(again->expiresAt, session->expiresAt) ||
      !sameMillisecond(again->refreshExpiresAt, session->refreshExpiresAt)) {
    std::abort();
  }
  return 0;
}
