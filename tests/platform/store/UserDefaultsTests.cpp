#include "platform/store/UserDefaults.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <thread>

#include "platform/core/AtomicFile.hpp"
#include "tests/support/HandMadePropertyList.hpp"
#include "tests/support/ScopedEnvironment.hpp"
#include "tests/support/TemporaryDirectory.hpp"
#include "tests/support/Unprivileged.hpp"

namespace vesk::platform {
namespace {

using testing::ScopedEnvironment;
using testing::TemporaryDirectory;

class UserDefaultsTests : public ::testing::Test {
 protected:
  FileUserDefaults open(const std::string& suite = "group.app.vesk") { return FileUserDefaults(suite, dir.path()); }
  std::filesystem::path file(const std::string& suite = "group.app.vesk") { return dir.path() / (suite + ".plist"); }

  // The files that damaged suites were moved to, oldest name first.
  std::vector<std::filesystem::path> keptAside() const {
    std::vector<std::filesystem::path> found;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
      if (entry.path().filename().string().rfind("group.app.vesk.plist.damaged-", 0) == 0) found.push_back(entry.path());
    }
    std::sort(found.begin(), found.end());
    return found;
  }

  // The file's identity: an atomic write replaces it with a new one.
  ino_t inode() const {
    struct stat info {};
    return ::lstat((dir.path() / "group.app.vesk.plist").c_str(), &info) == 0 ? info.st_ino : 0;
  }

  TemporaryDirectory dir;
};

TEST_F(UserDefaultsTests, EveryTypeSurvivesReopening) {
  const std::vector<std::pair<std::string, PropertyListValue>> values = {
      {"string", "ru"},
      {"integer", std::int64_t{-3}},
      {"real", 0.5},
      {"bool", true},
      {"data", PropertyListValue::Data{1, 2, 3}},
      {"date", Date(12.5)},
      {"array", PropertyListValue::Array{"en-US", "ru"}},
      {"dictionary", PropertyListValue::Dictionary{{"accent", "teal"}}},
  };
  {
    auto defaults = open();
    for (const auto& [key, value] : values) EXPECT_TRUE(defaults.set(key, value)) << key;
  }
  auto reopened = open();
  for (const auto& [key, value] : values) EXPECT_EQ(reopened.object(key), value) << key;
}

TEST_F(UserDefaultsTests, TypedReadersAnswerOnlyTheirType) {
  auto defaults = open();
  defaults.set("text", "ru");
  defaults.set("number", 5);
  defaults.set("languages", PropertyListValue::Array{"ru", "en"});
  defaults.set("mixed", PropertyListValue::Array{"ru", 1});
  EXPECT_EQ(defaults.string("text"), "ru");
  EXPECT_EQ(defaults.string("number"), std::nullopt);
  EXPECT_EQ(defaults.string("languages"), std::nullopt);
  EXPECT_EQ(defaults.stringArray("languages"), (std::vector<std::string>{"ru", "en"}));
  EXPECT_EQ(defaults.stringArray("mixed"), std::nullopt);
  EXPECT_EQ(defaults.stringArray("text"), std::nullopt);
}

TEST_F(UserDefaultsTests, RemoveDeletesOnlyThatKey) {
  auto defaults = open();
  defaults.set("a", 1);
  defaults.set("b", 2);
  EXPECT_TRUE(defaults.remove("a"));
  EXPECT_TRUE(defaults.remove("never-set"));
  auto reopened = open();
  EXPECT_EQ(reopened.object("a"), std::nullopt);
  EXPECT_EQ(reopened.object("b"), PropertyListValue(2));
}

TEST_F(UserDefaultsTests, MissingFileIsAnEmptySuiteAndReadingCreatesNothing) {
  auto defaults = open();
  EXPECT_EQ(defaults.object("anything"), std::nullopt);
  EXPECT_FALSE(std::filesystem::exists(file()));
}

TEST_F(UserDefaultsTests, DamagedFileReadsEmptyAndIsKeptAsideBeforeAWrite) {
  const std::string tooLarge =
      binaryPropertyList(PropertyListValue::Dictionary{{"blob", PropertyListValue::Data((std::size_t{4} << 20) + 1)}});
  const std::string damaged[] = {
      "not a plist",
      std::string("bplist00\x01\x02", 10),
      xmlPropertyList(PropertyListValue::Array{"not", "a", "dictionary"}),
      testing::nestedBinaryPropertyList(100000),  // would overflow libplist's stack
      tooLarge,
  };
  std::size_t kept = 0;
  for (const std::string& garbage : damaged) {
    writeFileAtomically(file(), garbage);
    {
      auto defaults = open();
      EXPECT_EQ(defaults.object("vesk.languageOverride"), std::nullopt);
      EXPECT_TRUE(defaults.remove("vesk.languageOverride")) << "the suite holds no such key";
    }
    EXPECT_EQ(readFile(file(), garbage.size()), garbage) << "opening, reading and a change of nothing leave the file";

    auto defaults = open();
    EXPECT_TRUE(defaults.set("vesk.languageOverride", "ru"));
    auto reopened = open();
    EXPECT_EQ(reopened.string("vesk.languageOverride"), "ru");
    EXPECT_EQ(reopened.object("blob"), std::nullopt);

    const auto aside = keptAside();
    ASSERT_EQ(aside.size(), ++kept);
    EXPECT_EQ(readFile(aside.back(), garbage.size()), garbage) << aside.back();
  }
}

TEST_F(UserDefaultsTests, SuitePathThatIsNoRegularFileNeverBlocksAndIsNeverReplaced) {
  namespace fs = std::filesystem;
  ASSERT_EQ(::mkfifo((dir.path() / "fifo").c_str(), 0600), 0);
  const struct Case {
    std::string name;
    fs::path target;  // what the suite's path links to; nothing: the FIFO itself
    fs::file_type kind;
  } cases[] = {
      {"fifo-suite", {}, fs::file_type::fifo},
      {"linked-fifo-suite", dir.path() / "fifo", fs::file_type::symlink},
      {"linked-zero-suite", "/dev/zero", fs::file_type::symlink},
  };
  for (const Case& c : cases) {
    if (c.target.empty()) {
      ASSERT_EQ(::mkfifo(file(c.name).c_str(), 0600), 0);
    } else {
      fs::create_symlink(c.target, file(c.name));
    }
    auto defaults = open(c.name);
    EXPECT_EQ(defaults.object("k"), std::nullopt) << c.name;
    EXPECT_FALSE(defaults.set("k", "v")) << c.name;
    EXPECT_FALSE(defaults.remove("k")) << c.name;
    EXPECT_EQ(defaults.string("k"), std::nullopt) << c.name;
    EXPECT_EQ(fs::symlink_status(file(c.name)).type(), c.kind) << c.name;
  }
}

TEST_F(UserDefaultsTests, SuiteThatCannotBeReadIsNeverOverwritten) {
  PropertyListValue::Dictionary four{{"a", 1}, {"b", "two"}, {"c", true}, {"vesk.languageOverride", "ru"}};
  const std::string stored = binaryPropertyList(four);
  writeFileAtomically(file(), stored);
  std::filesystem::permissions(file(), std::filesystem::perms::none);
  std::filesystem::permissions(dir.path(), std::filesystem::perms::all);

  const int failures = testing::runUnprivileged([this] {
    int wrong = 0;
    if (!open("other").set("k", "v")) ++wrong;  // the child may write in the folder
    auto defaults = open();
    if (defaults.object("a")) ++wrong;
    if (defaults.set("k", "v")) ++wrong;
    if (defaults.remove("a")) ++wrong;
    if (defaults.compareAndSet("vesk.languageOverride", std::nullopt, std::nullopt)) ++wrong;
    if (defaults.string("k") != "v") ++wrong;  // kept in memory all the same
    return wrong;
  });
  EXPECT_EQ(failures, 0);
  std::filesystem::permissions(file(), std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  EXPECT_EQ(readFile(file()), stored);
  EXPECT_TRUE(keptAside().empty());
}

TEST_F(UserDefaultsTests, AChangeThatLeavesTheFileAsItIsWritesNothing) {
  auto early = open();
  EXPECT_TRUE(early.remove("absent"));
  EXPECT_FALSE(std::filesystem::exists(file())) << "removing from a missing suite creates nothing";

  auto defaults = open();
  ASSERT_TRUE(defaults.set("a", 1));
  const ino_t written = inode();
  const std::string bytes = readFile(file()).value_or("");
  EXPECT_TRUE(defaults.set("a", 1));
  EXPECT_TRUE(defaults.remove("absent"));
  EXPECT_TRUE(early.set("a", 1)) << "compared with the file, not with what the instance read";
  EXPECT_EQ(inode(), written);
  EXPECT_EQ(readFile(file()), bytes);

  EXPECT_TRUE(defaults.set("a", 2));
  EXPECT_NE(inode(), written);
}

TEST_F(UserDefaultsTests, CompareAndSetWritesOnlyOverTheValueExpected) {
  auto first = open();
  auto second = open();
  ASSERT_TRUE(first.set("code", "ru"));
  using Value = std::optional<PropertyListValue>;
  const struct Step {
    Value expected, value;
    bool made;
    Value stored;
  } steps[] = {
      {PropertyListValue("ru"), PropertyListValue("de"), true, PropertyListValue("de")},
      {PropertyListValue("ru"), PropertyListValue("en"), false, PropertyListValue("de")},  // another writer won
      {std::nullopt, PropertyListValue("en"), false, PropertyListValue("de")},
      {PropertyListValue("de"), std::nullopt, true, std::nullopt},
      {PropertyListValue("de"), PropertyListValue("fr"), false, std::nullopt},
      {std::nullopt, PropertyListValue(7), true, PropertyListValue(7)},
  };
  for (const Step& step : steps) {
    EXPECT_EQ(second.compareAndSet("code", step.expected, step.value), step.made);
    EXPECT_EQ(open().object("code"), step.stored);
    EXPECT_EQ(second.object("code"), step.stored) << "the instance sees what the file holds";
  }
  EXPECT_EQ(open().string("other"), std::nullopt);

  FileUserDefaults memoryOnly("", dir.path());
  EXPECT_FALSE(memoryOnly.compareAndSet("code", std::nullopt, PropertyListValue("ru")));
  EXPECT_EQ(memoryOnly.string("code"), "ru");
  EXPECT_FALSE(memoryOnly.compareAndSet("code", PropertyListValue("de"), std::nullopt));
  EXPECT_EQ(memoryOnly.string("code"), "ru");
}

TEST_F(UserDefaultsTests, ValuesTheFileCannotHoldFailTheChangeAndLeaveTheFile) {
  auto defaults = open();
  ASSERT_TRUE(defaults.set("kept", "yes"));
  const std::string bytes = readFile(file()).value_or("");
  const std::string withNul("a\0b", 3);
  const std::pair<std::string, PropertyListValue> refused[] = {
      {"text", withNul},
      {withNul, "key with a NUL"},
      {"nested", PropertyListValue::Dictionary{{"k", withNul}}},
      {"date", Date(std::nan(""))},
      {"farDate", Date(1e12)},
      {"blob", PropertyListValue::Data((std::size_t{4} << 20) + 1)},  // past the suite's size limit
  };
  for (const auto& [key, value] : refused) {
    EXPECT_FALSE(defaults.set(key, value)) << key;
    EXPECT_EQ(readFile(file()), bytes) << key;
  }
  EXPECT_EQ(defaults.string("text"), withNul) << "the instance still holds it in memory";
  EXPECT_TRUE(defaults.set("later", "fine")) << "a refused value does not block later changes";
  EXPECT_EQ(open().string("kept"), "yes");
}

TEST_F(UserDefaultsTests, OpeningReadsTheFileAnewButAnOpenSuiteIsNotWatched) {
  auto early = open();
  open().set("vesk.languageOverride", "de");
  EXPECT_EQ(early.object("vesk.languageOverride"), std::nullopt);
  EXPECT_EQ(open().string("vesk.languageOverride"), "de");
}

TEST_F(UserDefaultsTests, TwoWritersKeepEachOthersKeys) {
  auto first = open();
  auto second = open();
  first.set("a", "1");
  second.set("b", "2");
  first.set("c", "3");
  second.remove("nothing");
  auto reopened = open();
  EXPECT_EQ(reopened.string("a"), "1");
  EXPECT_EQ(reopened.string("b"), "2");
  EXPECT_EQ(reopened.string("c"), "3");
}

TEST_F(UserDefaultsTests, ConcurrentWritersInThreadsLoseNothing) {
  constexpr int writers = 4;
  constexpr int keysEach = 25;
  std::vector<std::thread> threads;
  for (int w = 0; w < writers; ++w) {
    threads.emplace_back([this, w] {
      auto defaults = open();
      for (int k = 0; k < keysEach; ++k) defaults.set("w" + std::to_string(w) + "k" + std::to_string(k), k);
    });
  }
  for (auto& t : threads) t.join();
  auto reopened = open();
  for (int w = 0; w < writers; ++w) {
    for (int k = 0; k < keysEach; ++k) {
      EXPECT_EQ(reopened.object("w" + std::to_string(w) + "k" + std::to_string(k)), PropertyListValue(k));
    }
  }
}

TEST_F(UserDefaultsTests, WritersInTwoProcessesLoseNothing) {
  constexpr int keysEach = 40;
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  const std::string prefix = child == 0 ? "child" : "parent";
  {
    auto defaults = open();
    for (int k = 0; k < keysEach; ++k) defaults.set(prefix + std::to_string(k), k);
  }
  if (child == 0) _exit(0);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  auto reopened = open();
  for (int k = 0; k < keysEach; ++k) {
    EXPECT_EQ(reopened.object("child" + std::to_string(k)), PropertyListValue(k));
    EXPECT_EQ(reopened.object("parent" + std::to_string(k)), PropertyListValue(k));
  }
}

TEST_F(UserDefaultsTests, SuiteNamesThatCouldLeaveTheFolderOpenNoFile) {
  for (const std::string& name : {std::string(), std::string("../escape"), std::string("a/b"), std::string("a\\b"),
                                  std::string(".."), std::string("x..y"), std::string("nul\0x", 5)}) {
    FileUserDefaults defaults(name, dir.path());
    EXPECT_FALSE(defaults.filePath()) << name;
    EXPECT_FALSE(defaults.set("k", "v")) << name;
    EXPECT_EQ(defaults.string("k"), "v") << "the instance still holds it in memory";
  }
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
  EXPECT_TRUE(FileUserDefaults::isUsableSuiteName("group.app.vesk"));
}

TEST_F(UserDefaultsTests, FailedWriteReportsFalseAndKeepsTheValueInMemory) {
  std::filesystem::create_directories(file());  // a folder where the file should be
  auto defaults = open();
  EXPECT_FALSE(defaults.set("k", "v"));
  EXPECT_EQ(defaults.string("k"), "v");
  EXPECT_TRUE(std::filesystem::is_directory(file()));
}

TEST_F(UserDefaultsTests, DefaultsDirectoryFollowsXdgConfigHome) {
  {
    ScopedEnvironment env{{"XDG_CONFIG_HOME", "/cfg"}, {"HOME", "/home/u"}};
    EXPECT_EQ(FileUserDefaults::defaultsDirectory(), std::filesystem::path("/cfg/vesk/defaults"));
  }
  {
    ScopedEnvironment env{{"XDG_CONFIG_HOME", "relative"}, {"HOME", "/home/u"}};
    EXPECT_EQ(FileUserDefaults::defaultsDirectory(), std::filesystem::path("/home/u/.config/vesk/defaults"));
  }
  {
    ScopedEnvironment env{{"XDG_CONFIG_HOME", std::nullopt}, {"HOME", std::nullopt}};
    EXPECT_EQ(FileUserDefaults::defaultsDirectory(), std::nullopt);
  }
}

TEST(PreferredLanguagesFromEnvironmentTests, ReadsTheLocaleVariablesInOrder) {
  using Env = std::optional<std::string>;
  struct Case {
    Env language, lcAll, lcMessages, lang;
    std::vector<std::string> expected;
  } cases[] = {
      {{}, {}, {}, "ru_RU.UTF-8", {"ru-RU"}},
      {{}, {}, {}, "sr_RS@latin", {"sr-RS"}},
      {{}, {}, "de_DE.UTF-8", "ru_RU.UTF-8", {"de-DE"}},
      {{}, "en_GB.UTF-8", "de_DE.UTF-8", "ru_RU.UTF-8", {"en-GB"}},
      {"uk:ru_RU:en", {}, {}, "ru_RU.UTF-8", {"uk", "ru-RU", "en"}},
      {"uk::", {}, {}, {}, {"uk"}},
      {"uk", "C", {}, "ru_RU.UTF-8", {}},
      {{}, {}, {}, "C.UTF-8", {}},
      {{}, {}, {}, "POSIX", {}},
      {{}, "", "", "", {}},
      {{}, {}, {}, {}, {}},
  };
  for (const Case& c : cases) {
    ScopedEnvironment env{{"LANGUAGE", c.language}, {"LC_ALL", c.lcAll}, {"LC_MESSAGES", c.lcMessages},
                          {"LANG", c.lang}};
    EXPECT_EQ(preferredLanguagesFromEnvironment(), c.expected) << c.language.value_or("-") << " "
                                                               << c.lang.value_or("-");
  }
}

TEST_F(UserDefaultsTests, AppleLanguagesFallsBackToTheEnvironmentOnlyWhenTheSuiteHasNone) {
  ScopedEnvironment env{{"LANGUAGE", std::nullopt}, {"LC_ALL", std::nullopt}, {"LC_MESSAGES", std::nullopt},
                        {"LANG", "ru_RU.UTF-8"}};
  auto defaults = open();
  EXPECT_EQ(defaults.stringArray("AppleLanguages"), (std::vector<std::string>{"ru-RU"}));
  defaults.set("AppleLanguages", "not an array");
  EXPECT_EQ(defaults.object("AppleLanguages"), PropertyListValue("not an array"));
  defaults.set("AppleLanguages", PropertyListValue::Array{});
  EXPECT_EQ(defaults.stringArray("AppleLanguages"), std::vector<std::string>{});
}

}  // namespace
}  // namespace vesk::platform
