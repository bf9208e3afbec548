#pragma once

// The stand-in control plane's cross-device and device management routes,
// over one account that every registered device belongs to.
//
// Cross-device ("/v1/me/cross-device/..."), signed with a session:
// - start: a new invitation {"invite_token", "expires_at", "qr_payload"},
//   the payload being the invitation link; once `invitationLimit`
//   invitations are out, 409 {"error": "invite_limit_reached"};
// - pending, approve, deny: the body names the waiting device by exactly one
//   of "pairing_code" (compared exactly) and "user_code" (compared
//   upper-cased and without "-"), else 400 "invalid_code". An unknown code
//   gives 404 "not_found", one past its expiry 410 "expired", one already
//   approved 409 "already_paired", one denied 404 "not_found". Approving
//   when the account holds `deviceLimit` live devices gives 409
//   "device_limit_reached"; otherwise the waiting device joins the account
//   as "paired-<n>". Deny answers 204 without a body.
//
// Devices ("/v1/me/devices/..."), signed with a session. The id is read from
// the request target as it arrived, one percent-encoded segment, so an id
// that was not escaped as one segment names no device (404 "not_found"):
// - POST <id>/revoke: {"status": "revoked", "count": 1}, or
//   {"status": "already_revoked", "count": 0};
// - POST revoke-all-others: every other live device revoked,
//   {"status": "revoked", "count": n};
// - PATCH <id> with {"label": text}: the label kept, 204.
//
// Scripted answers of the stand-in go first, as for every route.

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/net/StandInControlPlane.hpp"

namespace vesk::testing {

class StandInDevices {
 public:
  // A device waiting for approval on another.
  struct Waiting {
    std::string platform = "macos";
    std::string deviceLabel = "Living-room Mac";
    std::string deviceClass = "desktop";
    // Sent in the pending answer when set.
    std::optional<std::string> userCode;
    // Unix seconds on the stand-in's clock.
    std::int64_t requestedAt = 0;
    std::int64_t expiresAt = 0;
  };

  struct Device {
    std::string label;
    bool revoked = false;
  };

  // A device of the account (the signed-in device itself included).
  void addDevice(const std::string& id, const std::string& label);
  std::optional<Device> device(const std::string& id) const;
  // The ids of the account's devices, in order.
  std::vector<std::string> deviceIDs() const;

  // A device waiting with this pairing code or user code.
  void waitWithPairingCode(const std::string& code, Waiting waiting);
  void waitWithUserCode(const std::string& code, Waiting waiting);

  void setInvitationLimit(int limit);
  void setDeviceLimit(int limit);

 private:
  friend void addCrossDeviceRoutes(StandInControlPlane& plane, StandInDevices& devices);
  friend void addDeviceRoutes(StandInControlPlane& plane, StandInDevices& devices);

  enum class State { waiting, approved, denied };
  struct Request {
    Waiting waiting;
    State state = State::waiting;
  };

  static std::string userCodeKey(const std::string& code);
  // The request the body names, or the refusal written.
  Request* findRequest(StandInControlPlane::Exchange& x);
  int liveDevices() const;

  mutable std::mutex mutex_;
  std::map<std::string, Device> devices_;
  std::vector<std::string> order_;
  std::map<std::string, Request> byPairingCode_;
  std::map<std::string, Request> byUserCode_;
  int invitationLimit_ = 5;
  int invitations_ = 0;
  int deviceLimit_ = 10;
  int paired_ = 0;
};

void addCrossDeviceRoutes(StandInControlPlane& plane, StandInDevices& devices);
void addDeviceRoutes(StandInControlPlane& plane, StandInDevices& devices);

}  // namespace vesk::testing
