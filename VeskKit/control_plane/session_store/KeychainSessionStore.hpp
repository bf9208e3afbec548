#pragma once

// The session kept as one generic-password item of the keychain, its data
// the session's JSON form. The item is addressed by service and account (and
// the access group, only when one is given: absent and "" differ), readable
// after the first unlock on this device only, and never leaves the device.
// The store keeps no state of its own: each call is one or two keychain
// calls, safe from any thread, and blocking.

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "VeskKit/control_plane/session_store/SessionStoreError.hpp"
#include "VeskKit/control_plane/session_store/SessionStoring.hpp"
#include "platform/keychain/Keychain.hpp"

namespace vesk {

class KeychainSessionStore final : public SessionStoring {
 public:
  // The service and account of the session item.
  static constexpr std::string_view defaultService = "app.vesk.session.v1";
  static constexpr std::string_view defaultAccount = "control-plane";

  // Its failures. The type lives beside SessionStoring, whose storedSession()
  // keeps a failed read's status.
  using StoreError = SessionStoreError;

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
