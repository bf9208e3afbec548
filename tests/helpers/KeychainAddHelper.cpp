// One process of the cross-process add tests: opens a keychain, says it is
// ready, waits for the go, adds one item (or makes one key) and prints the
// status.
//
//   vesk_keychain_add_helper files <folder> | secret-service <lock file>
//                           password <service> <account> <data> | key <tag>
//
// Writes "ready\n" once the keychain is open (and, for the Secret Service,
// connected), then reads one byte from standard input as the go and writes
// the status in decimal.
//
//   vesk_keychain_add_helper hold <lock file>
//
// Takes the keychain's lock file as another process's add would, writes
// "ready\n", and holds it until a byte or the end arrives on standard input
// (or, should the test never say, for half a minute).

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

#include <poll.h>
#include <unistd.h>

#include "platform/keychain/KeychainLock.hpp"
#include "tests/helpers/HelperKeychain.hpp"

namespace {

int holdLock(const char* file) {
  using namespace std::chrono_literals;
  const vesk::platform::KeychainLock lock(file, std::chrono::steady_clock::now() + 30s);
  if (!lock.held()) return 4;
  std::fputs("ready\n", stdout);
  std::fflush(stdout);
  pollfd input{0, POLLIN, 0};
  ::poll(&input, 1, 30'000);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace vesk::platform;
  if (argc == 3 && std::string_view(argv[1]) == "hold") return holdLock(argv[2]);
  if (argc < 5) return 2;
  const std::shared_ptr<Keychain> keychain = vesk::testing::helperKeychain(argv[1], argv[2]);
  if (!keychain) return 2;
  const std::string_view kind = argv[3];
  if (kind == "password" ? argc != 7 : kind == "key" ? argc != 5 : true) return 2;

  // Connects before the go, so both processes race on the add alone.
  keychain->copyMatching(KeychainQuery::genericPassword("warm-up", "warm-up"), KeychainReturn::data);
  std::fputs("ready\n", stdout);
  std::fflush(stdout);
  char go = 0;
  if (::read(0, &go, 1) != 1) return 3;

  KeychainStatus status = 0;
  if (kind == "password") {
    status = keychain->add(KeychainQuery::genericPassword(argv[4], argv[5]), asBytes(argv[6]), KeychainReturn::nothing)
                 .status;
  } else {
    status = keychain->generateKey(KeychainQuery::key(bytes(argv[4]))).status;
  }
  std::printf("%d\n", static_cast<int>(status));
  return 0;
}
