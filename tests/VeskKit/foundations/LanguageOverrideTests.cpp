/*
 * Checks how LanguageOverride turns a stored language code, or failing that the first
 * AppleLanguages entry, into a resource bundle and a locale. Most tests build it on a fixture
 * bundle with en and ru folders and an in-memory store that counts writes, then inspect both the
 * object and the store. The suite tests use file-backed defaults instead, opened several times and
 * from a forked process, to show that making an instance does not overwrite another writer's
 * value. The last test asks for the bundle from several threads at once.
 */
#include "VeskKit/foundations/LanguageOverride.hpp"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <latch>
#include <thread>
#include <vector>

#include "VeskKit/foundations/VeskStringKey.hpp"
#include "platform/core/AtomicFile.hpp"
#include "tests/support/FixtureBundle.hpp"
#include "tests/support/InMemoryUserDefaults.hpp"
#include "tests/support/ScopedEnvironment.hpp"
#include "tests/support/TemporaryDirectory.hpp"

namespace vesk {
namespace {

using platform::PropertyListValue;
using testing::FixtureBundle;
using testing::InMemoryUserDefaults;

class LanguageOverrideTests : public ::testing::Test {
 protected:
  LanguageOverrideTests() : fixture(PropertyListValue::Dictionary{{"CFBundleIdentifier", "app.vesk.fixture"},
                                                                   {"CFBundleDevelopmentRegion", "en"}}) {
    fixture.localization("en", {{"widget_status_disconnected", "Not protected"}})
        .localization("ru", {{"widget_status_disconnected", "Не защищено"}});
    // Opened after both folders have been added, so the bundle is made from a complete fixture.
    mainBundle = fixture.open();
  }

  std::shared_ptr<InMemoryUserDefaults> defaults(PropertyListValue::Dictionary values = {}) {
    return std::make_shared<InMemoryUserDefaults>(std::move(values));
  }
  // The store is shared with the caller, which can therefore look at its contents and write count
  // after the override has acted on it.
  std::unique_ptr<LanguageOverride> make(const std::shared_ptr<InMemoryUserDefaults>& store) {
    return std::make_unique<LanguageOverride>(store, mainBundle);
  }

  // ICU functions do nothing when they are handed a status that already holds an error. Resetting
  // it for each call keeps one failure from spoiling the lookups after it.
  UErrorCode& status() {
    status_ = U_ZERO_ERROR;
    return status_;
  }

  FixtureBundle fixture;
  std::shared_ptr<const platform::Bundle> mainBundle;
  UErrorCode status_ = U_ZERO_ERROR;
};

TEST_F(LanguageOverrideTests, StoredCodePicksItsFolderAndLocaleAndIsNotWrittenBack) {
  auto store = defaults({{"vesk.languageOverride", "ru"}});
  auto override = make(store);
  EXPECT_EQ(override->code(), "ru");
  EXPECT_EQ(override->bundle()->bundlePath(), fixture.path() / "ru.lproj");
  EXPECT_EQ(localized(VeskStringKey::widget_status_disconnected, *override->bundle()), "Не защищено");
  EXPECT_STREQ(override->locale().getName(), "ru");
  EXPECT_EQ(store->writeCount(), 0) << "storing the text just read would change nothing";
  EXPECT_EQ(store->string("vesk.languageOverride"), "ru");
}

TEST_F(LanguageOverrideTests, WithoutACodeTheFirstAppleLanguageIsUsedUnchanged) {
  // Neither the existing en folder nor the second entry, ru, is tried: the first entry is not
  // shortened and the list is not searched further.
  auto override = make(defaults({{"AppleLanguages", PropertyListValue::Array{"en-US", "ru"}}}));
  EXPECT_EQ(override->code(), std::nullopt);
  EXPECT_EQ(override->bundle(), mainBundle) << "en-US looks only for en-US.lproj";
  EXPECT_EQ(override->locale().toLanguageTag<std::string>(status()), "en-US");

  auto russianFirst = make(defaults({{"AppleLanguages", PropertyListValue::Array{"ru", "en"}}}));
  EXPECT_EQ(russianFirst->bundle()->bundlePath(), fixture.path() / "ru.lproj");
}

TEST_F(LanguageOverrideTests, UnusableAppleLanguagesGiveTheMainBundleAndTheDefaultLocale) {
  // A usable value is a non-empty array of texts. These are a bare text, an empty array, an array
  // spoiled by one number although its first entry is ru, and a dictionary.
  const PropertyListValue unusable[] = {
      PropertyListValue("ru"),
      PropertyListValue(PropertyListValue::Array{}),
      PropertyListValue(PropertyListValue::Array{"ru", 1}),
      PropertyListValue(PropertyListValue::Dictionary{{"0", "ru"}}),
  };
  for (const auto& value : unusable) {
    auto override = make(defaults({{"AppleLanguages", value}}));
    EXPECT_EQ(override->bundle(), mainBundle);
    EXPECT_EQ(override->locale(), icu::Locale::getDefault());
  }
  auto absent = make(defaults());
  EXPECT_EQ(absent->bundle(), mainBundle);
  EXPECT_EQ(absent->locale(), icu::Locale::getDefault());
}

TEST_F(LanguageOverrideTests, StoredValueThatIsNotTextReadsAsNoneAndIsRemoved) {
  // An array holding ru is not unwrapped, and 7 and true are not converted to text. Making the
  // override is enough to remove the key.
  for (const PropertyListValue& value : {PropertyListValue(PropertyListValue::Array{"ru"}), PropertyListValue(7),
                                         PropertyListValue(true)}) {
    auto store = defaults({{"vesk.languageOverride", value}});
    auto override = make(store);
    EXPECT_EQ(override->code(), std::nullopt);
    EXPECT_EQ(store->object("vesk.languageOverride"), std::nullopt);
  }
}

TEST_F(LanguageOverrideTests, AssignmentWritesEveryTimeButNotifiesOnlyOnChange) {
  auto store = defaults({{"vesk.languageOverride", "ru"}});
  auto override = make(store);
  int told = 0;
  std::optional<std::string> seen;
  auto observation = override->observe(LanguageOverride::Member::code, [&] {
    ++told;
    // Reading the code inside the callback shows that the new value is already in place when
    // observers are told.
    seen = override->code();
  });
  // Counting from here keeps the checks independent of writes made earlier. The four assignments
  // below add exactly four writes, the two removals included, but just two notifications.
  const int writesBefore = store->writeCount();

  override->setCode("ru");
  EXPECT_EQ(told, 0);
  EXPECT_EQ(store->writeCount(), writesBefore + 1);

  override->setCode("de");
  EXPECT_EQ(told, 1);
  EXPECT_EQ(seen, "de");
  EXPECT_EQ(store->string("vesk.languageOverride"), "de");

  override->setCode(std::nullopt);
  EXPECT_EQ(told, 2);
  EXPECT_EQ(store->object("vesk.languageOverride"), std::nullopt);

  override->setCode(std::nullopt);
  EXPECT_EQ(told, 2);
  EXPECT_EQ(store->writeCount(), writesBefore + 4);
}

TEST_F(LanguageOverrideTests, PinningChangesTheCodeButNotTheStore) {
  auto store = defaults({{"vesk.languageOverride", "en"}});
  auto override = make(store);
  int told = 0;
  auto observation = override->observe(LanguageOverride::Member::code, [&] { ++told; });

  // Pinning notifies like an assignment, yet the store keeps en. A later setCode writes again as
  // usual, and pinning nullopt clears the code in memory without removing the stored de.
  override->pinInMemory("ru");
  EXPECT_EQ(override->code(), "ru");
  EXPECT_EQ(told, 1);
  EXPECT_EQ(store->string("vesk.languageOverride"), "en");
  EXPECT_EQ(make(store)->code(), "en") << "the next launch reads the stored value";

  override->setCode("de");
  EXPECT_EQ(store->string("vesk.languageOverride"), "de");

  override->pinInMemory(std::nullopt);
  EXPECT_EQ(override->code(), std::nullopt);
  EXPECT_EQ(store->string("vesk.languageOverride"), "de");
}

TEST_F(LanguageOverrideTests, CodeWithoutAFolderGivesTheMainBundleAndIgnoresAppleLanguages) {
  // A stored code wins even when it has no folder: the ru folder that AppleLanguages points to is
  // not used, and the locale is still made from xx.
  auto override = make(defaults({{"vesk.languageOverride", "xx"}, {"AppleLanguages", PropertyListValue::Array{"ru"}}}));
  EXPECT_EQ(override->bundle(), mainBundle);
  EXPECT_STREQ(override->locale().getName(), "xx");
}

TEST_F(LanguageOverrideTests, CodeThatNamesAPathFindsNoFolder) {
  // This folder really exists, so the code "nested/ru" would find it if codes were simply joined
  // to the bundle's path.
  std::filesystem::create_directories(fixture.path() / "nested" / "ru.lproj");
  for (const char* code : {"../ru", "nested/ru", "..", "ru/../ru", "nested\\ru", ""}) {
    auto override = make(defaults({{"vesk.languageOverride", code}}));
    EXPECT_EQ(override->bundle(), mainBundle) << code;
  }
}

TEST_F(LanguageOverrideTests, FormattingLocaleKeepsTheSystemsRegionalChoices) {
  auto override = make(defaults({{"vesk.languageOverride", "ru"}}));
  // Language comes from the code and region from the system, giving ru with US. The hour cycle and
  // calendar that en_US merely implies are written out in the result as h12 and gregorian.
  const icu::Locale system("en_US");
  const icu::Locale result = override->formattingLocale(system);
  EXPECT_STREQ(result.getLanguage(), "ru");
  EXPECT_STREQ(result.getCountry(), "US");
  EXPECT_EQ(result.getKeywordValue<std::string>("hours", status()), "h12");
  EXPECT_EQ(result.getKeywordValue<std::string>("calendar", status()), "gregorian");

  // Choices the system locale states explicitly are carried over as they are, here h23 in place of
  // a default.
  const icu::Locale chosen("de_DE@calendar=buddhist;currency=JPY;hours=h23");
  const icu::Locale kept = override->formattingLocale(chosen);
  EXPECT_STREQ(kept.getLanguage(), "ru");
  EXPECT_STREQ(kept.getCountry(), "DE");
  EXPECT_EQ(kept.getKeywordValue<std::string>("hours", status()), "h23");
  EXPECT_EQ(kept.getKeywordValue<std::string>("calendar", status()), "buddhist");
  EXPECT_EQ(kept.getKeywordValue<std::string>("currency", status()), "JPY");

  // The script is taken from the code along with the language, but its region RS gives way to the
  // system's US.
  override->setCode("sr-Latn-RS");
  const icu::Locale script = override->formattingLocale(system);
  EXPECT_STREQ(script.getLanguage(), "sr");
  EXPECT_STREQ(script.getScript(), "Latn");
  EXPECT_STREQ(script.getCountry(), "US");
}

TEST_F(LanguageOverrideTests, FormattingLocaleWithoutCodeFollowsTheMainBundlesLocalization) {
  auto override = make(defaults({{"AppleLanguages", PropertyListValue::Array{"xx"}}}));
  // With no code stored and no xx folder, the environment decides which localization the main
  // bundle prefers. ru is chosen, so the en_GB passed in changes its language.
  testing::ScopedEnvironment env{{"LANGUAGE", "ru"}, {"LC_ALL", std::nullopt}, {"LANG", "ru_RU.UTF-8"}};
  EXPECT_STREQ(override->formattingLocale(icu::Locale("en_GB")).getLanguage(), "ru");

  // A bundle without localizations offers no language to apply, so the system locale must come
  // back whole, calendar keyword included.
  FixtureBundle bare;
  LanguageOverride noLocalizations(defaults(), bare.open());
  const icu::Locale system("en_US@calendar=japanese");
  EXPECT_EQ(noLocalizations.formattingLocale(system), system);
}

TEST_F(LanguageOverrideTests, ReleasingWritesNothing) {
  auto store = defaults({{"vesk.languageOverride", "ru"}});
  auto override = make(store);
  const int writes = store->writeCount();
  // Destroys the override while the test still holds the store, so a write made on destruction
  // would be counted.
  override.reset();
  EXPECT_EQ(store->writeCount(), writes);
  EXPECT_EQ(store->string("vesk.languageOverride"), "ru");
}

class LanguageOverrideSuiteTests : public LanguageOverrideTests {
 protected:
  // Each call makes a new object over the same folder and so acts as a separate opener of the same
  // stored defaults.
  std::shared_ptr<platform::FileUserDefaults> suite() const {
    return std::make_shared<platform::FileUserDefaults>("app.vesk.widget", folder.path());
  }

  testing::TemporaryDirectory folder;
};

TEST_F(LanguageOverrideSuiteTests, MakingAnInstanceNeverUndoesWhatAnotherWriterStored) {
  // These cover both ways a new instance could do harm: writing back the ru it had read, or
  // removing a value because it had seen an array there.
  const PropertyListValue openedWith[] = {PropertyListValue("ru"), PropertyListValue(PropertyListValue::Array{"ru"})};
  for (const auto& value : openedWith) {
    suite()->set(LanguageOverride::storageKey, value);
    auto opened = suite();  // as a render opens the widget's defaults
    suite()->set(LanguageOverride::storageKey, "de");  // the app changes the language meanwhile
    // `opened` was made before de was stored, so the override may be working from an outdated
    // view.
    LanguageOverride override(opened, mainBundle);
    EXPECT_EQ(suite()->string(LanguageOverride::storageKey), "de");
  }

  // A value that is not a text is removed while it is still the stored one.
  suite()->set(LanguageOverride::storageKey, 7);
  LanguageOverride override(suite(), mainBundle);
  EXPECT_EQ(override.code(), std::nullopt);
  EXPECT_EQ(suite()->object(LanguageOverride::storageKey), std::nullopt);
}

TEST_F(LanguageOverrideSuiteTests, ConcurrentChangesInAnotherProcessAreNeverUndone) {
  // The child plays the widget: it makes an override on freshly opened
  // defaults again and again, as every render does, while the parent, the
  // app, changes the language and reads back each change at once.
  const auto done = folder.path() / "done";
  // The pipe holds the parent back until the child has finished its first render; otherwise all
  // the changes could be over before the two ever overlap.
  int started[2];
  ASSERT_EQ(::pipe(started), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  // The child must not leave this block by returning, or it would run on as a second copy of the
  // test program and tear down the fixture the parent still uses. _exit also skips exit handlers.
  if (child == 0) {
    ::close(started[0]);
    int renders = 0;
    while (!std::filesystem::exists(done)) {
      LanguageOverride widget(suite(), mainBundle);
      if (++renders == 1) {
        [[maybe_unused]] const ssize_t n = ::write(started[1], "x", 1);
      }
    }
    ::_exit(0);
  }
  ::close(started[1]);
  char signal = 0;
  // Blocks until the child's byte arrives. The parent has closed its own write end, so a child
  // that died early gives end of file, and a failed assertion, instead of a hang.
  ASSERT_EQ(::read(started[0], &signal, 1), 1);
  ::close(started[0]);

  LanguageOverride app(suite(), mainBundle);
  const char* const codes[] = {"ru", "de", "en"};
  int undone = 0;
  for (int i = 0; i < 250; ++i) {
    const std::string code = codes[i % 3];
    app.setCode(code);
    // Reads through a newly opened suite, not through `app`. Mismatches are counted rather than
    // asserted, so the loop runs to its end and the child still gets the file that stops it.
    if (suite()->string(LanguageOverride::storageKey) != code) ++undone;
  }
  platform::writeFileAtomically(done, "");
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(undone, 0);
  // The last round has i = 249, and 249 % 3 is 0, so ru must be the stored value.
  EXPECT_EQ(suite()->string(LanguageOverride::storageKey), codes[249 % 3]);
}

TEST_F(LanguageOverrideTests, BundleMayBeAskedFromSeveralThreadsAtOnce) {
  // Views ask for the bundle while they lay out, on whatever thread draws.
  constexpr int threads = 8;
  // Each round makes a new override, so the threads meet on its first bundle request; repeating
  // this gives a race more chances to appear.
  for (int round = 0; round < 20; ++round) {
    auto override = make(defaults({{"vesk.languageOverride", "ru"}}));
    std::latch start(threads);
    // Sized beforehand so that each thread writes its own element without a lock. The joins below
    // make those writes visible before they are read.
    std::vector<std::shared_ptr<const platform::Bundle>> seen(threads);
    std::vector<std::thread> askers;
    for (int t = 0; t < threads; ++t) {
      askers.emplace_back([&, t] {
        start.arrive_and_wait();
        seen[t] = override->bundle();
      });
    }
    for (auto& asker : askers) asker.join();
    for (const auto& bundle : seen) {
      ASSERT_TRUE(bundle);
      // Compares addresses, so two separate bundles for the same folder would fail even though
      // their paths are equal.
      EXPECT_EQ(bundle.get(), seen.front().get()) << "one bundle per language folder";
      EXPECT_EQ(bundle->bundlePath(), fixture.path() / "ru.lproj");
    }
  }
}

}  // namespace
}  // namespace vesk
