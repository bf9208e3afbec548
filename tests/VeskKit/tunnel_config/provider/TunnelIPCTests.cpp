/*
 * Pins the JSON messages that TunnelIPC encodes and decodes: requests for the tunnel's state, last
 * failure or last stage, and the responses to them. Bytes are decoded to a TunnelIPCRequest,
 * answer() picks the matching fact and yields a TunnelIPCResponse, and encode turns that into
 * text. Written messages are compared character by character, so member order is fixed here, while
 * reading accepts other orders and extra members. Failures surface as CodecError, either malformed
 * or too large with the byte count. The shared fixtures are constants, so the tests do not depend
 * on each other's order.
 */
#include "VeskKit/tunnel_config/provider/TunnelIPC.hpp"

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "VeskKit/tunnel_config/provider/TunnelIPCRequest.hpp"
#include "VeskKit/tunnel_config/provider/TunnelIPCResponse.hpp"

namespace vesk {
namespace {

using CodecError = TunnelIPC::CodecError;

const TunnelServer berlin{"de-1", "Berlin", "DE"};
// The start time is in Unix milliseconds: 1700000000000 is 2023-11-14T22:13:20Z, and it must equal
// sinceUnixMillis in the text below.
const TunnelState connectedBerlin = TunnelState::connected(berlin, 1700000000000);
// This text is spliced into larger messages and compared with encoder output, so its member order
// and lack of spaces matter. Changing a field of the server or state above means changing it here
// too.
const std::string connectedBerlinJSON =
    R"({"kind":"connected","server":{"id":"de-1","city":"Berlin","countryCode":"DE"},"sinceUnixMillis":1700000000000})";

// Turns a throwing decode into a value that EXPECT_EQ can compare. A decode that succeeds gives
// nullopt, which equals no CodecError, so a test expecting an error then fails. An exception of
// another type is not caught here and fails the test by escaping.
template <class T>
std::optional<CodecError> decodeError(const std::string& bytes) {
  try {
    TunnelIPC::decode<T>(bytes);
  } catch (const CodecError& e) {
    return e;
  }
  return std::nullopt;
}

// `body` padded with blanks after its closing brace to exactly `size` bytes.
std::string padded(std::string body, std::size_t size) {
  // resize would cut a body longer than `size`, so callers must pass a size at least as large as
  // the body.
  body.resize(size, ' ');
  return body;
}

TEST(TunnelIPC, Constants) {
  EXPECT_EQ(TunnelIPC::version, 1);
  EXPECT_EQ(TunnelIPC::maxMessageBytes, 65536);
  // A set is compared, so this fixes which words are known but not their order.
  EXPECT_EQ(TunnelIPCRequest::knownKinds(), (std::set<std::string>{"status", "last_failure", "last_stage"}));
}

TEST(TunnelIPC, CodecErrorsCompareByCaseAndLength) {
  EXPECT_EQ(CodecError::malformed(), CodecError::malformed());
  EXPECT_EQ(CodecError::tooLarge(65537), CodecError::tooLarge(65537));
  EXPECT_NE(CodecError::tooLarge(65537), CodecError::tooLarge(65538));
  EXPECT_NE(CodecError::tooLarge(0), CodecError::malformed());
  EXPECT_EQ(CodecError::tooLarge(70000).bytes(), 70000);
  // A byte count belongs to the too-large case alone; malformed has none, which is different from
  // a count of 0.
  EXPECT_EQ(CodecError::malformed().bytes(), std::nullopt);
}

TEST(TunnelIPC, TheLimitIsCheckedOnTheByteCountBeforeAnyParsing) {
  const std::string request = R"({"v":1,"kind":"status"})";
  // Trailing blanks are legal JSON whitespace, so both paddings hold a valid request and the
  // length alone separates them: 65536 bytes is still accepted, 65537 is refused.
  EXPECT_EQ(TunnelIPC::decode<TunnelIPCRequest>(padded(request, 65536)), TunnelIPCRequest::status());
  EXPECT_EQ(decodeError<TunnelIPCRequest>(padded(request, 65537)), CodecError::tooLarge(65537));

  // A long member inside the object rather than trailing blanks.
  std::string withMember = R"({"v":1,"kind":"state","state":{"kind":"disconnected"},"pad":")";
  // The 2 reserves room for the closing quote and brace. The filler length is worked out from the
  // size before the append, so the total is size + (65536 - size - 2) + 2 = 65536.
  withMember += std::string(65536 - withMember.size() - 2, 'x') + "\"}";
  ASSERT_EQ(withMember.size(), 65536u);
  EXPECT_EQ(TunnelIPC::decode<TunnelIPCResponse>(withMember), TunnelIPCResponse::state(TunnelState::disconnected));
  // Inserting before the final quote and brace lengthens the string member by one, so the message
  // remains valid JSON and fails by its size of 65537 only.
  withMember.insert(withMember.size() - 2, "x");
  EXPECT_EQ(decodeError<TunnelIPCResponse>(withMember), CodecError::tooLarge(65537));

  // Too long and not JSON either: the length decides.
  EXPECT_EQ(decodeError<TunnelIPCRequest>(std::string(1 << 20, '{')), CodecError::tooLarge(1 << 20));
}

// The version is ignored when it is absent, newer or even text. The kind is matched exactly, so a
// capital letter or a trailing blank makes it unrecognized, and the word is kept as received. An
// empty kind is still a string and therefore decodes as unrecognized, not as an error.
TEST(TunnelIPCRequest, ReadsOnlyTheKind) {
  struct Case {
    std::string json;
    TunnelIPCRequest expected;
  };
  const Case cases[] = {
      {R"({"v":1,"kind":"status"})", TunnelIPCRequest::status()},
      {R"({"kind":"status"})", TunnelIPCRequest::status()},
      {R"({"v":2,"kind":"status"})", TunnelIPCRequest::status()},
      {R"({"kind":"last_failure","v":"one","extra":[1,{}]})", TunnelIPCRequest::lastFailure()},
      {R"({"v":1,"kind":"last_stage"})", TunnelIPCRequest::lastStage()},
      {R"({"v":1,"kind":"Status"})", TunnelIPCRequest::unrecognized("Status")},
      {R"({"v":1,"kind":"status "})", TunnelIPCRequest::unrecognized("status ")},
      {R"({"v":1,"kind":"reboot"})", TunnelIPCRequest::unrecognized("reboot")},
      {R"({"v":1,"kind":""})", TunnelIPCRequest::unrecognized("")},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TunnelIPC::decode<TunnelIPCRequest>(c.json), c.expected) << c.json;
  }
}

// Broken JSON, a top level that is not an object, and a kind that is absent or not a string all
// give the same malformed error. An unknown word is not among these: it decodes successfully.
TEST(TunnelIPCRequest, MalformedRequests) {
  for (const char* json : {"", "{", "status", "[]", "null", R"("status")", "1", R"({"v":1})", R"({"kind":null})",
                           R"({"kind":1})", R"({"kind":["status"]})", R"({"kind":true})"}) {
    EXPECT_EQ(decodeError<TunnelIPCRequest>(json), CodecError::malformed()) << json;
  }
}

TEST(TunnelIPCRequest, WritesVersionThenKind) {
  struct Case {
    TunnelIPCRequest request;
    std::string json;
  };
  const Case cases[] = {
      {TunnelIPCRequest::status(), R"({"v":1,"kind":"status"})"},
      {TunnelIPCRequest::lastFailure(), R"({"v":1,"kind":"last_failure"})"},
      {TunnelIPCRequest::lastStage(), R"({"v":1,"kind":"last_stage"})"},
      {TunnelIPCRequest::unrecognized("reboot"), R"({"v":1,"kind":"reboot"})"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TunnelIPC::encode(c.request), c.json);
    // kind() must report the word used on the wire, so the expectation is read back out of the
    // expected JSON instead of being listed a second time.
    EXPECT_EQ(c.request.kind(), platform::json::parse(c.json)["kind"].get<std::string>());
    // The round trip includes an unrecognized request: "reboot" is written as its own kind and
    // comes back as the same unrecognized value.
    EXPECT_EQ(TunnelIPC::decode<TunnelIPCRequest>(TunnelIPC::encode(c.request)), c.request) << c.json;
  }
}

// The rows for known kinds mostly supply both a reason and a stage, so an answer that picked the
// wrong argument would show. An absent reason or stage still gives an answer of the requested kind
// with an empty payload; it does not become unsupported.
TEST(TunnelIPCRequest, AnswersFromWhatTheProviderKnows) {
  const std::optional<TunnelFailureReason> blocked = TunnelFailureReason::blocked;
  const std::optional<std::string> stage = "tls_handshake";
  struct Case {
    TunnelIPCRequest request;
    std::optional<TunnelFailureReason> reason;
    std::optional<std::string> stage;
    TunnelIPCResponse expected;
  };
  const Case cases[] = {
      {TunnelIPCRequest::status(), blocked, stage, TunnelIPCResponse::state(connectedBerlin)},
      {TunnelIPCRequest::lastFailure(), blocked, stage, TunnelIPCResponse::lastFailure(blocked)},
      {TunnelIPCRequest::lastFailure(), std::nullopt, stage, TunnelIPCResponse::lastFailure(std::nullopt)},
      {TunnelIPCRequest::lastStage(), blocked, stage, TunnelIPCResponse::lastStage(stage)},
      {TunnelIPCRequest::lastStage(), blocked, std::nullopt, TunnelIPCResponse::lastStage(std::nullopt)},
      {TunnelIPCRequest::unrecognized("reboot"), blocked, stage, TunnelIPCResponse::unsupported("reboot")},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.request.answer(connectedBerlin, c.reason, c.stage), c.expected) << c.request.kind();
  }
}

// Follows one message the whole way, from decode through answer() to encode. The unknown word must
// come back with its capital and its blank intact, so that the asker can tell which request was
// refused.
TEST(TunnelIPCRequest, AnUnknownRequestIsAnsweredUnsupportedWithItsWord) {
  const auto request = TunnelIPC::decode<TunnelIPCRequest>(R"({"v":1,"kind":"Reboot now"})");
  const auto answer = request.answer(TunnelState::disconnected, std::nullopt, std::nullopt);
  EXPECT_EQ(TunnelIPC::encode(answer), R"({"v":1,"kind":"unsupported","unsupported_kind":"Reboot now"})");
}

// Only the member belonging to the kind is looked at: a numeric stage beside last_failure and a
// bogus state beside telemetry do no harm. For failure_reason and stage, a missing member and an
// explicit null both read as nullopt.
TEST(TunnelIPCResponse, Reading) {
  struct Case {
    std::string json;
    TunnelIPCResponse expected;
  };
  const Case cases[] = {
      {R"({"v":1,"kind":"state","state":{"kind":"disconnected"}})", TunnelIPCResponse::state(TunnelState::disconnected)},
      {R"({"kind":"state","v":9,"state":)" + connectedBerlinJSON + "}", TunnelIPCResponse::state(connectedBerlin)},
      {R"({"v":1,"kind":"last_failure"})", TunnelIPCResponse::lastFailure(std::nullopt)},
      {R"({"v":1,"kind":"last_failure","failure_reason":null})", TunnelIPCResponse::lastFailure(std::nullopt)},
      {R"({"v":1,"kind":"last_failure","failure_reason":"blocked","stage":7})",
       TunnelIPCResponse::lastFailure(TunnelFailureReason::blocked)},
      {R"({"v":1,"kind":"last_stage","stage":"tls"})", TunnelIPCResponse::lastStage("tls")},
      {R"({"v":1,"kind":"last_stage","stage":null})", TunnelIPCResponse::lastStage(std::nullopt)},
      {R"({"v":1,"kind":"unsupported","unsupported_kind":"reboot"})", TunnelIPCResponse::unsupported("reboot")},
      {R"({"v":1,"kind":"telemetry","state":{"kind":"bogus"},"bytes":42})", TunnelIPCResponse::unrecognized("telemetry")},
      {R"({"kind":"State"})", TunnelIPCResponse::unrecognized("State")},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TunnelIPC::decode<TunnelIPCResponse>(c.json), c.expected) << c.json;
  }
}

// A known kind makes its own payload matter. The state and unsupported kinds need theirs present
// and well formed, so a connected state without its server fails. The failure reason and stage may
// be absent, but a value of the wrong type is malformed and is not treated as none.
TEST(TunnelIPCResponse, MalformedAnswers) {
  const char* cases[] = {
      "",
      "[]",
      R"({"v":1})",
      R"({"v":1,"kind":7})",
      R"({"v":1,"kind":"state"})",
      R"({"v":1,"kind":"state","state":null})",
      R"({"v":1,"kind":"state","state":"connected"})",
      R"({"v":1,"kind":"state","state":{"kind":"connected"}})",
      R"({"v":1,"kind":"unsupported"})",
      R"({"v":1,"kind":"unsupported","unsupported_kind":null})",
      R"({"v":1,"kind":"unsupported","unsupported_kind":3})",
      R"({"v":1,"kind":"last_failure","failure_reason":7})",
      R"({"v":1,"kind":"last_stage","stage":true})",
  };
  for (const char* json : cases) {
    EXPECT_EQ(decodeError<TunnelIPCResponse>(json), CodecError::malformed()) << json;
  }
}

// An empty optional payload is left out instead of being written as null. The encoder escapes a
// slash, so the stage route/dns appears as route\/dns in the text and must decode back to the
// plain form.
TEST(TunnelIPCResponse, WritesOnlyTheMembersOfItsCase) {
  struct Case {
    TunnelIPCResponse response;
    std::string json;
  };
  const Case cases[] = {
      {TunnelIPCResponse::state(connectedBerlin), R"({"v":1,"kind":"state","state":)" + connectedBerlinJSON + "}"},
      {TunnelIPCResponse::lastFailure(std::nullopt), R"({"v":1,"kind":"last_failure"})"},
      {TunnelIPCResponse::lastFailure(TunnelFailureReason::tunFailed),
       R"({"v":1,"kind":"last_failure","failure_reason":"tun_failed"})"},
      {TunnelIPCResponse::lastStage(std::nullopt), R"({"v":1,"kind":"last_stage"})"},
      {TunnelIPCResponse::lastStage("route/dns"), R"({"v":1,"kind":"last_stage","stage":"route\/dns"})"},
      {TunnelIPCResponse::unsupported("reboot"), R"({"v":1,"kind":"unsupported","unsupported_kind":"reboot"})"},
      {TunnelIPCResponse::unrecognized("telemetry"), R"({"v":1,"kind":"telemetry"})"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TunnelIPC::encode(c.response), c.json);
    EXPECT_EQ(TunnelIPC::decode<TunnelIPCResponse>(TunnelIPC::encode(c.response)), c.response) << c.json;
  }
}

// The telemetry message holds a valid state object, yet its kind is not state, so that object must
// not reach tunnelState(). stateOrDisconnected() replaces the missing state with disconnected.
TEST(TunnelIPCResponse, OnlyAStateAnswerCarriesAState) {
  const TunnelIPCResponse others[] = {
      TunnelIPCResponse::lastFailure(TunnelFailureReason::blocked),
      TunnelIPCResponse::lastStage("tls"),
      TunnelIPCResponse::unsupported("status"),
      TunnelIPC::decode<TunnelIPCResponse>(R"({"v":1,"kind":"telemetry","state":{"kind":"connecting"}})"),
  };
  for (const TunnelIPCResponse& answer : others) {
    EXPECT_EQ(answer.tunnelState(), std::nullopt) << answer.kind();
    EXPECT_EQ(answer.stateOrDisconnected(), TunnelState::disconnected) << answer.kind();
  }
  const auto answer = TunnelIPCResponse::state(connectedBerlin);
  EXPECT_EQ(answer.tunnelState(), connectedBerlin);
  EXPECT_EQ(answer.stateOrDisconnected(), connectedBerlin);
}

TEST(TunnelIPCResponse, EqualityIsByCaseAndPayload) {
  EXPECT_NE(TunnelIPCResponse::unsupported("x"), TunnelIPCResponse::unrecognized("x"));
  // An empty stage is a stage that was reported, so it differs from having none.
  EXPECT_NE(TunnelIPCResponse::lastStage(std::nullopt), TunnelIPCResponse::lastStage(""));
  EXPECT_NE(TunnelIPCResponse::lastFailure(std::nullopt), TunnelIPCResponse::lastFailure(TunnelFailureReason::generic));
  EXPECT_NE(TunnelIPCResponse::state(TunnelState::disconnected), TunnelIPCResponse::state(connectedBerlin));
  EXPECT_EQ(TunnelIPCResponse::lastStage("tls"), TunnelIPCResponse::lastStage("tls"));
}

TEST(TunnelIPC, DatesTravelAsRFC3339Text) {
  // A quarter second is exact in binary floating point, so .25 becomes .250 with no rounding
  // doubt. Text without a fraction is read as the whole second.
  const Date date = Date::fromUnixSeconds(1700000000.25);
  EXPECT_EQ(TunnelIPC::encode(date), R"("2023-11-14T22:13:20.250Z")");
  EXPECT_EQ(TunnelIPC::decode<Date>(R"("2023-11-14T22:13:20Z")"), Date::fromUnixSeconds(1700000000));
}

}  // namespace
}  // namespace vesk
