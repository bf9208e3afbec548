#include <string>

#include <gtest/gtest.h>

#include "VeskKit/foundations/VeskJSON.hpp"
#include "VeskKit/support/wire/SupportContactRequest.hpp"
#include "VeskKit/support/wire/SupportContactResponse.hpp"
#include "VeskKit/support/wire/SupportLimits.hpp"
#include "VeskKit/support/wire/SupportPlatform.hpp"
#include "VeskKit/support/wire/SupportReplyRequest.hpp"
#include "tests/support/WireDocument.hpp"

namespace vesk {
namespace {

using testing::decodeWire;
using testing::decodingFailure;
using testing::Document;
using testing::edited;

SupportDiagnostics diagnostics() { return SupportDiagnostics("macOS 14.4", "MacBookAir10,1", "wifi", "2.1.0"); }

Document fullRequest() {
  return {{"kind", "bug"},
          {"subject", "Crash"},
          {"body", "It crashes on start"},
          {"contact_email", "a@example.com"},
          {"app_version", "2.1.0"},
          {"platform", "ios"},
          {"locale", "de-DE"},
          {"diagnostics", {{"os", "macOS 14.4"}, {"device", "MacBookAir10,1"}, {"network_kind", "wifi"},
                           {"app_version", "2.1.0"}}}};
}

TEST(SupportRequestTypesTests, AContactRequestWritesOnlyWhatItHolds) {
  EXPECT_EQ(VeskJSON::encoder().encode(SupportContactRequest(SupportTicketKind::question, "Hi", "Text")),
            R"({"kind":"question","subject":"Hi","body":"Text"})");
  EXPECT_EQ(VeskJSON::encoder().encode(SupportContactRequest(SupportTicketKind::feedback, "", "", std::string(""))),
            R"({"kind":"feedback","subject":"","body":"","contact_email":""})");
  const SupportContactRequest full(SupportTicketKind::bug, "Crash", "It crashes on start", "a@example.com", "2.1.0",
                                   std::string(SupportPlatform::apple), "de-DE", diagnostics());
  EXPECT_EQ(VeskJSON::encoder().encode(full),
            R"({"kind":"bug","subject":"Crash","body":"It crashes on start","contact_email":"a@example.com",)"
            R"("app_version":"2.1.0","platform":"ios","locale":"de-DE","diagnostics":{"os":"macOS 14.4",)"
            R"("device":"MacBookAir10,1","network_kind":"wifi","app_version":"2.1.0"}})");
  EXPECT_EQ(decodeWire<SupportContactRequest>(fullRequest()), full);
}

TEST(SupportRequestTypesTests, AContactRequestReadsStrictly) {
  testing::expectRequired<SupportContactRequest>(fullRequest(), {
                                                                    {{"kind"}, 1},
                                                                    {{"subject"}, 1},
                                                                    {{"body"}, Document::array()},
                                                                    {{"diagnostics", "os"}, 1},
                                                                    {{"diagnostics", "device"}, 1},
                                                                    {{"diagnostics", "network_kind"}, 1},
                                                                    {{"diagnostics", "app_version"}, 1},
                                                                });
  const SupportContactRequest full = decodeWire<SupportContactRequest>(fullRequest());
  const struct {
    const char* key;
    void (*clear)(SupportContactRequest&);
  } optionals[] = {
      {"contact_email", [](SupportContactRequest& r) { r.contactEmail.reset(); }},
      {"app_version", [](SupportContactRequest& r) { r.appVersion.reset(); }},
      {"platform", [](SupportContactRequest& r) { r.platform.reset(); }},
      {"locale", [](SupportContactRequest& r) { r.locale.reset(); }},
      {"diagnostics", [](SupportContactRequest& r) { r.diagnostics.reset(); }},
  };
  for (const auto& o : optionals) {
    SupportContactRequest expected = full;
    o.clear(expected);
    EXPECT_EQ(decodeWire<SupportContactRequest>(edited(fullRequest(), {o.key}, std::nullopt)), expected) << o.key;
    EXPECT_EQ(decodeWire<SupportContactRequest>(edited(fullRequest(), {o.key}, Document(nullptr))), expected) << o.key;
    EXPECT_TRUE(decodingFailure<SupportContactRequest>(edited(fullRequest(), {o.key}, Document(3)))) << o.key;
  }
  // Free text in a ticket row, but a request's kind is one of its three words.
  EXPECT_TRUE(decodingFailure<SupportContactRequest>(edited(fullRequest(), {"kind"}, Document("complaint"))));
  EXPECT_TRUE(decodingFailure<SupportContactRequest>(edited(fullRequest(), {"kind"}, Document("Bug"))));
}

TEST(SupportRequestTypesTests, ReceiptAndReplyReadAndWriteTheirMembers) {
  const SupportContactResponse receipt =
      decodeWire<SupportContactResponse>({{"id", "tk_9"}, {"received_at", "2026-03-01T10:00:00Z"}, {"queue", 2}});
  EXPECT_EQ(receipt, SupportContactResponse("tk_9", *VeskJSON::rfc3339("2026-03-01T10:00:00Z")));
  EXPECT_EQ(VeskJSON::encoder().encode(receipt), R"({"id":"tk_9","received_at":"2026-03-01T10:00:00.000Z"})");
  testing::expectRequired<SupportContactResponse>({{"id", "tk_9"}, {"received_at", "2026-03-01T10:00:00Z"}},
                                                  {{{"id"}, 9}, {{"received_at"}, 9}});
  EXPECT_TRUE(decodingFailure<SupportContactResponse>({{"id", "tk_9"}, {"received_at", "1 March"}}));

  EXPECT_EQ(VeskJSON::encoder().encode(SupportReplyRequest("Thanks / bye")), R"({"body":"Thanks \/ bye"})");
  EXPECT_EQ(decodeWire<SupportReplyRequest>({{"body", "x"}}), SupportReplyRequest("x"));
  testing::expectRequired<SupportReplyRequest>({{"body", "x"}}, {{{"body"}, false}});
}

TEST(SupportRequestTypesTests, TextsCompareAsUnicodeText) {
  EXPECT_EQ(SupportReplyRequest("caf\xC3\xA9"), SupportReplyRequest("cafe\xCC\x81"));
  EXPECT_NE(SupportReplyRequest("cafe"), SupportReplyRequest("caf\xC3\xA9"));
  EXPECT_EQ(SupportContactRequest(SupportTicketKind::bug, "\xC3\x85", "b", "caf\xC3\xA9"),
            SupportContactRequest(SupportTicketKind::bug, "A\xCC\x8A", "b", "cafe\xCC\x81"));
  EXPECT_NE(SupportContactRequest(SupportTicketKind::bug, "s", "b", std::string("")),
            SupportContactRequest(SupportTicketKind::bug, "s", "b"));
}

// {"os":"","device":"","network_kind":"","app_version":""} is 56 bytes.
TEST(SupportRequestTypesTests, DiagnosticsFitTheServerCapByTheirEncodedBytes) {
  const auto withOS = [](std::string os) { return SupportDiagnostics(std::move(os), "", "", ""); };
  const platform::json::JSONEncoder kit = VeskJSON::encoder();
  const struct {
    const char* name;
    SupportDiagnostics diagnostics;
    platform::json::JSONEncoder encoder;
    bool fits;
  } cases[] = {
      {"1024 bytes", withOS(std::string(968, 'a')), kit, true},
      {"1025 bytes", withOS(std::string(969, 'a')), kit, false},
      {"1024 bytes with the slash escaped", withOS("/" + std::string(966, 'a')), kit, true},
      {"1024 bytes of text, 1025 written", withOS("/" + std::string(967, 'a')), kit, false},
      {"small", diagnostics(), kit, true},
      {"1024 bytes with the platform's default date rule", withOS(std::string(968, 'a')), {}, true},
      {"invalid UTF-8 cannot be written", withOS("\xFF"), kit, false},
  };
  for (const auto& c : cases) EXPECT_EQ(c.diagnostics.fitsServerCap(c.encoder), c.fits) << c.name;
}

TEST(SupportRequestTypesTests, LimitsAreTheControlPlanes) {
  EXPECT_EQ(SupportLimits::subjectBytes, 200u);
  EXPECT_EQ(SupportLimits::bodyBytes, 5000u);
  EXPECT_EQ(SupportLimits::contactEmailBytes, 254u);
  EXPECT_EQ(SupportLimits::appVersionBytes, 32u);
  EXPECT_EQ(SupportLimits::localeBytes, 35u);
  EXPECT_EQ(SupportLimits::diagnosticsBytes, 1024u);
  EXPECT_EQ(SupportLimits::replyBodyRunes, 5000u);
  EXPECT_EQ(SupportLimits::minimumBodyCharacters, 8u);
  EXPECT_EQ(SupportLimits::attachmentBytes, 3145728u);
  EXPECT_EQ(SupportLimits::attachmentMIMETypes(), (std::vector<std::string>{"image/png", "image/jpeg", "image/webp"}));
  EXPECT_EQ(&SupportLimits::attachmentMIMETypes(), &SupportLimits::attachmentMIMETypes());
  EXPECT_EQ(SupportPlatform::apple, "ios");
}

}  // namespace
}  // namespace vesk
