#include "VeskKit/tunnel_config/country_packs/CountryPackStore.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <cctype>
#include <ctime>
#include <functional>
#include <fstream>
#include <latch>
#include <memory>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "platform/net/Hex.hpp"
#include "platform/net/SHA256.hpp"
#include "tests/VeskKit/tunnel_config/country_packs/PackFixture.hpp"
#include "tests/support/TemporaryDirectory.hpp"

namespace vesk {
namespace {

namespace fs = std::filesystem;
using namespace vesk::testing;

struct SignedPack {
  std::string pack;
  std::string signature;
  std::int64_t serial;

  std::string id() const {
    platform::Bytes joined = platform::bytes(pack);
    joined.push_back(0);
    const platform::Bytes sig = platform::bytes(signature);
    joined.insert(joined.end(), sig.begin(), sig.end());
    return platform::hexString(platform::SHA256::hash(joined));
  }
  std::string packName() const { return "pack-" + id() + ".json"; }
  std::string signatureName() const { return "pack-" + id() + ".json.sig"; }
};

// A pack of the serial; `wait` tells packs of one serial apart.
SignedPack signedPack(std::int64_t serial, int wait = 10) {
  PackJSONText text;
  text.serial = std::to_string(serial);
  ProfileJSON profile;
  profile.wait = std::to_string(wait);
  text.defaultProfile = profile.text();
  const std::string pack = text.text();
  return {pack, signatureFile(pack), serial};
}

struct Crash : std::runtime_error {
  using std::runtime_error::runtime_error;
};

std::set<std::string> names(const fs::path& dir) {
  std::set<std::string> out;
  for (const auto& entry : fs::directory_iterator(dir)) out.insert(entry.path().filename());
  return out;
}

std::string contents(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void write(const fs::path& path, std::string_view text) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

unsigned mode(const fs::path& path) {
  struct stat info {};
  EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
  return info.st_mode & 07777;
}

class CountryPackStoreTests : public ::testing::Test {
 protected:
  std::unique_ptr<CountryPackStore> makeStore(std::int64_t builtin = 0) {
    return std::make_unique<CountryPackStore>(dir(), builtin, [this] { return Date::fromUnixSeconds(unixNow.load()); },
                                              packVerifier());
  }
  fs::path dir() const { return temporary.path() / "packs"; }

  // Offers the pair and expects it accepted.
  CountryPack accept(CountryPackStore& store, const SignedPack& pack) {
    return store.offer(platform::asBytes(pack.pack), platform::asBytes(pack.signature));
  }
  std::string refusal(CountryPackStore& store, const SignedPack& pack) {
    try {
      accept(store, pack);
      return "accepted";
    } catch (const CountryPackError& error) {
      return std::string(error.rawValue());
    }
  }
  std::set<std::string> generationFiles(const SignedPack& pack) {
    return {"current", pack.packName(), pack.signatureName()};
  }

  TemporaryDirectory temporary;
  std::atomic<double> unixNow{static_cast<double>(issuedUnix + 3600)};
};

TEST_F(CountryPackStoreTests, AFreshDirectoryIsCreatedPrivateAndEmpty) {
  const fs::path nested = temporary.path() / "a" / "b" / "packs";
  CountryPackStore store(nested, 0, [] { return issued(); }, packVerifier());
  EXPECT_EQ(mode(nested), 0700u);
  EXPECT_EQ(store.current(), std::nullopt);
  EXPECT_EQ(store.profile("DE"), std::nullopt);
  EXPECT_TRUE(names(nested).empty());

  // An existing directory is made private too.
  fs::create_directory(dir());
  fs::permissions(dir(), fs::perms::owner_all | fs::perms::group_read | fs::perms::others_exec);
  makeStore();
  EXPECT_EQ(mode(dir()), 0700u);
}

TEST_F(CountryPackStoreTests, ADirectoryThatCannotBeMadeThrows) {
  write(temporary.path() / "file", "x");
  EXPECT_THROW(CountryPackStore(temporary.path() / "file" / "packs", 0, [] { return issued(); }, packVerifier()),
               fs::filesystem_error);
}

TEST_F(CountryPackStoreTests, ADirectoryBehindALinkOrAnotherUsersIsRefusedAndLeftAsItWas) {
  const fs::path elsewhere = temporary.path() / "elsewhere";
  fs::create_directory(elsewhere);
  fs::permissions(elsewhere, fs::perms(0755));
  fs::create_directory_symlink(elsewhere, dir());
  EXPECT_THROW(makeStore(), fs::filesystem_error);
  EXPECT_EQ(mode(elsewhere), 0755u) << "the link's target was narrowed";
  EXPECT_TRUE(names(elsewhere).empty());

  if (::geteuid() == 0) {
    fs::remove(dir());
    fs::create_directory(dir());
    fs::permissions(dir(), fs::perms(0755));
    ASSERT_EQ(::chown(dir().c_str(), 65534, 65534), 0);
    EXPECT_THROW(makeStore(), fs::filesystem_error);
    EXPECT_EQ(mode(dir()), 0755u) << "another user's directory was changed";
  }
}

TEST_F(CountryPackStoreTests, AnOfferIsCommittedAndLoadedAgain) {
  auto store = makeStore();
  const SignedPack pack = signedPack(42);
  const CountryPack accepted = accept(*store, pack);
  EXPECT_EQ(accepted.serial, 42);
  EXPECT_EQ(store->current(), accepted);
  EXPECT_EQ(store->profile("  de\n"), accepted.profiles.at("DE"));
  EXPECT_EQ(store->profile("FR"), accepted.defaultProfile);

  EXPECT_EQ(names(dir()), generationFiles(pack));
  EXPECT_EQ(contents(dir() / "current"), pack.id() + "\n");
  EXPECT_EQ(contents(dir() / pack.packName()), pack.pack);
  EXPECT_EQ(contents(dir() / pack.signatureName()), pack.signature);
  EXPECT_EQ(mode(dir()), 0700u);
  for (const std::string& name : names(dir())) EXPECT_EQ(mode(dir() / name), 0600u) << name;

  store.reset();
  EXPECT_EQ(makeStore()->current(), accepted);
}

TEST_F(CountryPackStoreTests, TheSamePairAgainWritesNothing) {
  auto store = makeStore();
  const SignedPack pack = signedPack(42);
  accept(*store, pack);
  struct stat before {};
  ASSERT_EQ(::stat((dir() / "current").c_str(), &before), 0);

  std::vector<std::string> steps;
  store->setCrashAt([&](const std::string& step) { steps.push_back(step); });
  EXPECT_EQ(accept(*store, pack).serial, 42);
  EXPECT_TRUE(steps.empty());
  struct stat after {};
  ASSERT_EQ(::stat((dir() / "current").c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino);

  // A new signature over the same pack is a new generation.
  const std::string resigned = " " + pack.signature;
  store->offer(platform::asBytes(pack.pack), platform::asBytes(resigned));
  EXPECT_EQ(steps, (std::vector<std::string>{"pack", "sig", "current"}));
}

// A reader on the committing thread itself would deadlock if the commit held
// the state's lock across its writes.
TEST_F(CountryPackStoreTests, ReadersGetThePreviousPackWhileAnOfferCommits) {
  auto store = makeStore();
  accept(*store, signedPack(42));
  std::vector<std::int64_t> seen;
  store->setCrashAt([&](const std::string&) { seen.push_back(store->current()->serial); });
  EXPECT_EQ(accept(*store, signedPack(43)).serial, 43);
  EXPECT_EQ(seen, (std::vector<std::int64_t>{42, 42, 42}));
  EXPECT_EQ(store->current()->serial, 43);
}

TEST_F(CountryPackStoreTests, OlderSerialsAreRefusedAndAnEqualOneReplaces) {
  auto store = makeStore();
  const SignedPack first = signedPack(42);
  accept(*store, first);

  EXPECT_EQ(refusal(*store, signedPack(41)), "rollback");
  EXPECT_EQ(store->current()->serial, 42);
  EXPECT_EQ(names(dir()), generationFiles(first));

  const SignedPack sameSerial = signedPack(42, 25);
  EXPECT_EQ(accept(*store, sameSerial).defaultProfile.handshakeWaitS, 25);
  EXPECT_EQ(names(dir()), generationFiles(sameSerial));
  EXPECT_EQ(makeStore()->current()->defaultProfile.handshakeWaitS, 25);

  // Any other refusal changes nothing either.
  SignedPack tampered = signedPack(50);
  tampered.pack += " ";
  EXPECT_EQ(refusal(*store, tampered), "bad_signature");
  EXPECT_EQ(store->current()->defaultProfile.handshakeWaitS, 25);
  EXPECT_EQ(names(dir()), generationFiles(sameSerial));
}

TEST_F(CountryPackStoreTests, TheBuiltInSerialIsALowerBound) {
  accept(*makeStore(), signedPack(42));
  // A pack on disk below the built-in serial is not loaded, and offers
  // below it are refused.
  auto store = makeStore(50);
  EXPECT_EQ(store->current(), std::nullopt);
  EXPECT_EQ(refusal(*store, signedPack(49)), "rollback");
  EXPECT_EQ(accept(*store, signedPack(50)).serial, 50);
}

TEST_F(CountryPackStoreTests, AnInterruptedCommitLeavesThePreviousPackCurrent) {
  for (const std::string step : {"pack", "sig"}) {
    SCOPED_TRACE(step);
    fs::remove_all(dir());
    auto store = makeStore();
    const SignedPack old = signedPack(42);
    accept(*store, old);
    store->setCrashAt([&](const std::string& at) {
      if (at == step) throw Crash(at);
    });
    EXPECT_THROW(accept(*store, signedPack(43)), Crash);
    EXPECT_EQ(store->current()->serial, 42);
    EXPECT_EQ(contents(dir() / "current"), old.id() + "\n");

    // What a new process finds: the old pack, and the half-written
    // generation swept away.
    auto reopened = makeStore();
    EXPECT_EQ(reopened->current()->serial, 42);
    EXPECT_EQ(names(dir()), generationFiles(old));
  }
}

TEST_F(CountryPackStoreTests, AnInterruptionAfterCurrentMovedLeavesTheNewPackOnDisk) {
  auto store = makeStore();
  accept(*store, signedPack(42));
  store->setCrashAt([](const std::string& at) {
    if (at == "current") throw Crash(at);
  });
  const SignedPack next = signedPack(43);
  EXPECT_THROW(accept(*store, next), Crash);
  EXPECT_EQ(store->current()->serial, 42);
  EXPECT_EQ(contents(dir() / "current"), next.id() + "\n");
  EXPECT_EQ(makeStore()->current()->serial, 43);

  // The store in memory still takes the pair and ends the commit cleanly.
  store->setCrashAt(nullptr);
  accept(*store, next);
  EXPECT_EQ(names(dir()), generationFiles(next));
}

TEST_F(CountryPackStoreTests, AFailedWriteThrowsAndLeavesNoTemporaryFile) {
  auto store = makeStore();
  const SignedPack old = signedPack(42);
  accept(*store, old);
  const SignedPack next = signedPack(43);
  // The signature file cannot be renamed onto a directory.
  fs::create_directory(dir() / next.signatureName());
  EXPECT_THROW(accept(*store, next), fs::filesystem_error);
  EXPECT_EQ(store->current()->serial, 42);
  EXPECT_EQ(contents(dir() / "current"), old.id() + "\n");
  for (const std::string& name : names(dir())) EXPECT_FALSE(name.starts_with(".tmp-")) << name;
  EXPECT_EQ(refusal(*store, signedPack(41)), "rollback");
}

TEST_F(CountryPackStoreTests, AnExpiredPackIsHiddenButStillBarsOlderOnes) {
  auto store = makeStore();
  const SignedPack pack = signedPack(42);
  accept(*store, pack);
  unixNow = static_cast<double>(expiresUnix);
  EXPECT_EQ(store->current(), std::nullopt);
  EXPECT_EQ(store->profile("DE"), std::nullopt);
  unixNow = static_cast<double>(expiresUnix - 1);
  EXPECT_EQ(store->current()->serial, 42);

  // A store created over it, at a time outside the pack's window either
  // way, holds nothing but keeps the floor; the files stay.
  for (const double now : {static_cast<double>(expiresUnix), static_cast<double>(issuedUnix - 86401)}) {
    unixNow = now;
    auto reopened = makeStore();
    EXPECT_EQ(reopened->current(), std::nullopt);
    EXPECT_EQ(names(dir()), generationFiles(pack));
    // An older pack, valid at this time, is still refused.
    PackJSONText older;
    older.serial = "41";
    const std::int64_t start = static_cast<std::int64_t>(now) - 60;
    const auto stamp = [](std::int64_t unix) {
      const std::time_t t = static_cast<std::time_t>(unix);
      char text[32];
      std::strftime(text, sizeof text, "\"%Y-%m-%dT%H:%M:%SZ\"", std::gmtime(&t));
      return std::string(text);
    };
    older.issuedAt = stamp(start);
    older.expiresAt = stamp(start + 3600);
    const std::string olderPack = older.text();
    EXPECT_EQ(refusal(*reopened, {olderPack, signatureFile(olderPack), 41}), "rollback");
    older.serial = "42";
    const std::string samePack = older.text();
    EXPECT_EQ(accept(*reopened, {samePack, signatureFile(samePack), 42}).serial, 42);
    // That commit replaced the expired generation.
    EXPECT_EQ(names(dir()).size(), 3u);
    fs::remove_all(dir());
    unixNow = static_cast<double>(issuedUnix + 3600);
    accept(*makeStore(), pack);
  }
}

TEST_F(CountryPackStoreTests, DamagedFilesLeaveTheStoreEmptyAndAreKept) {
  const SignedPack pack = signedPack(42);
  const std::string id = pack.id();
  std::string upper = id;
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  const struct {
    const char* name;
    std::function<void()> damage;
    bool loads;
  } cases[] = {
      {"blanks around the id", [&] { write(dir() / "current", " \t" + id + "\r\n\n"); }, true},
      {"no line feed", [&] { write(dir() / "current", id); }, true},
      {"upper-case id", [&] { write(dir() / "current", upper + "\n"); }, false},
      {"63 characters", [&] { write(dir() / "current", id.substr(1) + "\n"); }, false},
      {"65 characters", [&] { write(dir() / "current", id + "0\n"); }, false},
      {"an id and more", [&] { write(dir() / "current", id + "\nx\n"); }, false},
      {"empty", [&] { write(dir() / "current", ""); }, false},
      {"invalid UTF-8", [&] { write(dir() / "current", "\xFF" + id + "\n"); }, false},
      {"missing current", [&] { fs::remove(dir() / "current"); }, false},
      {"missing pack", [&] { fs::remove(dir() / pack.packName()); }, false},
      {"missing signature", [&] { fs::remove(dir() / pack.signatureName()); }, false},
      {"altered pack", [&] { write(dir() / pack.packName(), pack.pack + " "); }, false},
      {"pack too long to read", [&] { write(dir() / pack.packName(), pack.pack + std::string(70000, ' ')); }, false},
      {"current is a directory", [&] { fs::remove(dir() / "current"); fs::create_directory(dir() / "current"); }, false},
      {"current is a pipe", [&] { fs::remove(dir() / "current"); ASSERT_EQ(::mkfifo((dir() / "current").c_str(), 0600), 0); }, false},
      {"current links to a directory", [&] {
         fs::create_directory(dir() / "elsewhere");
         fs::remove(dir() / "current");
         fs::create_symlink(dir() / "elsewhere", dir() / "current");
       }, false},
      {"current links to a regular file", [&] {
         write(dir() / "elsewhere", id + "\n");
         fs::remove(dir() / "current");
         fs::create_symlink(dir() / "elsewhere", dir() / "current");
       }, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(dir());
    accept(*makeStore(), pack);
    c.damage();
    const std::set<std::string> before = names(dir());
    auto store = makeStore();
    EXPECT_EQ(store->current().has_value(), c.loads);
    EXPECT_EQ(names(dir()), before) << "nothing is deleted at load";
    if (!c.loads) {
      // Nothing raised the floor (in memory: "current" goes only so that
      // the commit can write its own).
      fs::remove_all(dir() / "current");
      EXPECT_EQ(accept(*store, signedPack(1)).serial, 1);
    }
  }
}

TEST_F(CountryPackStoreTests, LeftoverFilesAreSweptByLoadAndByCommit) {
  const SignedPack pack = signedPack(42);
  accept(*makeStore(), pack);
  const std::set<std::string> strays = {".tmp-0A1B2C3D-0000-4000-8000-000000000000", ".tmp-", "pack-old.json",
                                        "pack-" + std::string(64, 'a') + ".json.sig"};
  for (const std::string& name : strays) write(dir() / name, "stale");
  write(dir() / "notes.txt", "kept");
  fs::create_directory(dir() / ".tmp-dir");

  makeStore();
  std::set<std::string> expected = generationFiles(pack);
  expected.insert("notes.txt");
  expected.insert(".tmp-dir");  // only files are deleted
  EXPECT_EQ(names(dir()), expected);

  // With nothing loadable, the strays wait for the next commit.
  fs::remove(dir() / "current");
  for (const std::string& name : strays) write(dir() / name, "stale");
  auto store = makeStore();
  EXPECT_TRUE(names(dir()).count("pack-old.json"));
  const SignedPack next = signedPack(43);
  accept(*store, next);
  expected = generationFiles(next);
  expected.insert("notes.txt");
  expected.insert(".tmp-dir");
  EXPECT_EQ(names(dir()), expected);
}

TEST_F(CountryPackStoreTests, ConcurrentOffersKeepTheNewestPack) {
  auto store = makeStore();
  constexpr int offers = 8;
  std::vector<SignedPack> packs;
  for (int i = 1; i <= offers; ++i) packs.push_back(signedPack(i));
  std::latch start(offers);
  std::atomic<int> accepted{0};
  std::vector<std::thread> threads;
  for (int i = 0; i < offers; ++i) {
    threads.emplace_back([&, i] {
      start.arrive_and_wait();
      try {
        accept(*store, packs[static_cast<std::size_t>(i)]);
        ++accepted;
      } catch (const CountryPackError& error) {
        EXPECT_EQ(error.code(), CountryPackError::rollback);
      }
      EXPECT_TRUE(store->current().has_value());
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_GE(accepted.load(), 1);
  EXPECT_EQ(store->current()->serial, offers);
  EXPECT_EQ(names(dir()), generationFiles(packs.back()));
  EXPECT_EQ(makeStore()->current()->serial, offers);
}

TEST_F(CountryPackStoreTests, TheProductionKeysAcceptNothingUntilConfigured) {
  if (!CountryPackVerifier::productionKeys().empty()) GTEST_SKIP() << "this build names country-pack keys";
  accept(*makeStore(), signedPack(42));
  // A store on the production keys cannot load what the test key signed,
  // nor accept it.
  CountryPackStore store(dir(), 0, [] { return issued(); });
  EXPECT_EQ(store.current(), std::nullopt);
  EXPECT_EQ(refusal(store, signedPack(43)), "unknown_kid");
}

}  // namespace
}  // namespace vesk
