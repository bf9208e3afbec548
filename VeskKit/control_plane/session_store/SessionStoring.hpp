#pragma once

// Where the kit keeps the device's one session. The sign-in coordinator
// saves it, the session refresher reads, replaces and discards it, and the
// revocation reads its refresh token. Implementations keep no state of their
// own beyond the store and may be called from any thread; concurrent writers
// are ordered only by the store. Calls may block, so they belong off the
// main queue.

#include <optional>

#include "VeskKit/control_plane/session_store/SessionSecrets.hpp"
#include "VeskKit/control_plane/session_store/StoredSession.hpp"

namespace vesk {

class SessionStoring {
 public:
  virtual ~SessionStoring() = default;

  // The stored session, or nothing when none is stored. Throws when the
  // store cannot be read or holds something that is not a session.
  virtual std::optional<SessionSecrets> load() = 0;
  // Replaces the stored session with `session`. Throws when it cannot.
  virtual void save(const SessionSecrets& session) = 0;
  // Removes the stored session; nothing stored is no failure. Throws when
  // it cannot.
  virtual void clear() = 0;

  // load(), with its failures as values: a session is present, nothing is
  // absent; a failed keychain read is unreadable with its status, any other
  // failure (a damaged item, another store's error) unreadable without one.
  // Throws only what passes through (platform::passesThrough).
  StoredSession storedSession();

  // Makes sure no usable session is left: clears the store, and when that
  // fails and a session is still there, saves it again with its refresh
  // expiry set to 1970-01-01T00:00:00Z so that every later reader finds it
  // unrecoverable. True when the session is gone or made unusable; false
  // when a usable session may remain, which a caller must not report as a
  // signed-out device. Every failure of the store is one of these results;
  // throws only what passes through (platform::passesThrough): a
  // CancellationError, and programming errors.
  [[nodiscard]] bool discard();

 protected:
  SessionStoring() = default;
  SessionStoring(const SessionStoring&) = default;
  SessionStoring& operator=(const SessionStoring&) = default;
};

}  // namespace vesk
