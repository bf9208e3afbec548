#include "VeskKit/control_plane/session_store/SessionStoreError.hpp"

#include <fmt/format.h>

namespace vesk {

namespace {

const char* name(SessionStoreError::Kind kind) {
  using Kind = SessionStoreError::Kind;
  switch (kind) {
    case Kind::writeFailed: return "writeFailed";
    case Kind::readFailed: return "readFailed";
    case Kind::deleteFailed: return "deleteFailed";
    case Kind::malformed: return "malformed";
  }
  return "";
}

}  // namespace

SessionStoreError::SessionStoreError(Kind kind, std::int32_t status)
    : kind_(kind),
      status_(status),
      description_(kind == Kind::malformed ? std::string(name(kind)) : fmt::format("{}({})", name(kind), status)) {}

}  // namespace vesk
