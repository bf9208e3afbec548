// The shared mechanics of a feature call against the stand-in: what a
// public request carries and feeds, a body written before anything is sent,
// and which errors attempt() hands back.

#include "VeskKit/control_plane/pipeline/ControlPlaneCall.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <system_error>
#include <typeinfo>
#include <variant>
#include <vector>

#include "VeskKit/control_plane/devices/DeviceLabelRequest.hpp"
#include "VeskKit/control_plane/pipeline/APIErrorEnvelope.hpp"
#include "VeskKit/control_plane/pipeline/ControlPlaneOrigin.hpp"
#include "VeskKit/control_plane/pipeline/DPoP.hpp"
#include "VeskKit/control_plane/pipeline/DPoPRequestSigner.hpp"
#include "VeskKit/control_plane/pipeline/KeychainDeviceKey.hpp"
#include "VeskKit/control_plane/session_store/SessionStoreError.hpp"
#include "platform/core/JSON.hpp"
#include "platform/net/CryptoError.hpp"
#include "platform/net/HTTPTransportError.hpp"
#include "tests/support/net/SignedInRig.hpp"

namespace vesk {
namespace {

using testing::SignedInRig;
using testing::StandInControlPlane;

// A public call is neither signed nor tied to a session, and it must leave the shared nonce store
// and clock as they were.
TEST(ControlPlaneCall, APublicGetCarriesOnlyTheClientTagAndFeedsNothing) {
  SignedInRig rig;
  rig.plane.route("GET", "/v1/stats/global", [](StandInControlPlane::Exchange& x) {
    // The answer offers a nonce on purpose: without one, the later check that the store is still
    // empty would prove nothing.
    x.response.set_header("X-Vesk-Server-Nonce", x.plane.issueNonce());
    x.answerJSON(200, {{"error", "none"}});
  });
  const platform::HTTPResponse answer = ControlPlaneCall::publicGet(rig.client, "/v1/stats/global", "ios/9.9");
  EXPECT_EQ(answer.statusCode, 200);
  EXPECT_EQ(ControlPlaneCall::decodeSuccess<APIErrorEnvelope>(answer).error, "none");

  const auto requests = rig.plane.requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].method, "GET");
  EXPECT_EQ(requests[0].header("X-Vesk-Client"), "ios/9.9");
  for (const char* absent : {"Authorization", "X-Vesk-Signature", "X-Vesk-Nonce", "X-Vesk-Timestamp", "Content-Type"}) {
    EXPECT_EQ(requests[0].header(absent), std::nullopt) << absent;
  }
  EXPECT_FALSE(rig.nonces->hasUsableNonce(Date::now())) << "the answer's nonce is not kept";
  EXPECT_EQ(rig.clock.offset(), std::nullopt) << "the answer's date is not learned";
}

// The body is unreadable for every status, so the kind of error tells which check ran first. A 200
// passes requireSuccess() and fails only in decoding; the others must report their status and
// never a DecodingError.
TEST(ControlPlaneCall, StatusesOutside2xxAreUnexpectedStatusWithTheBodyUnread) {
  SignedInRig rig;
  for (const int status : {200, 300, 401, 503}) {
    rig.plane.script("GET", "/v1/stats/global", StandInControlPlane::Answer{status, "not json", {}, false});
    const platform::HTTPResponse answer = ControlPlaneCall::publicGet(rig.client, "/v1/stats/global", "ios/1");
    if (status == 200) {
      EXPECT_NO_THROW(ControlPlaneCall::requireSuccess(answer));
      EXPECT_THROW(ControlPlaneCall::decodeSuccess<APIErrorEnvelope>(answer), platform::json::DecodingError);
      continue;
    }
    try {
      (void)ControlPlaneCall::decodeSuccess<APIErrorEnvelope>(answer);
      // Reached only if nothing was thrown; a different exception type would leave the loop and
      // fail the test by itself.
      ADD_FAILURE() << status;
    } catch (const ControlPlaneError& error) {
      EXPECT_EQ(error, ControlPlaneError::unexpectedStatus(status));
    }
  }
}

TEST(ControlPlaneCall, ABodyThatCannotBeWrittenSendsNothing) {
  SignedInRig rig;
  rig.registerDevice("device-1", "token-1");
  // Registered token, registered key and an issued nonce: nothing but the body can stop this call.
  const ControlPlaneCredentials credentials{"token-1", *rig.keys->key, rig.plane.issueNonce(), testing::rigServerUnix};
  EXPECT_THROW(ControlPlaneCall::signedSend(rig.client, "/v1/me", "PATCH", DeviceLabelRequest{"\xff"}, credentials),
               platform::json::EncodingError);
  EXPECT_TRUE(rig.plane.requests().empty());
}

// Names the step of the mapping an answer reached and the status it was
// handed.
constexpr ControlPlaneCall::FailureMapping<std::string> namedSteps{
    .thrown = [](const std::exception_ptr&) { return std::string("thrown"); },
    .refused = [](const platform::HTTPResponse& response) { return "refused " + std::to_string(response.statusCode); },
    .undecodable =
        [](const platform::HTTPResponse& response) { return "undecodable " + std::to_string(response.statusCode); },
};

// An exception while sending goes to thrown, a status outside 2xx to refused, and a 2xx body that
// does not decode to undecodable. read<void>() has no body to decode, so a 202 with "not json" is
// undecodable for the one and done for the other.
TEST(ControlPlaneCall, ReadTakesTheMappingsStepsInOrder) {
  SignedInRig rig;
  const auto send = [&rig] { return ControlPlaneCall::publicGet(rig.client, "/v1/stats/global", "ios/1"); };
  const struct {
    int status;
    const char* body;
    std::string read;
    std::string readVoid;
  } cases[] = {
      {200, R"({"error":"none"})", "none", "done"},
      {202, "not json", "undecodable 202", "done"},
      {404, R"({"error":"none"})", "refused 404", "refused 404"},
      {301, "", "refused 301", "refused 301"},
      {500, "not json", "refused 500", "refused 500"},
  };
  for (const auto& c : cases) {
    // The answer is scripted twice because each case is sent twice, once for the typed read and
    // once for the void one.
    rig.plane.script("GET", "/v1/stats/global", StandInControlPlane::Answer{c.status, c.body, {}, false}, 2);
    const Expected<APIErrorEnvelope, std::string> read = ControlPlaneCall::read<APIErrorEnvelope>(namedSteps, send);
    // A successful read shows the decoded member, a failed one the name of the step, so one string
    // tells all the outcomes apart.
    EXPECT_EQ(read ? read->error : read.error(), c.read) << c.status;
    const Expected<void, std::string> done = ControlPlaneCall::read<void>(namedSteps, send);
    EXPECT_EQ(done ? "done" : done.error(), c.readVoid) << c.status;
  }

  // A transport failure leaves no response to hand over, so only the thrown step can take it.
  const auto unsent = []() -> platform::HTTPResponse {
    throw platform::HTTPTransportError(platform::HTTPTransportError::Kind::timedOut, 28, "x");
  };
  EXPECT_EQ(ControlPlaneCall::read<APIErrorEnvelope>(namedSteps, unsent).error(), "thrown");
  EXPECT_EQ(ControlPlaneCall::read<void>(namedSteps, unsent).error(), "thrown");
  // A logic_error is not turned into a failure value: it passes through read() with the mapping
  // never asked.
  const auto broken = []() -> platform::HTTPResponse { throw std::logic_error("bug"); };
  EXPECT_THROW((void)ControlPlaneCall::read<void>(namedSteps, broken), std::logic_error);
}

// attempt() gives either the value or the exception as an exception_ptr. Cancellation and
// programming errors are not packed into the result but keep travelling up the stack.
TEST(ControlPlaneCall, AttemptHandsBackFailuresAndLetsCancellationAndProgrammingErrorsThrough) {
  const auto gives = ControlPlaneCall::attempt([] { return 7; });
  ASSERT_TRUE(gives);
  EXPECT_EQ(*gives, 7);
  const auto fails = ControlPlaneCall::attempt([]() -> int { throw std::runtime_error("no answer"); });
  ASSERT_FALSE(fails);
  // Rethrowing shows that the stored failure is still a runtime_error and not a generic
  // replacement.
  EXPECT_THROW(std::rethrow_exception(fails.error()), std::runtime_error);
  EXPECT_THROW((void)ControlPlaneCall::attempt([]() -> int { throw platform::CancellationError(); }),
               platform::CancellationError);
  // A thrown int is no std::exception, and so no failure that attempt() knows; it goes through
  // with its type intact.
  EXPECT_THROW((void)ControlPlaneCall::attempt([]() -> int { throw 42; }), int);
}

// The type name of what attempt() let out of `run`; "" when it handed back
// a value or a failure.
std::string escaped(const std::function<int()>& run) {
  // Only std::exception and its descendants are caught here; anything else leaves this helper and
  // fails the calling test.
  try {
    (void)ControlPlaneCall::attempt(run);
  } catch (const std::exception& error) {
    // typeid on a reference to a polymorphic object names the object's actual class. An
    // out_of_range therefore reports as itself and not as the logic_error it derives from.
    return typeid(error).name();
  }
  return "";
}

TEST(ControlPlaneCall, AttemptHandsBackEveryFailureACallMeets) {
  using platform::HTTPTransportError;
  // One case for each layer a call passes through. The two body cases run the real decode and
  // encode, on empty bytes and on invalid UTF-8; their 0 or 1 only gives the lambda an int to
  // return and is never reached when they throw.
  const struct {
    const char* name;
    std::function<int()> run;
  } cases[] = {
      {"transport", []() -> int { throw HTTPTransportError(HTTPTransportError::Kind::offline, 7, "x"); }},
      {"crypto", []() -> int { throw platform::CryptoError::fromOpenSSL("P-256 signing"); }},
      {"undecodable body", [] { return ControlPlaneCall::decode<APIErrorEnvelope>({}).error.empty() ? 0 : 1; }},
      {"unwritable body", [] { return ControlPlaneCall::encode(DeviceLabelRequest{"\xff"}).empty() ? 0 : 1; }},
      {"control plane", []() -> int { throw ControlPlaneError::clockSkew(12); }},
      {"no URL", []() -> int { throw ControlPlaneOrigin::ValidationError::missingURL(); }},
      {"off the origin", []() -> int { throw ControlPlaneOrigin::ValidationError::hostNotPermitted("evil.test"); }},
      {"unsignable request", []() -> int { throw DPoPRequestSigner::SigningError::missingHost(); }},
      {"uncanonical host", []() -> int { throw DPoP::CanonicalizationError::nonASCIIHost("\xc3\xa9"); }},
      {"device key", []() -> int { throw KeychainDeviceKey::KeyError::notProvisioned(); }},
      {"session store", []() -> int { throw SessionStoreError::readFailed(-25308); }},
      {"file",
       []() -> int { throw std::filesystem::filesystem_error("write", std::make_error_code(std::errc::io_error)); }},
      {"the app's own", []() -> int { throw std::runtime_error("keychain locked"); }},
  };
  for (const auto& c : cases) {
    // Both checks are needed: "" alone would also be the result of a run that simply succeeded,
    // and the second check rules that out.
    EXPECT_EQ(escaped(c.run), "") << c.name;
    EXPECT_FALSE(ControlPlaneCall::attempt(c.run)) << c.name;
  }
}

// A bug shows where it happens instead of passing for an unreachable control
// plane.
TEST(ControlPlaneCall, AttemptLetsProgrammingErrorsThroughUnchanged) {
  // The failures come from different branches of the standard hierarchy. out_of_range,
  // invalid_argument and length_error are logic_errors, but bad_alloc, bad_optional_access and
  // bad_variant_access are not, so a filter on logic_error alone would miss them.
  const struct {
    const char* name;
    std::function<int()> run;
    std::string type;
  } cases[] = {
      {"vector::at", [] { return std::vector<int>{}.at(3); }, typeid(std::out_of_range).name()},
      {"stoi", [] { return std::stoi("seven"); }, typeid(std::invalid_argument).name()},
      {"broken invariant", []() -> int { throw std::logic_error("no"); }, typeid(std::logic_error).name()},
      {"reserve",
       [] {
         // One element more than max_size() makes reserve throw length_error before it tries to
         // allocate.
         std::vector<int>().reserve(std::vector<int>().max_size() + 1);
         return 0;
       },
       typeid(std::length_error).name()},
      {"empty optional", [] { return std::optional<int>().value(); }, typeid(std::bad_optional_access).name()},
      {"wrong alternative", [] { return std::get<int>(std::variant<int, std::string>("x")); },
       typeid(std::bad_variant_access).name()},
      {"allocation", []() -> int { throw std::bad_alloc(); }, typeid(std::bad_alloc).name()},
      {"cancellation", []() -> int { throw platform::CancellationError(); },
       typeid(platform::CancellationError).name()},
  };
  // Comparing exact type names also catches an exception that gets out but was wrapped or sliced
  // to a base class on the way.
  for (const auto& c : cases) EXPECT_EQ(escaped(c.run), c.type) << c.name;
}

}  // namespace
}  // namespace vesk
