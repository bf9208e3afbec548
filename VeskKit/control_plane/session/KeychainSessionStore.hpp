#pragma once

// The session kept as one generic-password item of the keychain, its data
// the session's JSON form. The item is addressed by service and account (and
// the access group, only when one is given: absent and "" differ), readable
// after the first unlock on this device only, and never leaves the device.
// The store keeps no state of its own: each call is one or two keychain
// calls, safe from any thread, and blocking.

#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "VeskKit/control_plane/session/SessionStoring.hpp"
#include "platform/keychain/Keychain.hpp"

namespace vesk {

class KeychainSessionStore final : public SessionStoring {
 public:
  // The service and account of the session item.
  static constexpr std::string_view defaultService = "app.vesk.session.v1";
  static constexpr std::string_view defaultAccount = "control-plane";

  class StoreError : public std::exception {
   public:
    enum class Kind { writeFailed, readFailed, deleteFailed, malformed };

    static StoreError writeFailed(std::int32_t status) { return StoreError(Kind::writeFailed, status); }
    static StoreError readFailed(std::int32_t status) { return StoreError(Kind::readFailed, status); }
    static StoreError deleteFailed(std::int32_t status) { return StoreError(Kind::deleteFailed, status); }
    // The item holds something that is not a session.
    static StoreError malformed() { return StoreError(Kind::malformed, 0); }

    Kind kind() const { return kind_; }
    // The keychain's status; 0 for malformed.
    std::int32_t status() const { return status_; }

    // "readFailed(-36)", "malformed".
    const char* what() const noexcept override { return description_.c_str(); }

    friend bool operator==(const StoreError& a, const StoreError& b) {
      return a.kind_ == b.kind_ && a.status_ == b.status_;
    }

   private:
    StoreError(Kind kind, std::int32_t status);

    Kind kind_;
    std::int32_t status_;
    std::string description_;
  };

  // The store of the item at `service` and `account` (and `accessGroup`)
  // in `keychain`, by default the installation's keychain.
  KeychainSessionStore(std::string service, std::string account, std::optional<std::string> accessGroup,
                       std::shared_ptr<platform::Keychain> keychain = platform::Keychain::standard());

  const std::string& service() const { return service_; }
  const std::string& account() const { return account_; }
  const std::optional<std::string>& accessGroup() const { return accessGroup_; }

  // Nothing when no item is stored. Throws readFailed for any other failing
  // read, malformed when the item's data is not a session's JSON form.
  std::optional<SessionSecrets> load() override;
  // Replaces the item's data, or adds the item when there is none. Throws
  // writeFailed with the failing status; an encoding error passes through.
  void save(const SessionSecrets& session) override;
  // Deletes the item; none stored is no failure. Throws deleteFailed.
  void clear() override;

 private:
  platform::KeychainQuery itemQuery() const;

  std::string service_;
  std::string account_;
  std::optional<std::string> accessGroup_;
  std::shared_ptr<platform::Keychain> keychain_;
};

}  // namespace vesk
