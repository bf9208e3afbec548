#pragma once

// How a keychain-backed session store fails: a keychain call with its
// status, or an item that holds something that is not a session. It lives
// beside the store interface because storedSession() tells a failed read
// (keeping its status) from every other failure.

#include <cstdint>
#include <exception>
#include <string>

namespace vesk {

class SessionStoreError : public std::exception {
 public:
  enum class Kind { writeFailed, readFailed, deleteFailed, malformed };

  static SessionStoreError writeFailed(std::int32_t status) { return SessionStoreError(Kind::writeFailed, status); }
  static SessionStoreError readFailed(std::int32_t status) { return SessionStoreError(Kind::readFailed, status); }
  static SessionStoreError deleteFailed(std::int32_t status) { return SessionStoreError(Kind::deleteFailed, status); }
  // The item holds something that is not a session.
  static SessionStoreError malformed() { return SessionStoreError(Kind::malformed, 0); }

  Kind kind() const { return kind_; }
  // The keychain's status; 0 for malformed.
  std::int32_t status() const { return status_; }

  // "readFailed(-36)", "malformed".
  const char* what() const noexcept override { return description_.c_str(); }

  friend bool operator==(const SessionStoreError& a, const SessionStoreError& b) {
    return a.kind_ == b.kind_ && a.status_ == b.status_;
  }

 private:
  SessionStoreError(Kind kind, std::int32_t status);

  Kind kind_;
  std::int32_t status_;
  std::string description_;
};

}  // namespace vesk
