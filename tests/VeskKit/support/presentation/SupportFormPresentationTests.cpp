#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "VeskKit/support/presentation/SupportFormPresentation.hpp"

namespace vesk {
namespace {

using Kind = SupportFormKind;
using Topic = SupportContactTopic;
using Severity = SupportBugSeverity;

// A form that may be sent: signed in, a long enough message, a severity.
SupportFormInput ready(Kind kind) {
  SupportFormInput in;
  in.kind = kind;
  in.topic = Topic::connection;
  in.severity = kind == Kind::bug ? std::optional(Severity::broken) : std::nullopt;
  in.message = "It does not connect";
  in.hasSession = true;
  return in;
}

bool submittable(const SupportFormInput& in) { return SupportFormPresentation(in).canSubmit(); }

TEST(SupportFormPresentationTests, TheMessageNeedsEightCharactersAfterTrimming) {
  const std::string family = "\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7";
  const std::string accented = "e\xCC\x81";
  const struct {
    const char* name;
    std::string message;
    bool ok;
  } cases[] = {
      {"seven letters in blanks", " \n\tabcdefg \r\n", false},
      {"eight letters in blanks", " \n\tabcdefgh \r\n", true},
      {"seven with inner spaces", "ab cd e", false},
      {"seven families", [&] { std::string s; for (int i = 0; i < 7; ++i) s += family; return s; }(), false},
      {"eight families", [&] { std::string s; for (int i = 0; i < 8; ++i) s += family; return s; }(), true},
      {"seven combined accents", [&] { std::string s; for (int i = 0; i < 7; ++i) s += accented; return s; }(), false},
      {"eight combined accents", [&] { std::string s; for (int i = 0; i < 8; ++i) s += accented; return s; }(), true},
      {"only white space", std::string(40, ' ') + "\n\n\xE2\x80\xA8", false},
      {"empty", "", false},
      {"invalid UTF-8 counts as replacement characters", "\xFF\xFE\xFD\xFC\xFB\xFA\xF9\xF8", true},
      {"seven invalid bytes", "\xFF\xFE\xFD\xFC\xFB\xFA\xF9", false},
  };
  for (const auto& c : cases) {
    for (const Kind kind : {Kind::contact, Kind::bug}) {
      SupportFormInput in = ready(kind);
      in.message = c.message;
      EXPECT_EQ(submittable(in), c.ok) << c.name;
    }
  }
  SupportFormInput in = ready(Kind::contact);
  in.message = "  \n hello there \t\n";
  EXPECT_EQ(SupportFormPresentation(in).trimmedMessage(), "hello there");
}

TEST(SupportFormPresentationTests, TheEmailRulesFollowTheSessionAndTheAccount) {
  const struct {
    const char* name;
    bool hasSession;
    std::optional<std::string> accountEmail;
    std::string typedEmail;
    std::string effective;
    std::optional<std::string> replyTo;
    bool ok;
  } cases[] = {
      {"signed in, no e-mail at all", true, std::nullopt, "", "", std::nullopt, true},
      {"signed in with an account e-mail", true, "me@example.com", " typed@example.com ", "me@example.com",
       "me@example.com", true},
      {"signed out with an account e-mail", false, "me@example.com", "", "me@example.com", std::nullopt, true},
      {"an empty account e-mail falls back to the typed one", true, "", "  typed@example.com\n",
       "typed@example.com", std::nullopt, true},
      {"signed out, typed e-mail only", false, std::nullopt, " x ", "x", std::nullopt, true},
      {"signed out, typed blanks only", false, std::nullopt, " \n ", "", std::nullopt, false},
      {"signed out, nothing", false, "", "", "", std::nullopt, false},
      {"an account e-mail is used as it is", true, " me@example.com ", "", " me@example.com ", " me@example.com ",
       true},
  };
  for (const auto& c : cases) {
    SupportFormInput in = ready(Kind::contact);
    in.hasSession = c.hasSession;
    in.accountEmail = c.accountEmail;
    in.typedEmail = c.typedEmail;
    const SupportFormPresentation p(in);
    EXPECT_EQ(p.isSignedIn(), c.hasSession) << c.name;
    EXPECT_EQ(p.effectiveEmail(), c.effective) << c.name;
    EXPECT_EQ(p.replyToAddress(), c.replyTo) << c.name;
    EXPECT_EQ(p.canSubmit(), c.ok) << c.name;
  }
}

TEST(SupportFormPresentationTests, TheBugFormNeedsASeverityAndTheContactFormIgnoresIt) {
  SupportFormInput bug = ready(Kind::bug);
  bug.severity.reset();
  EXPECT_FALSE(submittable(bug));
  EXPECT_EQ(SupportFormPresentation(bug).deflectionCategory(), std::nullopt);
  bug.severity = Severity::mostlyWorks;
  EXPECT_TRUE(submittable(bug));
  EXPECT_EQ(SupportFormPresentation(bug).deflectionCategory(), SupportDeflectionCategory::bugMostlyWorks);
  bug.severity = Severity::broken;
  EXPECT_EQ(SupportFormPresentation(bug).deflectionCategory(), SupportDeflectionCategory::bugBroken);
  bug.topic = Topic::billing;
  EXPECT_EQ(SupportFormPresentation(bug).deflectionCategory(), SupportDeflectionCategory::bugBroken);

  SupportFormInput contact = ready(Kind::contact);
  contact.severity = Severity::broken;
  EXPECT_TRUE(submittable(contact));
  EXPECT_EQ(SupportFormPresentation(contact).deflectionCategory(), SupportDeflectionCategory::connection);
  contact.severity.reset();
  EXPECT_TRUE(submittable(contact));
}

TEST(SupportFormPresentationTests, WhileSendingNeitherFormSubmitsAndTheLabelSaysSo) {
  for (const Kind kind : {Kind::contact, Kind::bug}) {
    SupportFormInput in = ready(kind);
    EXPECT_EQ(SupportFormPresentation(in).submitLabelKey(),
              kind == Kind::bug ? VeskStringKey::support_bug_cta : VeskStringKey::support_form_submit_button);
    in.isSubmitting = true;
    EXPECT_FALSE(SupportFormPresentation(in).canSubmit());
    EXPECT_EQ(SupportFormPresentation(in).submitLabelKey(), VeskStringKey::support_form_submitting);
  }
}

TEST(SupportFormPresentationTests, TheAttachmentRowNeedsABugFormAndASession) {
  const struct {
    Kind kind;
    bool hasSession;
    bool attachment;
    bool diagnostics;
  } cases[] = {{Kind::contact, false, false, false},
               {Kind::contact, true, false, false},
               {Kind::bug, false, false, true},
               {Kind::bug, true, true, true}};
  for (const auto& c : cases) {
    SupportFormInput in = ready(c.kind);
    in.hasSession = c.hasSession;
    EXPECT_EQ(SupportFormPresentation(in).showsAttachmentRow(), c.attachment) << rawValue(c.kind) << c.hasSession;
    EXPECT_EQ(SupportFormPresentation(in).showsDiagnostics(), c.diagnostics) << rawValue(c.kind) << c.hasSession;
  }
}

TEST(SupportFormPresentationTests, TheVocabularyHasItsExactWordsAndKeys) {
  const struct {
    Topic topic;
    const char* id;
    VeskStringKey label;
    SupportDeflectionCategory category;
  } topics[] = {
      {Topic::billing, "billing", VeskStringKey::support_contact_topic_billing, SupportDeflectionCategory::billing},
      {Topic::connection, "connection", VeskStringKey::support_contact_topic_connection,
       SupportDeflectionCategory::connection},
      {Topic::account, "account", VeskStringKey::support_contact_topic_account, SupportDeflectionCategory::account},
      {Topic::other, "other", VeskStringKey::support_contact_topic_other, SupportDeflectionCategory::other},
  };
  ASSERT_EQ(enumerationCases<Topic>.size(), 4u);
  for (std::size_t i = 0; i < 4; ++i) {
    const auto& t = topics[i];
    EXPECT_EQ(enumerationCases<Topic>[i], t.topic);
    EXPECT_EQ(id(t.topic), t.id);
    EXPECT_EQ(enumerationFromWord<Topic>(t.id), t.topic);
    EXPECT_EQ(labelKey(t.topic), t.label);
    EXPECT_EQ(deflectionCategory(t.topic), t.category);
  }
  EXPECT_EQ(enumerationCases<Severity>, (std::array{Severity::mostlyWorks, Severity::broken}));
  EXPECT_EQ(id(Severity::mostlyWorks), "mostlyWorks");
  EXPECT_EQ(labelKey(Severity::mostlyWorks), VeskStringKey::support_bug_severity_mostly_works);
  EXPECT_EQ(labelKey(Severity::broken), VeskStringKey::support_bug_severity_broken);
  for (const char* word : {"Billing", "BILLING", "bug_mostly_works", "mostly_works", ""}) {
    EXPECT_FALSE(enumerationFromWord<Topic>(word)) << word;
    EXPECT_FALSE(enumerationFromWord<Severity>(word)) << word;
  }

  EXPECT_EQ(supportFormKindFromRawValue("contact"), Kind::contact);
  EXPECT_EQ(supportFormKindFromRawValue("bug"), Kind::bug);
  EXPECT_FALSE(supportFormKindFromRawValue("Bug"));
  EXPECT_FALSE(supportFormKindFromRawValue("question"));
  EXPECT_EQ(rawValue(Kind::contact), "contact");
  EXPECT_EQ(ticketKind(Kind::contact), SupportTicketKind::question);
  EXPECT_EQ(ticketKind(Kind::bug), SupportTicketKind::bug);
  EXPECT_EQ(defaultSubjectKey(Kind::contact), VeskStringKey::support_contact_default_subject);
  EXPECT_EQ(defaultSubjectKey(Kind::bug), VeskStringKey::support_bug_mail_subject);
}

TEST(SupportFormPresentationTests, InputsCompareTextsAsUnicodeText) {
  SupportFormInput a = ready(Kind::contact);
  SupportFormInput b = ready(Kind::contact);
  a.message = "caf\xC3\xA9";
  b.message = "cafe\xCC\x81";
  EXPECT_EQ(SupportFormPresentation(a), SupportFormPresentation(b));
  b.accountEmail = "";
  EXPECT_NE(a, b);
}

}  // namespace
}  // namespace vesk
