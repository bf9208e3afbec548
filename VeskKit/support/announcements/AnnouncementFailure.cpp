#include "VeskKit/support/announcements/AnnouncementFailure.hpp"

#include "VeskKit/control_plane/pipeline/ControlPlaneError.hpp"

namespace vesk {

namespace {

std::string describe(AnnouncementFailure::Kind kind, std::optional<int> status) {
  switch (kind) {
    case AnnouncementFailure::Kind::server: return "server(" + std::to_string(*status) + ")";
    case AnnouncementFailure::Kind::unreachable: return "unreachable";
    case AnnouncementFailure::Kind::signedOut: return "signedOut";
  }
  __builtin_unreachable();
}

}  // namespace

AnnouncementFailure::AnnouncementFailure(Kind kind, std::optional<int> status)
    : kind_(kind), status_(status), description_(describe(kind, status)) {}

AnnouncementFailure AnnouncementFailure::server(int status) { return AnnouncementFailure(Kind::server, status); }
AnnouncementFailure AnnouncementFailure::unreachable() { return AnnouncementFailure(Kind::unreachable, std::nullopt); }
AnnouncementFailure AnnouncementFailure::signedOut() { return AnnouncementFailure(Kind::signedOut, std::nullopt); }

AnnouncementFailure AnnouncementFailure::classify(const std::exception_ptr& error) {
  if (!error) return unreachable();
  try {
    std::rethrow_exception(error);
  } catch (const ControlPlaneError& e) {
    if (e.kind() == ControlPlaneError::Kind::unexpectedStatus && e.status()) return server(*e.status());
    return unreachable();
  } catch (...) {
    // A stored error may be of any type; every other one is unreachable.
    return unreachable();
  }
}

}  // namespace vesk
