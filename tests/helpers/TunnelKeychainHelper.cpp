// One process of the tunnel keychain tests across processes: opens a
// keychain and either reads the stored configuration by its persistent
// reference (as the tunnel provider does) or makes or loads the WireGuard
// key at the same moment as other processes.
//
//   vesk_tunnel_keychain_helper files <folder> | secret-service <lock file>
//                               resolve <reference in hex> | load-or-create
//
// resolve writes the blob's bytes in hex, or "absent". load-or-create
// writes "ready\n" once the keychain is open (and, for the Secret Service,
// connected), reads one byte from standard input as the go, and writes the
// public key in base64. A thrown error is written as "error: " and its text.

#include <cstdio>
#include <exception>
#include <memory>
#include <string>
#include <string_view>

#include <unistd.h>

#include "VeskKit/tunnel_config/keychain/TunnelConfigKeychain.hpp"
#include "VeskKit/tunnel_config/keychain/TunnelDeviceKeyStore.hpp"
#include "platform/net/Hex.hpp"
#include "tests/helpers/HelperKeychain.hpp"

namespace {

}  // namespace

int main(int argc, char** argv) {
  using namespace vesk;
  using namespace vesk::platform;
  if (argc < 4) return 2;
  const std::shared_ptr<Keychain> keychain = vesk::testing::helperKeychain(argv[1], argv[2]);
  if (!keychain) return 2;
  const std::string_view command = argv[3];
  try {
    if (command == "resolve" && argc == 5) {
      const auto reference = bytesFromHex(argv[4]);
      if (!reference) return 2;
      const TunnelConfigKeychain store(std::string(TunnelConfigKeychain::defaultService),
                                       std::string(TunnelConfigKeychain::defaultAccount), std::nullopt, true, keychain);
      const auto blob = store.resolve(*reference);
      std::printf("%s\n", blob ? hexString(blob->view()).c_str() : "absent");
      return 0;
    }
    if (command == "load-or-create" && argc == 4) {
      const TunnelDeviceKeyStore store(std::string(TunnelDeviceKeyStore::defaultService),
                                       std::string(TunnelDeviceKeyStore::defaultAccount), std::nullopt, true, keychain);
      // Connects before the go, so the processes race on the key alone.
      keychain->copyMatching(KeychainQuery::genericPassword("warm-up", "warm-up"), KeychainReturn::data);
      std::fputs("ready\n", stdout);
      std::fflush(stdout);
      char go = 0;
      if (::read(0, &go, 1) != 1) return 3;
      std::printf("%s\n", store.loadOrCreate().publicKeyBase64().c_str());
      return 0;
    }
  } catch (const std::exception& error) {
    std::printf("error: %s\n", error.what());
    return 0;
  }
  return 2;
}
