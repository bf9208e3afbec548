#pragma once

// A keychain that hands every call to another one, for tests that change
// one call and keep the rest.

#include <memory>

#include "platform/keychain/Keychain.hpp"

namespace vesk::testing {

class ForwardingKeychain : public platform::Keychain {
 public:
  explicit ForwardingKeychain(std::shared_ptr<platform::Keychain> inner) : inner_(std::move(inner)) {}

  platform::KeychainResult add(const platform::KeychainQuery& item, platform::ByteView data,
                               platform::KeychainReturn returning) override {
    return inner_->add(item, data, returning);
  }
  platform::KeychainResult copyMatching(const platform::KeychainQuery& query,
                                        platform::KeychainReturn returning) override {
    return inner_->copyMatching(query, returning);
  }
  platform::KeychainStatus update(const platform::KeychainQuery& query, platform::ByteView data) override {
    return inner_->update(query, data);
  }
  platform::KeychainStatus remove(const platform::KeychainQuery& query) override { return inner_->remove(query); }
  platform::KeychainResult copyByReference(platform::ByteView reference) override {
    return inner_->copyByReference(reference);
  }
  platform::KeychainKeyResult generateKey(const platform::KeychainQuery& key) override {
    return inner_->generateKey(key);
  }
  platform::KeychainKeyResult copyKey(const platform::KeychainQuery& key) override { return inner_->copyKey(key); }

 protected:
  platform::Keychain& inner() { return *inner_; }

 private:
  std::shared_ptr<platform::Keychain> inner_;
};

}  // namespace vesk::testing
