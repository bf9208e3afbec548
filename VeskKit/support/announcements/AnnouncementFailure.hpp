#pragma once

// Why an announcement call failed: the control plane answered with a status
// outside 200 to 299 or with something the kit cannot read (`server`, with
// the status), or there was no answer (`unreachable`). `signedOut` is for
// the app's own use when it has no session; no call makes it. The calls
// return it rather than throw it; it is an exception type so callers may
// throw it on.

#include <exception>
#include <optional>
#include <ostream>
#include <string>

#include "VeskKit/foundations/VeskStringKey.hpp"

namespace vesk {

class [[nodiscard]] AnnouncementFailure : public std::exception {
 public:
  enum class Kind { server, unreachable, signedOut };

  static AnnouncementFailure server(int status);
  static AnnouncementFailure unreachable();
  static AnnouncementFailure signedOut();

  // A thrown error as a failure: ControlPlaneError's unexpected status is
  // server with that status; everything else (the other ControlPlaneError
  // cases, transport, origin and signing errors, an empty pointer) is
  // unreachable.
  static AnnouncementFailure classify(const std::exception_ptr& error);

  Kind kind() const { return kind_; }
  // The status of `server`; none for the other cases.
  std::optional<int> status() const { return status_; }

  // The text shown for the failure: one for every case.
  VeskStringKey copyKey() const { return VeskStringKey::notifications_error_generic; }

  // "server(404)", "unreachable", "signedOut".
  const char* what() const noexcept override { return description_.c_str(); }

  friend bool operator==(const AnnouncementFailure& a, const AnnouncementFailure& b) {
    return a.kind_ == b.kind_ && a.status_ == b.status_;
  }
  friend std::ostream& operator<<(std::ostream& out, const AnnouncementFailure& failure) {
    return out << failure.what();
  }

 private:
  AnnouncementFailure(Kind kind, std::optional<int> status);

  Kind kind_;
  std::optional<int> status_;
  std::string description_;
};

}  // namespace vesk
