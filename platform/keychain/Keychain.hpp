#pragma once

// The keychain: small secrets kept for the user across launches and shared
// by the user's processes (the app and its tunnel provider). Two classes of
// item live in it:
// - generic passwords, addressed by service and account, holding bytes;
// - keys, addressed by application tag, holding a P-256 private key that
//   the keychain makes and uses itself: the private key never leaves the
//   layer, a caller gets a KeychainKey that signs and gives its public key.
//
// Every item also has an access group, part of its address: an item added
// without one lives in the default group, which is neither "" nor any other
// named group, and a query finds only the items of exactly the group it
// names (or of the default group when it names none).
//
// Calls answer with a status as the platform's keychain does: `success` or
// one of the failures below. Implementations are safe for concurrent use
// from several threads and several processes without outside locking; an
// add of an item that exists fails with `duplicateItem` even when two
// processes add it at the same moment. Calls block (on disk or on the
// session bus) and belong off the main queue. Nothing here logs, and no
// description of a query or result shows a secret.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/net/Bytes.hpp"
#include "platform/net/P256.hpp"
#include "platform/net/SecureBytes.hpp"

namespace vesk::platform {

using KeychainStatus = std::int32_t;

enum class KeychainItemClass { genericPassword, key };

// When an item may be read. Recorded with the item and otherwise ignored:
// nothing on this host locks items away by device state.
enum class KeychainAccessibility { afterFirstUnlockThisDeviceOnly };

// The address of an item, and what an add records with it.
struct KeychainQuery {
  KeychainItemClass itemClass = KeychainItemClass::genericPassword;
  // Generic passwords only (ignored for keys).
  std::string service;
  std::string account;
  // Keys only (ignored for generic passwords).
  Bytes applicationTag;
  // Absent: the default group. "" is a group of its own.
  std::optional<std::string> accessGroup;
  // Recorded by an add; never matched.
  std::optional<KeychainAccessibility> accessible;

  static KeychainQuery genericPassword(std::string service, std::string account,
                                       std::optional<std::string> accessGroup = std::nullopt);
  static KeychainQuery key(Bytes applicationTag, std::optional<std::string> accessGroup = std::nullopt);

  // Service, account and access group must be UTF-8 without NUL (they are
  // addresses, never secrets), and each of them and the tag at most
  // maxAddressSize bytes; any other address makes every call fail with
  // `badParameter`.
  bool isWellFormed() const;
  static constexpr std::size_t maxAddressSize = 4096;

  // The address alone (class, service and account or tag, access group),
  // encoded so that two different addresses never give the same bytes.
  std::string identity() const;
};

// What a copy asks for.
enum class KeychainReturn { nothing, data, persistentReference };

// A status with the value asked for. A success may come without a value
// when the keychain answered with something that is not bytes (only a test
// keychain does that); callers treat it as the platform's "not data".
struct KeychainResult {
  KeychainStatus status = 0;
  std::optional<SecureBytes> value;
};

// A key item in use: signs with the private key and gives the public key,
// and never gives the private key out. Copies share the key.
class KeychainKey {
 public:
  // The key of a stored PKCS#8 encoding, as keychains keep it; nothing when
  // the bytes are not a P-256 private key.
  static std::optional<KeychainKey> fromStoredKey(ByteView pkcs8DER);
  explicit KeychainKey(P256SigningKey key) : key_(std::move(key)) {}

  P256PublicKey publicKey() const;
  // ECDSA over SHA-256 of `message`, DER-encoded. Throws CryptoError.
  Bytes signature(ByteView message) const;

 private:
  P256SigningKey key_;
};

struct KeychainKeyResult {
  KeychainStatus status = 0;
  std::optional<KeychainKey> key;
};

class Keychain {
 public:
  static constexpr KeychainStatus success = 0;
  // The stored item could not be read or written: a file or the Secret
  // Service failed, timed out, or is locked or missing.
  static constexpr KeychainStatus ioFailure = -36;
  // A query or data the keychain does not take (see each call).
  static constexpr KeychainStatus badParameter = -50;
  static constexpr KeychainStatus duplicateItem = -25299;
  static constexpr KeychainStatus itemNotFound = -25300;
  // Bytes that are not a persistent reference of this keychain.
  static constexpr KeychainStatus invalidReference = -25304;

  // The most bytes a generic password may hold; more is `badParameter`.
  static constexpr std::size_t maxDataSize = std::size_t{1} << 20;

  // A short text naming the status, with its number: "item not found
  // (-25300)".
  static std::string describe(KeychainStatus status);

  Keychain() = default;
  Keychain(const Keychain&) = delete;
  Keychain& operator=(const Keychain&) = delete;
  virtual ~Keychain() = default;

  // Adds a generic password holding `data`: `duplicateItem` when one is
  // stored at that address. `returning` may ask for the new item's
  // persistent reference (`data` is `badParameter`). A key query is
  // `badParameter`: keys are made by generateKey.
  virtual KeychainResult add(const KeychainQuery& item, ByteView data, KeychainReturn returning) = 0;

  // The data or the persistent reference of the generic password at the
  // query's address; `itemNotFound` when there is none. A key query, or
  // asking for nothing, is `badParameter`.
  virtual KeychainResult copyMatching(const KeychainQuery& query, KeychainReturn returning) = 0;

  // Replaces the data of the generic password at the query's address; the
  // item keeps its persistent reference. `itemNotFound` when there is none;
  // a key query is `badParameter`.
  virtual KeychainStatus update(const KeychainQuery& query, ByteView data) = 0;

  // Deletes the item at the query's address, of either class;
  // `itemNotFound` when there is none.
  virtual KeychainStatus remove(const KeychainQuery& query) = 0;

  // The data of the generic password whose persistent reference this is,
  // found by the reference alone; `itemNotFound` when that item is gone,
  // `invalidReference` for bytes that are no reference at all.
  virtual KeychainResult copyByReference(ByteView reference) = 0;

  // Makes a new P-256 key and stores it at the key query's address:
  // `duplicateItem` when a key is stored there already (the stored one is
  // kept). A generic-password query is `badParameter`.
  virtual KeychainKeyResult generateKey(const KeychainQuery& key) = 0;

  // The key at the key query's address; `itemNotFound` when there is none.
  virtual KeychainKeyResult copyKey(const KeychainQuery& key) = 0;

  // The keychain of this installation: the backend chosen once for the
  // user and recorded (see KeychainBackend.hpp), opened on first use.
  static const std::shared_ptr<Keychain>& standard();

 protected:
  // The checks every implementation makes before touching an item, in the
  // same order, so that all of them answer a bad call alike: `success` when
  // the call may go on.
  static KeychainStatus checkAdd(const KeychainQuery& item, ByteView data, KeychainReturn returning);
  static KeychainStatus checkCopy(const KeychainQuery& query, KeychainReturn returning);
  static KeychainStatus checkUpdate(const KeychainQuery& query, ByteView data);
  static KeychainStatus checkRemove(const KeychainQuery& query);
  static KeychainStatus checkKey(const KeychainQuery& key);
};

// Persistent references: "vkr1" followed by the item's id, 16 random bytes
// kept with the item when it is added. The id says nothing of the item, and
// a new item never gets the id of an old one.
struct KeychainReference {
  KeychainReference() = delete;

  static constexpr std::size_t idSize = 16;

  static Bytes make(ByteView id);
  // The id of a well-formed reference; nothing for any other bytes.
  static std::optional<Bytes> id(ByteView reference);
  // A fresh id; nothing when the system's secure generator fails.
  static std::optional<Bytes> newID();
};

}  // namespace vesk::platform
