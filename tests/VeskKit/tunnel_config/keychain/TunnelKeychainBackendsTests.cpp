// The tunnel keychain stores on the real backends, across processes as the
// app and its tunnel provider use them: a blob saved here is read by its
// reference in another process, and the wipe leaves none of the secrets in
// the backend. The other processes are tests/helpers/TunnelKeychainHelper.cpp,
// each started with its own pipes; processes that race are held at a go
// until every one is ready.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "VeskKit/tunnel_config/keychain/LiveTunnelSecretsWipe.hpp"
#include "VeskKit/tunnel_config/keychain/RealityDeviceKeyStore.hpp"
#include "VeskKit/tunnel_config/keychain/TunnelConfigKeychain.hpp"
#include "VeskKit/tunnel_config/keychain/TunnelDeviceKeyStore.hpp"
#include "platform/keychain/FileKeychain.hpp"
#include "platform/keychain/SecretServiceKeychain.hpp"
#include "platform/net/Base64.hpp"
#include "platform/net/Hex.hpp"
#include "tests/VeskKit/tunnel_config/keychain/TunnelKeychainFixture.hpp"
#include "tests/platform/keychain/TestKeyring.hpp"
#include "tests/support/PipedProcess.hpp"
#include "tests/support/TemporaryDirectory.hpp"

namespace vesk {
namespace {

enum class Backend { files, secretService };

void PrintTo(Backend backend, std::ostream* out) {
  *out << (backend == Backend::files ? "files" : "secretService");
}

class TunnelKeychainBackends : public ::testing::TestWithParam<Backend> {
 protected:
  void SetUp() override {
    if (GetParam() == Backend::secretService) {
      if (!testing::insideTestSession()) GTEST_SKIP() << "needs the test keyring's session";
      testing::emptyKeyring();
      backend = {"secret-service", (dir.path() / "keychain.lock").string()};
      keychain = std::make_shared<platform::SecretServiceKeychain>(dir.path() / "keychain.lock");
    } else {
      backend = {"files", (dir.path() / "keychain").string()};
      keychain = std::make_shared<platform::FileKeychain>(dir.path() / "keychain");
    }
  }

  // A line of one helper run to its end.
  std::string run(std::vector<std::string> command) {
    auto arguments = backend;
    arguments.insert(arguments.end(), command.begin(), command.end());
    vesk::testing::PipedProcess process(VESK_TUNNEL_KEYCHAIN_HELPER, arguments);
    std::string output = process.line();
    EXPECT_EQ(process.exitCode(), 0);
    return output;
  }

  // Everything the backend keeps: each file of the keychain's folder, or
  // each secret of the keyring.
  std::vector<std::string> kept() {
    std::vector<std::string> contents;
    if (GetParam() == Backend::secretService) {
      for (const auto& item : testing::keyringItems()) contents.push_back(item.secret);
      return contents;
    }
    const auto folder = dir.path() / "keychain";
    if (!std::filesystem::exists(folder)) return contents;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
      if (!entry.is_regular_file()) continue;
      std::ifstream in(entry.path(), std::ios::binary);
      contents.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    return contents;
  }

  // Whether any kept content holds the secret, raw or in base64.
  bool keeps(const std::string& secret) {
    const std::string encoded = platform::base64::encode(platform::asBytes(secret));
    const auto contents = kept();
    return std::any_of(contents.begin(), contents.end(), [&](const std::string& content) {
      return content.find(secret) != std::string::npos || content.find(encoded) != std::string::npos;
    });
  }

  testing::TemporaryDirectory dir;
  std::vector<std::string> backend;
  std::shared_ptr<platform::Keychain> keychain;
};

TEST_P(TunnelKeychainBackends, ABlobSavedHereIsReadByReferenceInAnotherProcessAndTheWipeLeavesNoSecret) {
  const TunnelConfigKeychain configuration(std::string(TunnelConfigKeychain::defaultService),
                                           std::string(TunnelConfigKeychain::defaultAccount), std::nullopt, true,
                                           keychain);
  const TunnelDeviceKeyStore keys(std::string(TunnelDeviceKeyStore::defaultService),
                                  std::string(TunnelDeviceKeyStore::defaultAccount), std::nullopt, true, keychain);
  const RealityDeviceKeyStore reality(std::string(RealityDeviceKeyStore::defaultService),
                                      std::string(TunnelDeviceKeyStore::defaultAccount), std::nullopt, true, keychain);

  configuration.save(testing::sampleBlob("ams-02"));
  const platform::Bytes reference = configuration.save(testing::sampleBlob("fra-01"));
  EXPECT_EQ(configuration.currentReference(), reference);
  const TunnelDeviceKeyPair wireGuard = keys.loadOrCreate();
  const TunnelDeviceKeyPair realityKey = reality.loadOrCreate();
  EXPECT_EQ(keys.loadOrCreate(), wireGuard);
  EXPECT_NE(realityKey, wireGuard);

  const std::string stored = testing::storedForm(testing::sampleBlob("fra-01"));
  EXPECT_EQ(run({"resolve", platform::hexString(reference)}), platform::hexString(platform::asBytes(stored)));

  const std::vector<std::string> secrets = {stored, platform::string(wireGuard.privateKey.view()),
                                            platform::string(realityKey.privateKey.view())};
  for (const std::string& secret : secrets) ASSERT_TRUE(keeps(secret)) << "the check sees what the backend keeps";

  const LiveTunnelSecretsWipe wipe(keys, configuration, reality);
  wipe.wipe();
  for (std::size_t i = 0; i < secrets.size(); ++i) EXPECT_FALSE(keeps(secrets[i])) << "secret #" << i;
  if (GetParam() == Backend::secretService) {
    EXPECT_TRUE(testing::keyringItems().empty());
  }
  EXPECT_EQ(run({"resolve", platform::hexString(reference)}), "absent");
  EXPECT_EQ(configuration.resolve(reference), std::nullopt);
  EXPECT_NE(keys.loadOrCreate(), wireGuard) << "a new key after the wipe";
}

TEST_P(TunnelKeychainBackends, ProcessesMakingTheKeyAtOnceAllGetTheSameKey) {
  constexpr int count = 4;
  auto arguments = backend;
  arguments.push_back("load-or-create");
  const std::vector<std::string> publicKeys =
      vesk::testing::raceProcesses(VESK_TUNNEL_KEYCHAIN_HELPER, std::vector(count, arguments));

  const TunnelDeviceKeyStore keys(std::string(TunnelDeviceKeyStore::defaultService),
                                  std::string(TunnelDeviceKeyStore::defaultAccount), std::nullopt, true, keychain);
  const std::string stored = keys.loadOrCreate().publicKeyBase64();
  EXPECT_EQ(stored.size(), 44u);
  for (const std::string& publicKey : publicKeys) EXPECT_EQ(publicKey, stored);
}

INSTANTIATE_TEST_SUITE_P(Files, TunnelKeychainBackends, ::testing::Values(Backend::files));
INSTANTIATE_TEST_SUITE_P(SecretService, TunnelKeychainBackends, ::testing::Values(Backend::secretService));

}  // namespace
}  // namespace vesk
