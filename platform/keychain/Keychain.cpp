#include "platform/keychain/Keychain.hpp"

#include <unicode/utf8.h>

#include <algorithm>
#include <array>

#include "platform/net/SecureRandom.hpp"

namespace vesk::platform {

namespace {

constexpr std::array<std::uint8_t, 4> referenceMagic = {'v', 'k', 'r', '1'};

bool isAddressText(std::string_view text) {
  if (text.size() > KeychainQuery::maxAddressSize) return false;
  std::int32_t i = 0;
  const auto length = static_cast<std::int32_t>(text.size());
  while (i < length) {
    UChar32 c = 0;
    U8_NEXT(text.data(), i, length, c);
    if (c <= 0) return false;  // invalid UTF-8, or NUL
  }
  return true;
}

void appendField(std::string& out, std::string_view field) {
  const auto size = static_cast<std::uint32_t>(field.size());
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<char>((size >> shift) & 0xff));
  out.append(field);
}

}  // namespace

KeychainQuery KeychainQuery::genericPassword(std::string service, std::string account,
                                             std::optional<std::string> accessGroup) {
  KeychainQuery query;
  query.itemClass = KeychainItemClass::genericPassword;
  query.service = std::move(service);
  query.account = std::move(account);
  query.accessGroup = std::move(accessGroup);
  return query;
}

KeychainQuery KeychainQuery::key(Bytes applicationTag, std::optional<std::string> accessGroup) {
  KeychainQuery query;
  query.itemClass = KeychainItemClass::key;
  query.applicationTag = std::move(applicationTag);
  query.accessGroup = std::move(accessGroup);
  return query;
}

bool KeychainQuery::isWellFormed() const {
  if (accessGroup && !isAddressText(*accessGroup)) return false;
  if (itemClass == KeychainItemClass::genericPassword) return isAddressText(service) && isAddressText(account);
  return applicationTag.size() <= maxAddressSize;
}

std::string KeychainQuery::identity() const {
  std::string out = "app.vesk.keychain.item.v1";
  if (itemClass == KeychainItemClass::genericPassword) {
    out += 'p';
    appendField(out, service);
    appendField(out, account);
  } else {
    out += 'k';
    appendField(out, string(applicationTag));
  }
  if (accessGroup) {
    out += 'g';
    appendField(out, *accessGroup);
  } else {
    out += 'd';
  }
  return out;
}

std::optional<KeychainKey> KeychainKey::fromStoredKey(ByteView pkcs8DER) {
  auto key = P256SigningKey::fromPKCS8DER(pkcs8DER);
  if (!key) return std::nullopt;
  return KeychainKey(std::move(*key));
}

P256PublicKey KeychainKey::publicKey() const { return key_.publicKey(); }

Bytes KeychainKey::signature(ByteView message) const { return key_.signature(message); }

std::string Keychain::describe(KeychainStatus status) {
  const char* name = nullptr;
  switch (status) {
    case success: name = "success"; break;
    case ioFailure: name = "I/O failure"; break;
    case badParameter: name = "bad parameter"; break;
    case duplicateItem: name = "duplicate item"; break;
    case itemNotFound: name = "item not found"; break;
    case invalidReference: name = "invalid reference"; break;
    default: name = "keychain status"; break;
  }
  return std::string(name) + " (" + std::to_string(status) + ")";
}

KeychainStatus Keychain::checkAdd(const KeychainQuery& item, ByteView data, KeychainReturn returning) {
  if (!item.isWellFormed() || item.itemClass != KeychainItemClass::genericPassword) return badParameter;
  if (returning == KeychainReturn::data || data.size() > maxDataSize) return badParameter;
  return success;
}

KeychainStatus Keychain::checkCopy(const KeychainQuery& query, KeychainReturn returning) {
  if (!query.isWellFormed() || query.itemClass != KeychainItemClass::genericPassword) return badParameter;
  if (returning == KeychainReturn::nothing) return badParameter;
  return success;
}

KeychainStatus Keychain::checkUpdate(const KeychainQuery& query, ByteView data) {
  if (!query.isWellFormed() || query.itemClass != KeychainItemClass::genericPassword) return badParameter;
  if (data.size() > maxDataSize) return badParameter;
  return success;
}

KeychainStatus Keychain::checkRemove(const KeychainQuery& query) {
  return query.isWellFormed() ? success : badParameter;
}

KeychainStatus Keychain::checkKey(const KeychainQuery& key) {
  if (!key.isWellFormed() || key.itemClass != KeychainItemClass::key) return badParameter;
  return success;
}

Bytes KeychainReference::make(ByteView id) {
  Bytes reference(referenceMagic.size() + id.size());
  std::copy(referenceMagic.begin(), referenceMagic.end(), reference.begin());
  std::copy(id.begin(), id.end(), reference.begin() + referenceMagic.size());
  return reference;
}

std::optional<Bytes> KeychainReference::id(ByteView reference) {
  if (reference.size() != referenceMagic.size() + idSize) return std::nullopt;
  if (!std::equal(referenceMagic.begin(), referenceMagic.end(), reference.begin())) return std::nullopt;
  return Bytes(reference.begin() + referenceMagic.size(), reference.end());
}

std::optional<Bytes> KeychainReference::newID() { return SecureRandom::bytes(idSize); }

}  // namespace vesk::platform
