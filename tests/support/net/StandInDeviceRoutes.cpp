#include "tests/support/net/StandInDeviceRoutes.hpp"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <ctime>

#include "tests/support/net/RequestTargetSegments.hpp"

namespace vesk::testing {

namespace {

using Exchange = StandInControlPlane::Exchange;
using JSON = StandInControlPlane::JSON;

}  // namespace

void StandInDevices::addDevice(const std::string& id, const std::string& label) {
  std::lock_guard lock(mutex_);
  if (devices_.emplace(id, Device{label, false}).second) order_.push_back(id);
}

std::optional<StandInDevices::Device> StandInDevices::device(const std::string& id) const {
  std::lock_guard lock(mutex_);
  const auto found = devices_.find(id);
  if (found == devices_.end()) return std::nullopt;
  return found->second;
}

std::vector<std::string> StandInDevices::deviceIDs() const {
  std::lock_guard lock(mutex_);
  return order_;
}

void StandInDevices::waitWithPairingCode(const std::string& code, Waiting waiting) {
  std::lock_guard lock(mutex_);
  byPairingCode_[code] = Request{std::move(waiting), State::waiting};
}

void StandInDevices::waitWithUserCode(const std::string& code, Waiting waiting) {
  std::lock_guard lock(mutex_);
  byUserCode_[userCodeKey(code)] = Request{std::move(waiting), State::waiting};
}

void StandInDevices::setInvitationLimit(int limit) {
  std::lock_guard lock(mutex_);
  invitationLimit_ = limit;
}

void StandInDevices::setDeviceLimit(int limit) {
  std::lock_guard lock(mutex_);
  deviceLimit_ = limit;
}

std::string StandInDevices::userCodeKey(const std::string& code) {
  std::string key;
  for (const char c : code) {
    if (c != '-') key.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
  }
  return key;
}

int StandInDevices::liveDevices() const {
  return static_cast<int>(
      std::count_if(devices_.begin(), devices_.end(), [](const auto& entry) { return !entry.second.revoked; }));
}

// Called with the lock held.
StandInDevices::Request* StandInDevices::findRequest(Exchange& x) {
  const std::optional<JSON> body = x.jsonBody();
  const bool hasPairing = body && body->is_object() && body->contains("pairing_code");
  const bool hasUser = body && body->is_object() && body->contains("user_code");
  if (hasPairing == hasUser) {
    x.answerError(400, "invalid_code");
    return nullptr;
  }
  const JSON& code = (*body)[hasPairing ? "pairing_code" : "user_code"];
  if (!code.is_string()) {
    x.answerError(400, "invalid_code");
    return nullptr;
  }
  auto& table = hasPairing ? byPairingCode_ : byUserCode_;
  const auto found = table.find(hasPairing ? code.get<std::string>() : userCodeKey(code.get<std::string>()));
  if (found == table.end() || found->second.state == State::denied) {
    x.answerError(404, "not_found");
    return nullptr;
  }
  if (x.plane.now() >= found->second.waiting.expiresAt) {
    x.answerError(410, "expired");
    return nullptr;
  }
  if (found->second.state == State::approved) {
    x.answerError(409, "already_paired");
    return nullptr;
  }
  return &found->second;
}

void addCrossDeviceRoutes(StandInControlPlane& plane, StandInDevices& devices) {
  plane.route("POST", "/v1/me/cross-device/start", [&devices](Exchange& x) {
    if (!x.requireSignedSession()) return;
    std::lock_guard lock(devices.mutex_);
    if (devices.invitations_ >= devices.invitationLimit_) return x.answerError(409, "invite_limit_reached");
    const std::string token = "invite-" + std::to_string(++devices.invitations_);
    x.answerJSON(200, {{"invite_token", token},
                       {"expires_at", StandInControlPlane::rfc3339(x.plane.now() + 600)},
                       {"qr_payload", "vesk://invite?t=" + token}});
  });
  plane.route("POST", "/v1/me/cross-device/pending", [&devices](Exchange& x) {
    if (!x.requireSignedSession()) return;
    std::lock_guard lock(devices.mutex_);
    const StandInDevices::Request* request = devices.findRequest(x);
    if (!request) return;
    const StandInDevices::Waiting& waiting = request->waiting;
    JSON answer{{"platform", waiting.platform},
                {"device_label", waiting.deviceLabel},
                {"device_class", waiting.deviceClass}};
    if (waiting.userCode) answer["user_code"] = *waiting.userCode;
    answer["requested_at"] = StandInControlPlane::rfc3339(waiting.requestedAt);
    x.answerJSON(200, answer);
  });
  plane.route("POST", "/v1/me/cross-device/approve", [&devices](Exchange& x) {
    if (!x.requireSignedSession()) return;
    std::lock_guard lock(devices.mutex_);
    StandInDevices::Request* request = devices.findRequest(x);
    if (!request) return;
    if (devices.liveDevices() >= devices.deviceLimit_) return x.answerError(409, "device_limit_reached");
    request->state = StandInDevices::State::approved;
    const std::string id = "paired-" + std::to_string(++devices.paired_);
    devices.devices_[id] = StandInDevices::Device{request->waiting.deviceLabel, false};
    devices.order_.push_back(id);
    x.answerJSON(200, {{"device_id", id},
                       {"platform", request->waiting.platform},
                       {"paired_at", StandInControlPlane::rfc3339(x.plane.now())}});
  });
  plane.route("POST", "/v1/me/cross-device/deny", [&devices](Exchange& x) {
    if (!x.requireSignedSession()) return;
    std::lock_guard lock(devices.mutex_);
    StandInDevices::Request* request = devices.findRequest(x);
    if (!request) return;
    request->state = StandInDevices::State::denied;
    x.response.status = 204;
  });
}

void addDeviceRoutes(StandInControlPlane& plane, StandInDevices& devices) {
  // Every path under the collection: the id is read from the target.
  const auto byID = [&devices](Exchange& x) {
    if (!x.requireSignedSession()) return;
    const std::optional<std::vector<std::string>> parts = targetSegments(x.request.target);
    const bool post = x.request.method == "POST";
    const std::size_t expected = post ? 5 : 4;
    if (!parts || parts->size() != expected || (post && (*parts)[4] != "revoke")) {
      return x.answerError(404, "not_found");
    }
    const std::string& id = (*parts)[3];
    std::lock_guard lock(devices.mutex_);
    const auto found = devices.devices_.find(id);
    if (found == devices.devices_.end()) return x.answerError(404, "not_found");
    if (post) {
      const bool wasLive = !found->second.revoked;
      found->second.revoked = true;
      x.answerJSON(200, {{"status", wasLive ? "revoked" : "already_revoked"}, {"count", wasLive ? 1 : 0}});
      return;
    }
    const std::optional<JSON> body = x.jsonBody();
    if (!body || !body->is_object() || !body->contains("label") || !(*body)["label"].is_string()) {
      return x.answerError(400, "invalid_label");
    }
    found->second.label = (*body)["label"].get<std::string>();
    x.response.status = 204;
  };
  plane.route("POST", "/v1/me/devices/.+", byID);
  plane.route("PATCH", "/v1/me/devices/.+", byID);
  plane.route("POST", "/v1/me/devices/revoke-all-others", [&devices](Exchange& x) {
    if (!x.requireSignedSession()) return;
    std::lock_guard lock(devices.mutex_);
    int count = 0;
    for (auto& [id, device] : devices.devices_) {
      if (id == x.access->deviceID || device.revoked) continue;
      device.revoked = true;
      ++count;
    }
    x.answerJSON(200, {{"status", "revoked"}, {"count", count}});
  });
}

}  // namespace vesk::testing
