#pragma once

// What the control plane says of a revocation: revoked, already revoked, or
// a word this build does not know, carried unchanged.

#include <ostream>
#include <string>
#include <string_view>

namespace vesk {

class SessionRevokeStatus {
 public:
  enum class Kind { unrecognised, revoked, alreadyRevoked };

  // "revoked" and "already_revoked" exactly (case matters); any other word
  // is unrecognised with that word.
  explicit SessionRevokeStatus(std::string_view serverWord);

  static SessionRevokeStatus unrecognised(std::string word);
  static SessionRevokeStatus revoked() { return SessionRevokeStatus(Kind::revoked); }
  static SessionRevokeStatus alreadyRevoked() { return SessionRevokeStatus(Kind::alreadyRevoked); }

  Kind kind() const { return kind_; }
  // The word of unrecognised; empty for the other cases.
  const std::string& word() const { return word_; }

  // "revoked", "alreadyRevoked", "unrecognised(\"gone\")".
  std::string description() const;

  friend bool operator==(const SessionRevokeStatus&, const SessionRevokeStatus&) = default;

 private:
  explicit SessionRevokeStatus(Kind kind) : kind_(kind) {}

  Kind kind_ = Kind::unrecognised;
  std::string word_;
};

std::ostream& operator<<(std::ostream& out, const SessionRevokeStatus& status);

}  // namespace vesk
