#include "VeskKit/control_plane/session_store/SessionStoring.hpp"

#include "VeskKit/control_plane/session_store/SessionStoreError.hpp"

namespace vesk {

StoredSession SessionStoring::storedSession() {
  try {
    std::optional<SessionSecrets> session = load();
    return session ? StoredSession::present(std::move(*session)) : StoredSession::absent();
  } catch (const SessionStoreError& error) {
    if (error.kind() == SessionStoreError::Kind::readFailed) {
      return StoredSession::unreadable(error.status());
    }
    return StoredSession::unreadable(std::nullopt);
  } catch (...) {
    return StoredSession::unreadable(std::nullopt);
  }
}

bool SessionStoring::discard() {
  try {
    clear();
    return true;
  } catch (...) {
  }
  StoredSession stored = storedSession();
  if (stored.kind() != StoredSession::Kind::present) return false;
  SessionSecrets unusable = *stored.session();
  unusable.refreshExpiresAt = Date::fromUnixSeconds(0);
  try {
    save(unusable);
    return true;
  } catch (...) {
    return false;
  }
}

}  // namespace vesk
