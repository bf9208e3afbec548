#include "tests/support/net/StandInSignIn.hpp"

#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/param_build.h>

#include <cctype>
#include <ctime>
#include <memory>
#include <vector>

#include "platform/net/Hex.hpp"

namespace vesk::testing {

namespace {

using JSON = StandInControlPlane::JSON;
using Exchange = StandInControlPlane::Exchange;

std::string hex(const platform::Bytes& bytes) {
  static constexpr char digits[] = "0123456789abcdef";
  std::string out;
  for (const std::uint8_t b : bytes) {
    out.push_back(digits[b >> 4]);
    out.push_back(digits[b & 0x0f]);
  }
  return out;
}

std::string base64URL(const platform::Bytes& bytes) {
  static constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
  std::string out;
  std::uint32_t buffer = 0;
  int bits = 0;
  for (const std::uint8_t b : bytes) {
    buffer = (buffer << 8) | b;
    bits += 8;
    while (bits >= 6) {
      bits -= 6;
      out.push_back(alphabet[(buffer >> bits) & 0x3f]);
    }
  }
  if (bits > 0) out.push_back(alphabet[(buffer << (6 - bits)) & 0x3f]);
  return out;
}

// Each field as its byte count (32 bits, big-endian) and its bytes: what the
// pairing key signs.
platform::Bytes framed(const std::vector<std::string>& fields) {
  platform::Bytes out;
  for (const std::string& field : fields) {
    const auto size = static_cast<std::uint32_t>(field.size());
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(size >> shift));
    out.insert(out.end(), field.begin(), field.end());
  }
  return out;
}

// ECDSA P-256 over SHA-256, the key as a SEC1 point, the signature DER.
bool p256Verifies(const platform::Bytes& point, const std::string& message, const platform::Bytes& signature) {
  std::unique_ptr<OSSL_PARAM_BLD, decltype(&OSSL_PARAM_BLD_free)> builder(OSSL_PARAM_BLD_new(), OSSL_PARAM_BLD_free);
  if (!builder ||
      OSSL_PARAM_BLD_push_utf8_string(builder.get(), OSSL_PKEY_PARAM_GROUP_NAME, "prime256v1", 0) != 1 ||
      OSSL_PARAM_BLD_push_octet_string(builder.get(), OSSL_PKEY_PARAM_PUB_KEY, point.data(), point.size()) != 1) {
    return false;
  }
  std::unique_ptr<OSSL_PARAM, decltype(&OSSL_PARAM_free)> params(OSSL_PARAM_BLD_to_param(builder.get()),
                                                                 OSSL_PARAM_free);
  std::unique_ptr<EVP_PKEY_CTX, decltype(&EVP_PKEY_CTX_free)> keyContext(
      EVP_PKEY_CTX_new_from_name(nullptr, "EC", nullptr), EVP_PKEY_CTX_free);
  EVP_PKEY* raw = nullptr;
  if (!params || !keyContext || EVP_PKEY_fromdata_init(keyContext.get()) != 1 ||
      EVP_PKEY_fromdata(keyContext.get(), &raw, EVP_PKEY_PUBLIC_KEY, params.get()) != 1) {
    return false;
  }
  const std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(raw, EVP_PKEY_free);
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), EVP_MD_CTX_free);
  if (!context || EVP_DigestVerifyInit(context.get(), nullptr, EVP_sha256(), nullptr, key.get()) != 1) return false;
  return EVP_DigestVerify(context.get(), signature.data(), signature.size(),
                          reinterpret_cast<const unsigned char*>(message.data()), message.size()) == 1;
}

std::optional<std::string> text(const JSON& body, const char* key) {
  const auto found = body.find(key);
  if (found == body.end() || !found->is_string()) return std::nullopt;
  return found->get<std::string>();
}

}  // namespace

StandInSignIn::StandInSignIn(StandInControlPlane& plane) : plane_(plane), pairingKey_(Ed25519TestSigner::generate()) {
  addRoutes();
}

std::string StandInSignIn::pairingKeyHex() const { return hex(pairingKey_.publicKey()); }

void StandInSignIn::setLifetimes(std::int64_t accessSeconds, std::int64_t refreshSeconds) {
  std::lock_guard lock(mutex_);
  accessSeconds_ = accessSeconds;
  refreshSeconds_ = refreshSeconds;
}

void StandInSignIn::setPairingAnswerDate(std::optional<std::string> date) {
  std::lock_guard lock(mutex_);
  pairingAnswerDate_ = std::move(date);
}

std::optional<StandInSignIn::Pairing> StandInSignIn::pairing(const std::string& nonce) const {
  std::lock_guard lock(mutex_);
  const auto found = pairings_.find(nonce);
  if (found == pairings_.end()) return std::nullopt;
  return found->second;
}

std::string StandInSignIn::nextPairingCode() { return "PAIR" + std::to_string(++counter_); }

std::string StandInSignIn::nextUserCode() {
  // Spread over the alphabet so that consecutive codes differ throughout.
  static constexpr char alphabet[] = "BCDFGHJKLMNPQRSTVWXZ";
  std::uint64_t n = (++counter_ * 2654435761u) % 25600000000u;  // 20^8
  std::string code;
  for (int i = 0; i < 8; ++i, n /= 20) code.push_back(alphabet[n % 20]);
  return code;
}

bool StandInSignIn::approve(const std::string& code) {
  std::string typed;
  for (const char c : code) {
    if (c != '-') typed.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
  }
  std::lock_guard lock(mutex_);
  for (auto& [nonce, pairing] : pairings_) {
    if (pairing.approved || pairing.answered) continue;
    if (pairing.pairingCode != code && pairing.userCode != typed) continue;
    pairing.approved = true;
    pairing.deviceID = "device-" + std::to_string(++counter_);
    return true;
  }
  return false;
}

void StandInSignIn::addDeviceStartRoute() {
  plane_.route("POST", "/v1/auth/device-start", [this](Exchange& x) {
    const auto body = x.jsonBody();
    if (!body) return x.answerError(400, "bad_request");
    const auto publicKey = text(*body, "device_pubkey");
    const auto platform = text(*body, "platform");
    const auto deviceClass = text(*body, "device_class");
    if (!publicKey || !platform::bytesFromHex(*publicKey) || !platform || !deviceClass || !text(*body, "app_version")) {
      return x.answerError(400, "bad_request");
    }
    std::lock_guard lock(mutex_);
    std::string nonce;
    Pairing* pairing = nullptr;
    if (const auto rotated = text(*body, "nonce")) {
      const auto found = pairings_.find(*rotated);
      if (found == pairings_.end() || !found->second.grant || found->second.approved || found->second.answered) {
        return x.answerError(410, "expired");
      }
      if (found->second.devicePublicKey != *publicKey) return x.answerError(403, "device_mismatch");
      nonce = *rotated;
      pairing = &found->second;
      ++pairing->rotations;
    } else {
      nonce = "grant-nonce-" + std::to_string(++counter_);
      pairing = &pairings_[nonce];
      pairing->grant = true;
      pairing->devicePublicKey = *publicKey;
      pairing->platform = platform;
      pairing->deviceClass = deviceClass;
      pairing->deviceLabel = text(*body, "device_label");
    }
    pairing->pairingCode = nextPairingCode();
    pairing->userCode = nextUserCode();
    x.answerJSON(200, {{"nonce", nonce},
                       {"interval", grantInterval},
                       {"pairing_code", pairing->pairingCode},
                       {"user_code", *pairing->userCode},
                       {"verification_uri", "https://tv.vesk.test/tv"},
                       {"verification_uri_complete", "https://tv.vesk.test/tv?code=" + *pairing->userCode},
                       {"expires_in", grantExpiresIn},
                       {"rotate_in", grantRotateIn}});
  });
}

void StandInSignIn::addRoutes() {
  addDeviceStartRoute();

  plane_.route("POST", "/v1/auth/email-start", [this](Exchange& x) {
    const auto body = x.jsonBody();
    const auto email = body ? text(*body, "email") : std::nullopt;
    if (!email) return x.answerError(400, "bad_request");
    if (email->find('@') == std::string::npos) return x.answerError(400, "invalid_email");
    std::lock_guard lock(mutex_);
    const std::string requestID = "request-" + std::to_string(++counter_);
    emailRequests_[requestID] = *email;
    x.answerJSON(200,
                 {{"request_id", requestID}, {"expires_at", StandInControlPlane::rfc3339(plane_.now() + 600)}});
  });

  const auto giveToken = [this](Exchange& x) {
    std::lock_guard lock(mutex_);
    const std::string token = "verification-" + std::to_string(++counter_);
    verificationTokens_[token] = false;
    x.answerJSON(200,
                 {{"verification_token", token}, {"expires_at", StandInControlPlane::rfc3339(plane_.now() + 600)}});
  };

  plane_.route("POST", "/v1/auth/email-verify", [this, giveToken](Exchange& x) {
    const auto body = x.jsonBody();
    const auto requestID = body ? text(*body, "request_id") : std::nullopt;
    const auto submitted = body ? text(*body, "code") : std::nullopt;
    if (!requestID || !submitted) return x.answerError(400, "bad_request");
    {
      std::lock_guard lock(mutex_);
      if (!emailRequests_.count(*requestID)) return x.answerError(404, "not_found");
    }
    if (*submitted != code) return x.answerError(401, "invalid_code");
    giveToken(x);
  });

  plane_.route("POST", "/v1/auth/social", [giveToken](Exchange& x) {
    const auto body = x.jsonBody();
    const auto idToken = body ? text(*body, "id_token") : std::nullopt;
    if (!idToken || !text(*body, "provider") || !text(*body, "nonce")) return x.answerError(400, "bad_request");
    if (*idToken == refusedToken) return x.answerError(401, "invalid_id_token");
    giveToken(x);
  });

  plane_.route("POST", "/v1/auth/telegram/widget", [giveToken](Exchange& x) {
    const auto body = x.jsonBody();
    const auto hash = body ? text(*body, "hash") : std::nullopt;
    if (!hash) return x.answerError(400, "bad_request");
    if (*hash == refusedToken) return x.answerError(401, "invalid_telegram_hash");
    giveToken(x);
  });

  plane_.route("POST", "/v1/auth/start-pairing", [this](Exchange& x) {
    const auto body = x.jsonBody();
    if (!body) return x.answerError(400, "bad_request");
    const auto publicKey = text(*body, "device_public_key");
    const auto algorithm = text(*body, "device_public_key_alg");
    const auto clientNonce = text(*body, "client_nonce");
    if (!publicKey || !clientNonce || algorithm != std::optional<std::string>("ecdsa-p256") ||
        !text(*body, "platform") || !text(*body, "app_version")) {
      return x.answerError(400, "bad_request");
    }
    const auto proof = text(*body, "device_public_key_proof");
    const auto point = platform::bytesFromHex(*publicKey);
    const auto signature = proof ? platform::bytesFromHex(*proof) : std::nullopt;
    const std::string possession = "vesk-pairing-pop-v1\n" + *publicKey + "\n" + *algorithm + "\n" + *clientNonce;
    if (!point || !signature || !p256Verifies(*point, possession, *signature)) {
      return x.answerError(401, "device_public_key_proof_required");
    }
    std::lock_guard lock(mutex_);
    if (const auto token = text(*body, "verification_token"); token && !verificationTokens_.count(*token)) {
      return x.answerError(401, "invalid_verification_token");
    }
    const std::string nonce = "pairing-nonce-" + std::to_string(++counter_);
    Pairing pairing;
    pairing.pairingCode = nextPairingCode();
    pairing.clientNonce = *clientNonce;
    pairing.devicePublicKey = *publicKey;
    pairing.installID = text(*body, "install_id");
    pairings_[nonce] = pairing;
    x.answerJSON(200, {{"nonce", nonce},
                       {"pairing_code", pairing.pairingCode},
                       {"expires_at", StandInControlPlane::rfc3339(plane_.now() + 600)}});
  });

  plane_.route("POST", "/v1/auth/pair-with-token", [this](Exchange& x) {
    const auto body = x.jsonBody();
    const auto token = body ? text(*body, "verification_token") : std::nullopt;
    const auto pairingCode = body ? text(*body, "pairing_code") : std::nullopt;
    if (!token || !pairingCode) return x.answerError(400, "bad_request");
    std::lock_guard lock(mutex_);
    const auto known = verificationTokens_.find(*token);
    if (known == verificationTokens_.end() || known->second) return x.answerError(401, "invalid_verification_token");
    for (auto& [nonce, pairing] : pairings_) {
      if (pairing.pairingCode != *pairingCode) continue;
      if (pairing.approved) return x.answerError(409, "already_paired");
      known->second = true;
      pairing.approved = true;
      pairing.deviceID = "device-" + std::to_string(++counter_);
      pairing.deviceLabel = text(*body, "device_label");
      x.answerJSON(200, {{"user_id", userID},
                         {"device_id", pairing.deviceID},
                         {"nonce", nonce},
                         {"paired_at", StandInControlPlane::rfc3339(plane_.now())}});
      return;
    }
    x.answerError(404, "not_found");
  });

  plane_.route("GET", "/v1/auth/wait-for-pairing", [this](Exchange& x) {
    const std::string nonce = x.request.get_param_value("nonce");
    std::unique_lock lock(mutex_);
    const auto found = pairings_.find(nonce);
    if (found == pairings_.end()) return x.answerError(404, "not_found");
    Pairing& pairing = found->second;
    if (pairing.answered) return x.answerError(410, "expired");
    if (!pairing.approved) return x.answerError(408, "request_timeout");
    pairing.answered = true;
    const std::int64_t now = plane_.now();
    const std::string jwt = "access-" + std::to_string(++counter_);
    const std::string refreshToken = "refresh-" + std::to_string(++counter_);
    const std::string expiresAt = StandInControlPlane::rfc3339(now + accessSeconds_);
    const std::string refreshExpiresAt = StandInControlPlane::rfc3339(now + refreshSeconds_);
    refreshTokens_[refreshToken] = {pairing.deviceID, now + refreshSeconds_, RefreshState::live};
    const Pairing answered = pairing;
    const std::optional<std::string> date = pairingAnswerDate_;
    lock.unlock();

    if (date) x.response.set_header("Date", *date);

    plane_.registerDevice(answered.deviceID, *platform::bytesFromHex(answered.devicePublicKey));
    plane_.registerAccessToken(jwt, {answered.deviceID, now + accessSeconds_});
    const platform::Bytes signature = pairingKey_.sign(
        framed({answered.clientNonce, answered.devicePublicKey, "ecdsa-p256", jwt, refreshToken, expiresAt}));
    x.answerJSON(200, {{"jwt", jwt},
                       {"refresh_token", refreshToken},
                       {"user_id", userID},
                       {"device_id", answered.deviceID},
                       {"expires_at", expiresAt},
                       {"refresh_expires_at", refreshExpiresAt},
                       {"client_nonce", answered.clientNonce},
                       {"device_public_key", answered.devicePublicKey},
                       {"device_public_key_alg", "ecdsa-p256"},
                       {"signature", base64URL(signature)},
                       {"dpop_nonce", plane_.issueNonce()},
                       {"dpop_nonce_expires_in", StandInControlPlane::nonceLifetime}});
  });

  plane_.route("POST", "/v1/auth/refresh", [this](Exchange& x) {
    const auto body = x.jsonBody();
    const auto token = body ? text(*body, "refresh_token") : std::nullopt;
    if (!token) return x.answerError(400, "bad_request");
    std::string deviceID;
    {
      std::lock_guard lock(mutex_);
      const auto found = refreshTokens_.find(*token);
      if (found == refreshTokens_.end()) return x.answerError(401, "invalid_refresh_token");
      deviceID = found->second.deviceID;
    }
    if (!x.verifySignature(deviceID)) return;
    std::unique_lock lock(mutex_);
    RefreshToken& sent = refreshTokens_.at(*token);
    const std::int64_t now = plane_.now();
    if (revokedDevices_.count(deviceID)) return x.answerError(401, "device_revoked");
    if (sent.state == RefreshState::revoked) return x.answerError(401, "token_revoked");
    if (sent.state == RefreshState::used) return x.answerError(401, "token_reused");
    if (sent.expiresAt <= now) return x.answerError(401, "token_expired");
    sent.state = RefreshState::used;
    const std::string jwt = "access-" + std::to_string(++counter_);
    const std::string refreshToken = "refresh-" + std::to_string(++counter_);
    refreshTokens_[refreshToken] = {deviceID, now + refreshSeconds_, RefreshState::live};
    const std::int64_t accessSeconds = accessSeconds_;
    const std::int64_t refreshSeconds = refreshSeconds_;
    lock.unlock();
    plane_.registerAccessToken(jwt, {deviceID, now + accessSeconds});
    x.answerJSON(200, {{"jwt", jwt},
                       {"refresh_token", refreshToken},
                       {"expires_at", StandInControlPlane::rfc3339(now + refreshSeconds)},
                       {"dpop_nonce", plane_.issueNonce()},
                       {"dpop_nonce_expires_in", StandInControlPlane::nonceLifetime}});
  });
}

std::optional<StandInSignIn::RefreshToken> StandInSignIn::refreshToken(const std::string& token) const {
  std::lock_guard lock(mutex_);
  const auto found = refreshTokens_.find(token);
  if (found == refreshTokens_.end()) return std::nullopt;
  return found->second;
}

bool StandInSignIn::revokeRefreshToken(const std::string& token) {
  std::lock_guard lock(mutex_);
  const auto found = refreshTokens_.find(token);
  if (found == refreshTokens_.end() || found->second.state == RefreshState::revoked) return false;
  found->second.state = RefreshState::revoked;
  return true;
}

StandInSignIn::IssuedSession StandInSignIn::issueSession(const std::string& deviceID,
                                                        const platform::Bytes& publicKey) {
  std::unique_lock lock(mutex_);
  const std::int64_t now = plane_.now();
  IssuedSession issued{"access-" + std::to_string(++counter_), "refresh-" + std::to_string(++counter_),
                       now + accessSeconds_, now + refreshSeconds_};
  refreshTokens_[issued.refreshToken] = {deviceID, issued.refreshExpiresAt, RefreshState::live};
  lock.unlock();
  plane_.registerDevice(deviceID, publicKey);
  plane_.registerAccessToken(issued.jwt, {deviceID, issued.expiresAt});
  return issued;
}

void StandInSignIn::revokeDevice(const std::string& deviceID) {
  std::lock_guard lock(mutex_);
  revokedDevices_[deviceID] = true;
}

}  // namespace vesk::testing
