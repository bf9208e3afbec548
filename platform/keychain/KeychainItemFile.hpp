#pragma once

// One item of the file keychain as it lies on disk: a JSON object holding
// the item's address, what was recorded with it, its persistent-reference id
// and its secret (standard base64):
//
//   {"version":1,"class":"generic-password","service":"…","account":"…",
//    "accessGroup":"…","accessible":"after-first-unlock-this-device-only",
//    "id":"<32 hex digits>","data":"<base64>"}
//
// A key item has "class":"key" and "tag" (hex digits) in place of service
// and account; its data is the private key in PKCS#8 DER. "accessGroup" and
// "accessible" are left out when absent. Files are written by this process
// or another of the user's, and read back strictly: anything else is
// refused, never half read.

#include <cstddef>
#include <optional>
#include <string_view>

#include "platform/keychain/Keychain.hpp"
#include "platform/net/SecureBytes.hpp"

namespace vesk::platform {

struct KeychainItemRecord {
  KeychainQuery query;  // the address, with what an add records
  Bytes id;             // of the persistent reference
  SecureBytes secret;   // the password's data or the key's PKCS#8 DER
};

struct KeychainItemFile {
  KeychainItemFile() = delete;

  // No item file is larger: the largest data with the longest addresses,
  // every character escaped.
  static constexpr std::size_t maxSize = std::size_t{2} << 20;

  // The file's bytes (they hold the secret, so they come wiped on release).
  static SecureBytes encode(const KeychainItemRecord& record);

  // The record in `text`; nothing when it is not exactly such a file: not
  // JSON, an unknown version or class, a member missing or of the wrong
  // type, an address `KeychainQuery::isWellFormed` refuses, an id that is
  // not 32 lower-case hex digits, data that is not strict base64 or larger
  // than the keychain takes, or a text larger than maxSize.
  static std::optional<KeychainItemRecord> decode(std::string_view text);
};

}  // namespace vesk::platform
