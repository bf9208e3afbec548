/*
 * Checks the JSON that device requests are written as and the typed answers read back from JSON.
 * Requests go through VeskJSON's encoder and are compared as whole strings, so a change of
 * escaping or member order shows. Answers start as parsed documents, often one good document with
 * a single member edited, and go through decodeWire, decodingFailure or expectRequired. The dates
 * in the good answers denote one shared instant, newYear, however they are spelled. The last test
 * leaves JSON aside and looks at what an invitation prints about itself.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "VeskKit/control_plane/devices/CrossDeviceApproveRequest.hpp"
#include "VeskKit/control_plane/devices/CrossDeviceApproved.hpp"
#include "VeskKit/control_plane/devices/CrossDeviceInvite.hpp"
#include "VeskKit/control_plane/devices/CrossDevicePending.hpp"
#include "VeskKit/control_plane/devices/DeviceLabelRequest.hpp"
#include "VeskKit/control_plane/devices/DeviceRevokeResponse.hpp"
#include "VeskKit/foundations/VeskJSON.hpp"
#include "tests/support/WireDocument.hpp"

namespace vesk {
namespace {

using testing::Document;
using testing::decodeWire;
using testing::decodingFailure;
using testing::expectRequired;

// 2027-01-01T00:00:00Z.
const Date newYear = Date::fromUnixSeconds(1798761600);

// Uses the library's own encoder rather than a test one, so the expected strings below pin its
// escaping as well as each type's member names.
template <class T>
std::string written(const T& value) {
  return VeskJSON::encoder().encode(value);
}

// Texts reach the wire as given: the outer spaces of a label, an empty label and an empty pairing
// code all survive. Only JSON escaping alters them: the slash in "P/1 2" is written as \/, while
// the two UTF-8 bytes of the accented letter stay raw.
TEST(DevicesWireTests, RequestsAreOneMemberObjectsWithTheirTextsUnchanged) {
  const struct {
    std::string json;
    const char* expected;
  } cases[] = {
      {written(CrossDeviceApproveRequest::withUserCode("bcdf-ghjk")), R"({"user_code":"bcdf-ghjk"})"},
      {written(CrossDeviceApproveRequest::withPairingCode("P/1 2")), R"({"pairing_code":"P\/1 2"})"},
      {written(CrossDeviceApproveRequest::withPairingCode("")), R"({"pairing_code":""})"},
      {written(DeviceLabelRequest{""}), R"({"label":""})"},
      {written(DeviceLabelRequest{"  Ann's Mac \xc3\xa9  "}), "{\"label\":\"  Ann's Mac \xc3\xa9  \"}"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.json, c.expected);
}

TEST(DevicesWireTests, AnswersReadTheirMembersAndIgnoreOthers) {
  // Fractional seconds are accepted in a date, and the unknown member "x" must not fail the
  // decoding.
  const auto invite = decodeWire<CrossDeviceInvite>(
      Document::parse(R"({"invite_token":"it","expires_at":"2027-01-01T00:00:00.000Z","qr_payload":"q","x":1})"));
  EXPECT_EQ(invite, (CrossDeviceInvite{"it", newYear, "q"}));

  // Three in the morning at +03:00 is midnight UTC, so this text has to give newYear; dropping the
  // offset would put it three hours late.
  const auto approved = decodeWire<CrossDeviceApproved>(
      Document::parse(R"({"device_id":"d-2","platform":"tvos","paired_at":"2027-01-01T03:00:00+03:00"})"));
  EXPECT_EQ(approved, (CrossDeviceApproved{"d-2", "tvos", newYear}));

  // The status is free text, not a closed set of words. The count 3.0 is written with a fraction
  // part but is a whole number, so it reads as 3.
  const auto revoked = decodeWire<DeviceRevokeResponse>(Document::parse(R"({"status":"whatever","count":3.0})"));
  EXPECT_EQ(revoked, (DeviceRevokeResponse{"whatever", 3}));
}

// Only user_code may be left out. The label has to be present, but labelIfAny() turns an empty one
// into no label.
TEST(DevicesWireTests, APendingAnswersUserCodeIsOptionalAndAnEmptyLabelIsNoLabel) {
  const Document full = Document::parse(R"({"platform":"tvos","device_label":"Den TV","device_class":"tv",)"
                                        R"("user_code":"BCDF-GHJK","requested_at":"2027-01-01T00:00:00Z"})");
  const auto pending = decodeWire<CrossDevicePending>(full);
  EXPECT_EQ(pending, (CrossDevicePending{"tvos", "Den TV", "tv", "BCDF-GHJK", newYear}));
  EXPECT_EQ(pending.labelIfAny(), "Den TV");

  // The two ways of having no code: no document at all for the member, and a JSON null. Both must
  // decode to nullopt instead of failing.
  for (const std::optional<Document>& userCode : {std::optional<Document>(), std::optional(Document(nullptr))}) {
    EXPECT_EQ(decodeWire<CrossDevicePending>(testing::edited(full, {"user_code"}, userCode)).userCode, std::nullopt);
  }
  const auto unlabelled = decodeWire<CrossDevicePending>(testing::edited(full, {"device_label"}, Document("")));
  EXPECT_EQ(unlabelled.labelIfAny(), std::nullopt);
  // Optional does not mean lenient: a code of the wrong type fails the answer instead of being
  // read as absent.
  EXPECT_TRUE(decodingFailure<CrossDevicePending>(testing::edited(full, {"user_code"}, Document(7))));
}

// Each entry pairs a member's path with a value of the wrong type for it. The documents are
// otherwise complete, so a failure can only come from the member being changed.
TEST(DevicesWireTests, EveryRequiredMemberFailsTheWholeAnswerWhenMissingNullOrMistyped) {
  expectRequired<CrossDeviceInvite>(
      Document::parse(R"({"invite_token":"it","expires_at":"2027-01-01T00:00:00Z","qr_payload":"q"})"),
      {{{"invite_token"}, 1}, {{"expires_at"}, 1}, {{"qr_payload"}, Document::array()}});
  // This document has no user_code, because that member is not required. The wrong value for
  // requested_at is the right instant given as a number of seconds, which is still refused since
  // only text is a date.
  expectRequired<CrossDevicePending>(
      Document::parse(R"({"platform":"p","device_label":"l","device_class":"c",)"
                      R"("requested_at":"2027-01-01T00:00:00Z"})"),
      {{{"platform"}, 1}, {{"device_label"}, false}, {{"device_class"}, 1}, {{"requested_at"}, 1798761600}});
  expectRequired<CrossDeviceApproved>(
      Document::parse(R"({"device_id":"d","platform":"p","paired_at":"2027-01-01T00:00:00Z"})"),
      {{{"device_id"}, 1}, {{"platform"}, Document::object()}, {{"paired_at"}, 1}});
  expectRequired<DeviceRevokeResponse>(Document::parse(R"({"status":"revoked","count":1})"),
                                       {{{"status"}, 1}, {{"count"}, "1"}});

  // A date that is not RFC 3339 text, and a count that is no integer.
  EXPECT_TRUE(decodingFailure<CrossDeviceApproved>(
      Document::parse(R"({"device_id":"d","platform":"p","paired_at":"yesterday"})")));
  // Unlike 3.0 above, 1.5 has no whole value, and it must fail instead of being rounded or cut to
  // 1.
  EXPECT_TRUE(decodingFailure<DeviceRevokeResponse>(Document::parse(R"({"status":"s","count":1.5})")));
  // 1e19 is whole but exceeds the largest signed 64-bit integer, about 9.22e18, so it has to fail
  // instead of wrapping.
  EXPECT_TRUE(decodingFailure<DeviceRevokeResponse>(Document::parse(R"({"status":"s","count":1e19})")));
}

TEST(DevicesWireTests, AnInvitationNeverPrintsItsTokenOrPayload) {
  // The payload repeats the token inside its link, so hiding the token member alone would still
  // print it.
  const CrossDeviceInvite invite{"secret-token-1", newYear, "vesk://invite?t=secret-token-1"};
  EXPECT_EQ(invite.description(),
            "CrossDeviceInvite(inviteToken: <redacted>, expiresAt: 2027-01-01 00:00:00 +0000, qrPayload: <redacted>)");
  std::ostringstream streamed;
  streamed << invite;
  std::string mirrored;
  // Joins the mirror's children into one string, so that one comparison covers their labels, order
  // and texts.
  for (const auto& child : invite.customMirror().children) mirrored += child.label + "=" + child.text + ";";
  EXPECT_EQ(mirrored, "inviteToken=<redacted>;expiresAt=2027-01-01 00:00:00 +0000;qrPayload=<redacted>;");
  // Each route by which the value can become text is searched for the token's beginning, so a
  // partly printed token is caught too.
  for (const std::string& text : {invite.description(), invite.debugDescription(), streamed.str(), mirrored}) {
    EXPECT_EQ(text.find("secret-token"), std::string::npos) << text;
  }
}

}  // namespace
}  // namespace vesk
