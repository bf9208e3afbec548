#pragma once

// What one read of the session store found: a session, a store that could
// not be read (with the keychain's status when the read itself failed), or
// no session at all. A damaged item reads as unreadable, never as absent, so
// it is told apart from a signed-out device.

#include <cstdint>
#include <optional>

#include "VeskKit/control_plane/session_store/SessionSecrets.hpp"

namespace vesk {

class StoredSession {
 public:
  enum class Kind { present, unreadable, absent };

  static StoredSession present(SessionSecrets session) {
    return StoredSession(Kind::present, std::move(session), std::nullopt);
  }
  static StoredSession unreadable(std::optional<std::int32_t> status) {
    return StoredSession(Kind::unreadable, std::nullopt, status);
  }
  static StoredSession absent() { return StoredSession(Kind::absent, std::nullopt, std::nullopt); }

  Kind kind() const { return kind_; }
  // The session of present; nothing otherwise.
  const std::optional<SessionSecrets>& session() const { return session_; }
  // The keychain read status of unreadable, when the read itself failed.
  std::optional<std::int32_t> status() const { return status_; }

  friend bool operator==(const StoredSession&, const StoredSession&) = default;

 private:
  StoredSession(Kind kind, std::optional<SessionSecrets> session, std::optional<std::int32_t> status)
      : kind_(kind), session_(std::move(session)), status_(status) {}

  Kind kind_;
  std::optional<SessionSecrets> session_;
  std::optional<std::int32_t> status_;
};

}  // namespace vesk
