#include "platform/store/UserDefaults.hpp"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <thread>

#include "platform/core/AtomicFile.hpp"
#include "tests/support/ScopedEnvironment.hpp"
#include "tests/support/TemporaryDirectory.hpp"

namespace vesk::platform {
namespace {

using testing::ScopedEnvironment;
using testing::TemporaryDirectory;

class UserDefaultsTests : public ::testing::Test {
 protected:
  FileUserDefaults open(const std::string& suite = "group.app.vesk") { return FileUserDefaults(suite, dir.path()); }
  std::filesystem::path file(const std::string& suite = "group.app.vesk") { return dir.path() / (suite + ".plist"); }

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

TEST_F(UserDefaultsTests, UnreadableFileReadsEmptyAndStaysUntilAWrite) {
  for (const std::string& garbage : {std::string("not a plist"), std::string("bplist00\x01\x02", 10),
                                    xmlPropertyList(PropertyListValue::Array{"not", "a", "dictionary"})}) {
    writeFileAtomically(file(), garbage);
    {
      auto defaults = open();
      EXPECT_EQ(defaults.object("vesk.languageOverride"), std::nullopt);
    }
    EXPECT_EQ(readFile(file()), garbage) << "opening and reading must not touch the file";

    auto defaults = open();
    EXPECT_TRUE(defaults.set("vesk.languageOverride", "ru"));
    EXPECT_EQ(open().string("vesk.languageOverride"), "ru");
  }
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
