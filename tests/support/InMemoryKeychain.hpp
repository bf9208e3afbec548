#pragma once

// A keychain held in memory, for tests: it keeps items as the real ones do
// (same checks, same statuses, a random persistent-reference id per item)
// and lets a test inject a status into any operation, make successful copies
// answer without bytes or key (the platform's "not data"), and count calls.
// Link vesk_platform_keychain to use it.

#include <climits>
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "platform/keychain/Keychain.hpp"

namespace vesk::testing {

class InMemoryKeychain final : public platform::Keychain {
 public:
  enum class Operation { add, copyMatching, update, remove, copyByReference, generateKey, copyKey };

  // The next `times` calls of `operation` answer `status` and change
  // nothing.
  void injectStatus(Operation operation, platform::KeychainStatus status, int times = INT_MAX) {
    std::lock_guard lock(mutex_);
    injected_[operation] = {status, times};
  }
  // Successful calls of `operation` hand back no bytes and no key.
  void answerNotData(Operation operation, bool on = true) {
    std::lock_guard lock(mutex_);
    notData_[operation] = on;
  }
  void clearInjections() {
    std::lock_guard lock(mutex_);
    injected_.clear();
    notData_.clear();
  }

  // How many times `operation` was called, injected answers included.
  int callCount(Operation operation) const {
    std::lock_guard lock(mutex_);
    const auto it = calls_.find(operation);
    return it == calls_.end() ? 0 : it->second;
  }
  std::size_t itemCount() const {
    std::lock_guard lock(mutex_);
    return items_.size();
  }
  // The query the item at this address was added with (what it recorded).
  std::optional<platform::KeychainQuery> storedQuery(const platform::KeychainQuery& address) const {
    std::lock_guard lock(mutex_);
    const auto it = items_.find(address.identity());
    if (it == items_.end()) return std::nullopt;
    return it->second.query;
  }

  platform::KeychainResult add(const platform::KeychainQuery& item, platform::ByteView data,
                               platform::KeychainReturn returning) override {
    std::lock_guard lock(mutex_);
    if (const auto status = enter(Operation::add)) return {*status, std::nullopt};
    if (const auto status = checkAdd(item, data, returning); status != success) return {status, std::nullopt};
    if (items_.count(item.identity())) return {duplicateItem, std::nullopt};
    const auto id = platform::KeychainReference::newID();
    if (!id) return {ioFailure, std::nullopt};
    items_.emplace(item.identity(), Item{item, *id, platform::SecureBytes(data), std::nullopt});
    if (returning != platform::KeychainReturn::persistentReference) return {success, std::nullopt};
    return answer(Operation::add, platform::SecureBytes(platform::KeychainReference::make(*id)));
  }

  platform::KeychainResult copyMatching(const platform::KeychainQuery& query,
                                        platform::KeychainReturn returning) override {
    std::lock_guard lock(mutex_);
    if (const auto status = enter(Operation::copyMatching)) return {*status, std::nullopt};
    if (const auto status = checkCopy(query, returning); status != success) return {status, std::nullopt};
    const auto it = items_.find(query.identity());
    if (it == items_.end()) return {itemNotFound, std::nullopt};
    if (returning == platform::KeychainReturn::persistentReference) {
      return answer(Operation::copyMatching, platform::SecureBytes(platform::KeychainReference::make(it->second.id)));
    }
    return answer(Operation::copyMatching, it->second.secret);
  }

  platform::KeychainStatus update(const platform::KeychainQuery& query, platform::ByteView data) override {
    std::lock_guard lock(mutex_);
    if (const auto status = enter(Operation::update)) return *status;
    if (const auto status = checkUpdate(query, data); status != success) return status;
    const auto it = items_.find(query.identity());
    if (it == items_.end()) return itemNotFound;
    it->second.secret = platform::SecureBytes(data);
    return success;
  }

  platform::KeychainStatus remove(const platform::KeychainQuery& query) override {
    std::lock_guard lock(mutex_);
    if (const auto status = enter(Operation::remove)) return *status;
    if (const auto status = checkRemove(query); status != success) return status;
    return items_.erase(query.identity()) ? success : itemNotFound;
  }

  platform::KeychainResult copyByReference(platform::ByteView reference) override {
    std::lock_guard lock(mutex_);
    if (const auto status = enter(Operation::copyByReference)) return {*status, std::nullopt};
    const auto id = platform::KeychainReference::id(reference);
    if (!id) return {invalidReference, std::nullopt};
    for (const auto& [identity, item] : items_) {
      if (item.id != *id) continue;
      if (item.query.itemClass != platform::KeychainItemClass::genericPassword) return {badParameter, std::nullopt};
      return answer(Operation::copyByReference, item.secret);
    }
    return {itemNotFound, std::nullopt};
  }

  platform::KeychainKeyResult generateKey(const platform::KeychainQuery& key) override {
    std::lock_guard lock(mutex_);
    if (const auto status = enter(Operation::generateKey)) return {*status, std::nullopt};
    if (const auto status = checkKey(key); status != success) return {status, std::nullopt};
    if (items_.count(key.identity())) return {duplicateItem, std::nullopt};
    const auto id = platform::KeychainReference::newID();
    if (!id) return {ioFailure, std::nullopt};
    auto signingKey = platform::P256SigningKey::generate();
    const platform::KeychainKey handle(signingKey);
    items_.emplace(key.identity(), Item{key, *id, signingKey.pkcs8DER(), handle});
    return answerKey(Operation::generateKey, handle);
  }

  platform::KeychainKeyResult copyKey(const platform::KeychainQuery& key) override {
    std::lock_guard lock(mutex_);
    if (const auto status = enter(Operation::copyKey)) return {*status, std::nullopt};
    if (const auto status = checkKey(key); status != success) return {status, std::nullopt};
    const auto it = items_.find(key.identity());
    if (it == items_.end()) return {itemNotFound, std::nullopt};
    return answerKey(Operation::copyKey, *it->second.key);
  }

 private:
  struct Item {
    platform::KeychainQuery query;
    platform::Bytes id;
    platform::SecureBytes secret;
    std::optional<platform::KeychainKey> key;
  };
  struct Injection {
    platform::KeychainStatus status = success;
    int times = 0;
  };

  // Counts the call; the injected status when one is due.
  std::optional<platform::KeychainStatus> enter(Operation operation) {
    ++calls_[operation];
    const auto it = injected_.find(operation);
    if (it == injected_.end() || it->second.times <= 0) return std::nullopt;
    if (it->second.times != INT_MAX) --it->second.times;
    return it->second.status;
  }
  bool notData(Operation operation) const {
    const auto it = notData_.find(operation);
    return it != notData_.end() && it->second;
  }
  platform::KeychainResult answer(Operation operation, platform::SecureBytes value) const {
    if (notData(operation)) return {success, std::nullopt};
    return {success, std::move(value)};
  }
  platform::KeychainKeyResult answerKey(Operation operation, platform::KeychainKey key) const {
    if (notData(operation)) return {success, std::nullopt};
    return {success, std::move(key)};
  }

  mutable std::mutex mutex_;
  std::map<std::string, Item> items_;
  std::map<Operation, Injection> injected_;
  std::map<Operation, bool> notData_;
  std::map<Operation, int> calls_;
};

}  // namespace vesk::testing
