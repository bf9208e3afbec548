#pragma once

// The control plane's error body, {"error": word}, and the words the kit
// recognises in it. The control plane may send other words; they are simply
// not recognised.

#include <optional>
#include <string>
#include <string_view>

#include "platform/core/JSON.hpp"

namespace vesk {

struct APIErrorEnvelope {
  std::string error;

  explicit APIErrorEnvelope(std::string error) : error(std::move(error)) {}

  friend bool operator==(const APIErrorEnvelope&, const APIErrorEnvelope&) = default;
};

namespace APIErrorCode {

inline constexpr std::string_view subscriptionRequired = "subscription_required";
inline constexpr std::string_view authRequired = "auth_required";
inline constexpr std::string_view invalidToken = "invalid_token";
inline constexpr std::string_view userRevoked = "user_revoked";
inline constexpr std::string_view serverError = "server_error";
inline constexpr std::string_view accessDenied = "access_denied";
inline constexpr std::string_view expired = "expired";
inline constexpr std::string_view notFound = "not_found";
inline constexpr std::string_view requestTimeout = "request_timeout";
inline constexpr std::string_view invalidNonce = "invalid_nonce";
inline constexpr std::string_view wgKeyNotRegistered = "wg_key_not_registered";
inline constexpr std::string_view realityKeyNotRegistered = "reality_key_not_registered";
inline constexpr std::string_view nodeFull = "node_full";
inline constexpr std::string_view nodeUnhealthy = "node_unhealthy";
inline constexpr std::string_view nodeNotReady = "node_not_ready";
inline constexpr std::string_view nodeIncomplete = "node_incomplete";
inline constexpr std::string_view nodeNotFound = "node_not_found";
inline constexpr std::string_view dpopSkewExceeded = "dpop_skew_exceeded";

// The HTTP status that goes with "subscription_required"; published for the
// app.
inline constexpr int httpSubscriptionRequired = 402;

// True when the refusal names a node that cannot take the connection: 404
// with "node_not_found", or 503 with "node_full", "node_unhealthy",
// "node_not_ready" or "node_incomplete". Words compare exactly; an absent
// word is never one.
bool isNodeUnavailable(int status, const std::optional<std::string>& code);

}  // namespace APIErrorCode

}  // namespace vesk

namespace vesk::platform::json {

// "error" is required and must be a string; other members are ignored.
template <>
struct Coding<APIErrorEnvelope> {
  static APIErrorEnvelope decode(const Decoder& d);
  static Value encode(const APIErrorEnvelope& envelope, const Encoder& e);
};

}  // namespace vesk::platform::json
