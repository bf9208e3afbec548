#pragma once

// The sign-in routes of the stand-in control plane, as a device meets them:
// - e-mail start hands out a request id; the code for every request is
//   `code`; an address without "@" is refused 400 "invalid_email";
// - e-mail verify takes that code (401 "invalid_code" otherwise, 404 for an
//   unknown request) and gives a verification token; social and Telegram
//   give one for any identity token or widget hash except "refused" (401);
// - start-pairing checks the device key's proof of possession (401
//   "device_public_key_proof_required" when it is missing or wrong) and
//   opens a pairing with its own long-poll nonce and code; without a
//   verification token that is a device link, waiting for approve();
// - pair-with-token approves the pairing for a verification token it gave;
// - device-start opens a device grant: a pairing with an empty client nonce,
//   a pairing code and an eight-letter user code, waiting for approve().
//   Given the "nonce" of a grant still waiting, it rotates the grant's codes
//   under the same nonce (the old user code approves nothing any more); 410
//   "expired" for a nonce it does not know, that is not a grant's or whose
//   pairing was already answered, 403 "device_mismatch" for another device
//   key than the grant's;
// - wait-for-pairing answers 404 for an unknown nonce, 408 while the
//   pairing waits, and once approved 200 with an envelope signed by the test
//   pairing key, registering the device and its access token with the
//   stand-in and handing out a server nonce; a pairing answered once is
//   gone (410);
// - refresh takes a signed request (device key only) with a refresh token
//   it issued and rotates both tokens; the refresh token sent is used up.
//   It refuses with 401 and a dead-session word: "invalid_refresh_token" for
//   a token it never issued, "device_revoked" once the device is revoked,
//   "token_revoked" for a revoked token, "token_reused" for one already
//   used, "token_expired" past its expiry. A refused signature or nonce is
//   the stand-in's own refusal (a bad nonce with a fresh one to retry with).
// Everything can still be overridden per call with the stand-in's script().
// The state is guarded; routes run on the server's threads.

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "tests/support/Ed25519TestSigner.hpp"
#include "tests/support/net/StandInControlPlane.hpp"

namespace vesk::testing {

class StandInSignIn {
 public:
  static constexpr const char* code = "424242";
  static constexpr const char* refusedToken = "refused";
  static constexpr const char* userID = "user-1";

  // Adds the routes to `plane`, which must outlive this object's use.
  explicit StandInSignIn(StandInControlPlane& plane);

  // The public half of the key pairing answers are signed with, as 64
  // lower-case hexadecimal digits.
  std::string pairingKeyHex() const;

  // Lifetimes of the tokens a pairing or refresh gives, in seconds of the
  // stand-in's clock. The refresh expiry may be set below the access expiry.
  void setLifetimes(std::int64_t accessSeconds, std::int64_t refreshSeconds);

  // The "Date" of the approved wait-for-pairing answer in place of the
  // stand-in's clock (an implausible one leaves the answer's expiry to be
  // judged by the device's clock); nothing restores the clock's.
  void setPairingAnswerDate(std::optional<std::string> date);

  // What a pairing recorded, by its long-poll nonce.
  struct Pairing {
    std::string pairingCode;
    std::string clientNonce;
    std::string devicePublicKey;
    std::optional<std::string> installID;
    std::optional<std::string> deviceLabel;
    // A device grant's: what device-start carried, its current user code
    // and how often its codes were rotated.
    bool grant = false;
    std::optional<std::string> platform;
    std::optional<std::string> deviceClass;
    std::optional<std::string> userCode;
    int rotations = 0;
    bool approved = false;
    bool answered = false;
    std::string deviceID;
  };
  std::optional<Pairing> pairing(const std::string& nonce) const;

  // What became of a refresh token it issued.
  enum class RefreshState { live, used, revoked };
  struct RefreshToken {
    std::string deviceID;
    // Unix seconds on the stand-in's clock.
    std::int64_t expiresAt = 0;
    RefreshState state = RefreshState::live;
  };
  std::optional<RefreshToken> refreshToken(const std::string& token) const;
  // Revokes the token; false when it was unknown or already revoked.
  bool revokeRefreshToken(const std::string& token);
  // A session for a device that signed in earlier: registers the device and
  // an access token, and issues a refresh token, with the lifetimes set.
  struct IssuedSession {
    std::string jwt;
    std::string refreshToken;
    std::int64_t expiresAt = 0;
    std::int64_t refreshExpiresAt = 0;
  };
  IssuedSession issueSession(const std::string& deviceID, const platform::Bytes& publicKey);
  // Every later refresh of the device's tokens is refused "device_revoked".
  void revokeDevice(const std::string& deviceID);

  // Approves, as a signed-in device would, the waiting pairing that shows
  // `code`: its pairing code (exactly) or a grant's current user code
  // (upper-cased, "-" ignored). False when no waiting pairing shows it.
  bool approve(const std::string& code);

  // The timings every device-start answer carries, in seconds.
  static constexpr std::int64_t grantExpiresIn = 600;
  static constexpr std::int64_t grantRotateIn = 120;
  static constexpr std::int64_t grantInterval = 5;

 private:
  void addRoutes();
  void addDeviceStartRoute();
  // A fresh pairing code and user code, under the lock.
  std::string nextPairingCode();
  std::string nextUserCode();

  StandInControlPlane& plane_;
  Ed25519TestSigner pairingKey_;
  mutable std::mutex mutex_;
  std::int64_t accessSeconds_ = 3600;
  std::int64_t refreshSeconds_ = 30 * 24 * 3600;
  std::optional<std::string> pairingAnswerDate_;
  std::uint64_t counter_ = 0;
  std::map<std::string, std::string> emailRequests_;  // request id to address
  std::map<std::string, bool> verificationTokens_;    // token to used
  std::map<std::string, Pairing> pairings_;
  std::map<std::string, RefreshToken> refreshTokens_;
  std::map<std::string, bool> revokedDevices_;
};

}  // namespace vesk::testing
