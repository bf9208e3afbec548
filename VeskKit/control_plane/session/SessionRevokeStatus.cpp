#include "VeskKit/control_plane/session/SessionRevokeStatus.hpp"

#include "platform/core/Text.hpp"

namespace vesk {

SessionRevokeStatus::SessionRevokeStatus(std::string_view serverWord) {
  if (serverWord == "revoked") {
    kind_ = Kind::revoked;
  } else if (serverWord == "already_revoked") {
    kind_ = Kind::alreadyRevoked;
  } else {
    word_ = std::string(serverWord);
  }
}

SessionRevokeStatus SessionRevokeStatus::unrecognised(std::string word) {
  SessionRevokeStatus status(Kind::unrecognised);
  status.word_ = std::move(word);
  return status;
}

std::string SessionRevokeStatus::description() const {
  switch (kind_) {
    case Kind::revoked:
      return "revoked";
    case Kind::alreadyRevoked:
      return "alreadyRevoked";
    case Kind::unrecognised:
      break;
  }
  return "unrecognised(" + platform::text::quotedDebug(word_) + ")";
}

std::ostream& operator<<(std::ostream& out, const SessionRevokeStatus& status) { return out << status.description(); }

}  // namespace vesk
