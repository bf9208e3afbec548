#include "VeskKit/control_plane/pipeline/ControlPlaneError.hpp"

#include <gtest/gtest.h>

#include "VeskKit/control_plane/pipeline/APIErrorEnvelope.hpp"
#include "VeskKit/foundations/VeskJSON.hpp"

namespace vesk {
namespace {

TEST(APIErrorCodeTests, WordsAreTheControlPlanesOwn) {
  const std::pair<std::string_view, const char*> words[] = {
      {APIErrorCode::subscriptionRequired, "subscription_required"},
      {APIErrorCode::authRequired, "auth_required"},
      {APIErrorCode::invalidToken, "invalid_token"},
      {APIErrorCode::userRevoked, "user_revoked"},
      {APIErrorCode::serverError, "server_error"},
      {APIErrorCode::accessDenied, "access_denied"},
      {APIErrorCode::expired, "expired"},
      {APIErrorCode::notFound, "not_found"},
      {APIErrorCode::requestTimeout, "request_timeout"},
      {APIErrorCode::invalidNonce, "invalid_nonce"},
      {APIErrorCode::wgKeyNotRegistered, "wg_key_not_registered"},
      {APIErrorCode::realityKeyNotRegistered, "reality_key_not_registered"},
      {APIErrorCode::nodeFull, "node_full"},
      {APIErrorCode::nodeUnhealthy, "node_unhealthy"},
      {APIErrorCode::nodeNotReady, "node_not_ready"},
      {APIErrorCode::nodeIncomplete, "node_incomplete"},
      {APIErrorCode::nodeNotFound, "node_not_found"},
      {APIErrorCode::dpopSkewExceeded, "dpop_skew_exceeded"},
  };
  for (const auto& [constant, word] : words) EXPECT_EQ(constant, word);
  EXPECT_EQ(APIErrorCode::httpSubscriptionRequired, 402);
}

TEST(APIErrorCodeTests, NodeUnavailableOnlyForTheRightStatusAndWord) {
  const struct {
    int status;
    std::optional<std::string> code;
    bool expected;
  } cases[] = {
      {404, "node_not_found", true},
      {503, "node_full", true},
      {503, "node_unhealthy", true},
      {503, "node_not_ready", true},
      {503, "node_incomplete", true},
      {503, "node_not_found", false},
      {404, "node_full", false},
      {503, std::nullopt, false},
      {404, std::nullopt, false},
      {503, "NODE_FULL", false},
      {503, "node_full ", false},
      {500, "node_full", false},
      {400, "wg_key_not_registered", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(APIErrorCode::isNodeUnavailable(c.status, c.code), c.expected)
        << c.status << " " << c.code.value_or("(none)");
  }
}

TEST(APIErrorEnvelopeTests, DecodesTheWordAndIgnoresOtherMembers) {
  const auto decoder = VeskJSON::decoder();
  EXPECT_EQ(decoder.decode<APIErrorEnvelope>(R"({"error":"dpop_skew_exceeded"})"),
            APIErrorEnvelope("dpop_skew_exceeded"));
  EXPECT_EQ(decoder.decode<APIErrorEnvelope>(R"({"detail":{"a":1},"error":"node_full","retry":5})"),
            APIErrorEnvelope("node_full"));
  for (const char* body : {R"({"error":5})", R"({"error":null})", R"({})", R"(["error"])", R"("error")",
                           R"({"Error":"x"})", "", "not json"}) {
    EXPECT_THROW(decoder.decode<APIErrorEnvelope>(body), platform::json::DecodingError) << body;
  }
  EXPECT_EQ(VeskJSON::encoder().encode(APIErrorEnvelope("node_full")), R"({"error":"node_full"})");
}

TEST(ControlPlaneErrorTests, EqualityComparesCaseAndPayload) {
  using E = ControlPlaneError;
  EXPECT_EQ(E::clockSkew(std::nullopt), E::clockSkew(std::nullopt));
  EXPECT_EQ(E::clockSkew(120), E::clockSkew(120));
  EXPECT_NE(E::clockSkew(std::nullopt), E::clockSkew(0));
  EXPECT_NE(E::clockSkew(120), E::clockSkew(-120));
  EXPECT_EQ(E::unexpectedStatus(401), E::unexpectedStatus(401));
  EXPECT_NE(E::unexpectedStatus(401), E::unexpectedStatus(403));
  EXPECT_NE(E::nodeUnavailable(503, "node_full"), E::nodeUnavailable(503, "node_unhealthy"));
  EXPECT_NE(E::nodeUnavailable(503, "node_full"), E::unexpectedStatus(503));
  EXPECT_NE(E::wgKeyNotRegistered(), E::realityKeyNotRegistered());
  EXPECT_EQ(E::wgKeyNotRegistered(), E::wgKeyNotRegistered());
}

TEST(ControlPlaneErrorTests, DescriptionsNameTheCaseAndPayload) {
  using E = ControlPlaneError;
  EXPECT_STREQ(E::unexpectedStatus(401).what(), "unexpectedStatus(401)");
  EXPECT_STREQ(E::nodeUnavailable(503, "node_full").what(), "nodeUnavailable(status: 503, code: \"node_full\")");
  EXPECT_STREQ(E::clockSkew(-75).what(), "clockSkew(offsetSeconds: -75)");
  EXPECT_STREQ(E::clockSkew(std::nullopt).what(), "clockSkew(offsetSeconds: nil)");
  EXPECT_STREQ(E::realityKeyNotRegistered().what(), "realityKeyNotRegistered");
}

}  // namespace
}  // namespace vesk
