#include "VeskKit/account/presentation/DeleteAccountPresentation.hpp"

#include <gtest/gtest.h>

namespace vesk {
namespace {

using K = VeskStringKey;

DeleteAccountState ready(std::int64_t days, bool stopsAutomatically,
                         std::optional<std::vector<std::string>> stores = std::nullopt) {
  return DeleteAccountState::ready(DeletionPreview(days > 0, std::nullopt, days, stopsAutomatically, std::move(stores)));
}

struct ExpectedDeletion {
  bool showsPaidTimeWarning;
  std::int64_t daysRemaining;
  std::optional<K> storeWarningKey;
  bool confirmationMatches;
  bool canDelete;
  std::optional<K> errorKey;
  bool showsMismatch;
  bool isBusy;
};

TEST(DeleteAccountPresentationTests, EveryStateTypedTextAndEmail) {
  struct Case {
    const char* name;
    DeleteAccountState state;
    std::string typed;
    std::optional<std::string> email;
    ExpectedDeletion expected;
  };
  const auto appstore = K::account_delete_store_warning_appstore;
  const auto play = K::account_delete_store_warning_play;
  const std::vector<Case> cases = {
      {"ready, nothing left, nothing typed", ready(0, true), "", "anna@example.com",
       {false, 0, std::nullopt, false, false, std::nullopt, false, false}},
      {"ready, days left, matching in other case with a line break", ready(12, false, {{"google_play", "Apple"}}),
       "Anna@Example.COM\n", "anna@example.com", {true, 12, appstore, true, true, std::nullopt, false, false}},
      {"apple wins wherever it stands", ready(12, false, {{"apple", "google_play"}}), "", "a@x.com",
       {true, 12, appstore, false, false, std::nullopt, false, false}},
      {"billing stops by itself", ready(12, true, {{"apple"}}), "", "a@x.com",
       {true, 12, std::nullopt, false, false, std::nullopt, false, false}},
      {"google play only", ready(3, false, {{"GOOGLE_PLAY"}}), "", "a@x.com",
       {true, 3, play, false, false, std::nullopt, false, false}},
      {"other stores only", ready(3, false, {{"stripe", "apple store", "googleplay"}}), "", "a@x.com",
       {true, 3, std::nullopt, false, false, std::nullopt, false, false}},
      {"no store list", ready(3, false), "", "a@x.com", {true, 3, std::nullopt, false, false, std::nullopt, false, false}},
      {"empty store list", ready(3, false, std::vector<std::string>{}), "", "a@x.com",
       {true, 3, std::nullopt, false, false, std::nullopt, false, false}},
      {"leading spaces trimmed from the typed text only", ready(0, true), "  a@x.com", "a@x.com",
       {false, 0, std::nullopt, true, true, std::nullopt, false, false}},
      {"the stored e-mail is not trimmed", ready(0, true), " a@x.com", " a@x.com",
       {false, 0, std::nullopt, false, false, std::nullopt, true, false}},
      {"leading line breaks and tabs trimmed", ready(0, true), "\n\t a@x.com \r\n", "a@x.com",
       {false, 0, std::nullopt, true, true, std::nullopt, false, false}},
      {"only spaces typed", ready(0, true), "   ", "a@x.com",
       {false, 0, std::nullopt, false, false, std::nullopt, true, false}},
      {"something else typed", ready(0, true), "b@x.com", "a@x.com",
       {false, 0, std::nullopt, false, false, std::nullopt, true, false}},
      {"capital E acute against small, decomposed", ready(0, true), "\u00C9mile@x.com", "e\u0301mile@x.com",
       {false, 0, std::nullopt, true, true, std::nullopt, false, false}},
      {"full case folding", ready(0, true), "STRASSE@x.com", "stra\u00DFe@x.com",
       {false, 0, std::nullopt, true, true, std::nullopt, false, false}},
      {"no e-mail, something typed", ready(0, true), "a@x.com", std::nullopt,
       {false, 0, std::nullopt, false, false, std::nullopt, true, false}},
      {"empty e-mail, something typed", ready(0, true), "a@x.com", "",
       {false, 0, std::nullopt, false, false, std::nullopt, true, false}},
      {"no e-mail, nothing typed", ready(0, true), "", std::nullopt,
       {false, 0, std::nullopt, false, false, std::nullopt, false, false}},
      {"matching while loading", DeleteAccountState::loading(), "a@x.com", "a@x.com",
       {false, 0, std::nullopt, true, false, std::nullopt, false, true}},
      {"mismatch while loading", DeleteAccountState::loading(), "b", "a@x.com",
       {false, 0, std::nullopt, false, false, std::nullopt, true, true}},
      {"matching while deleting", DeleteAccountState::deleting(), "a@x.com", "a@x.com",
       {false, 0, std::nullopt, true, false, std::nullopt, false, true}},
      {"matching when done", DeleteAccountState::done(), "a@x.com", "a@x.com",
       {false, 0, std::nullopt, true, false, std::nullopt, false, false}},
      {"billing not stopped", DeleteAccountState::failed(DeleteAccountFailure::billingNotStopped), "a@x.com", "a@x.com",
       {false, 0, std::nullopt, true, false, K::account_delete_error_billing, false, false}},
      {"preview unavailable", DeleteAccountState::failed(DeleteAccountFailure::previewUnavailable), "", "a@x.com",
       {false, 0, std::nullopt, false, false, K::account_delete_error_generic, false, false}},
      {"generic failure", DeleteAccountState::failed(DeleteAccountFailure::generic), "", "a@x.com",
       {false, 0, std::nullopt, false, false, K::account_delete_error_generic, false, false}},
  };
  for (const Case& c : cases) {
    const DeleteAccountPresentation p(c.state, c.typed, c.email);
    const ExpectedDeletion& e = c.expected;
    EXPECT_EQ(p.preview().has_value(), c.state.kind() == DeleteAccountState::Kind::ready) << c.name;
    EXPECT_EQ(p.showsPaidTimeWarning(), e.showsPaidTimeWarning) << c.name;
    EXPECT_EQ(p.daysRemaining(), e.daysRemaining) << c.name;
    EXPECT_EQ(p.storeWarningKey(), e.storeWarningKey) << c.name;
    EXPECT_EQ(p.confirmationMatches(), e.confirmationMatches) << c.name;
    EXPECT_EQ(p.canDelete(), e.canDelete) << c.name;
    EXPECT_EQ(p.errorKey(), e.errorKey) << c.name;
    EXPECT_EQ(p.showsMismatch(), e.showsMismatch) << c.name;
    EXPECT_EQ(p.isBusy(), e.isBusy) << c.name;
  }
}

TEST(DeleteAccountPresentationTests, StatesCompareWithTheirPayloads) {
  EXPECT_EQ(ready(3, true), ready(3, true));
  EXPECT_NE(ready(3, true), ready(4, true));
  EXPECT_NE(ready(3, true, std::vector<std::string>{}), ready(3, true));
  EXPECT_NE(DeleteAccountState::failed(DeleteAccountFailure::generic),
            DeleteAccountState::failed(DeleteAccountFailure::billingNotStopped));
  EXPECT_NE(DeleteAccountState::loading(), DeleteAccountState::deleting());
  EXPECT_FALSE(DeleteAccountState::done().preview());
  EXPECT_FALSE(DeleteAccountState::done().failure());
  EXPECT_EQ(DeleteAccountState::failed(DeleteAccountFailure::generic).failure(), DeleteAccountFailure::generic);
  EXPECT_NE(DeleteAccountPresentation(ready(3, true), "a", "a@x.com"), DeleteAccountPresentation(ready(3, true), "A", "a@x.com"));
  EXPECT_EQ(DeleteAccountPresentation(ready(3, true), "\u00E9", "a@x.com"),
            DeleteAccountPresentation(ready(3, true), "e\u0301", "a@x.com"));
  EXPECT_NE(DeleteAccountPresentation(ready(3, true), "a", "a@x.com"), DeleteAccountPresentation(ready(3, true), "a", std::nullopt));
}

}  // namespace
}  // namespace vesk
