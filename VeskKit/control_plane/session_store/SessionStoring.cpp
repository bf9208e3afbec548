#include "VeskKit/control_plane/session_store/SessionStoring.hpp"

#include "VeskKit/control_plane/session_store/SessionStoreError.hpp"
#include "platform/core/Caught.hpp"

namespace vesk {

namespace {

// The keychain status a failed read carries, when the failure is one.
std::optional<std::int32_t> readFailureStatus(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const SessionStoreError& storeError) {
    if (storeError.kind() == SessionStoreError::Kind::readFailed) return storeError.status();
  } catch (const std::exception&) {
  }
  return std::nullopt;
}

}  // namespace

StoredSession SessionStoring::storedSession() {
  auto read = [this] { return load(); };
  platform::Caught<std::optional<SessionSecrets>> session = platform::caught(read);
  if (!session) return StoredSession::unreadable(readFailureStatus(session.error()));
  return *session ? StoredSession::present(std::move(**session)) : StoredSession::absent();
}

bool SessionStoring::discard() {
  auto remove = [this] { clear(); };
  if (platform::caught(remove)) return true;
  StoredSession stored = storedSession();
  if (stored.kind() != StoredSession::Kind::present) return false;
  SessionSecrets unusable = *stored.session();
  unusable.refreshExpiresAt = Date::fromUnixSeconds(0);
  auto spoil = [this, &unusable] { save(unusable); };
  return platform::caught(spoil).hasValue();
}

}  // namespace vesk
