#include "platform/net/HTTPTransportError.hpp"

#include <curl/curl.h>
#include <gtest/gtest.h>

#include <cerrno>

namespace vesk::platform {
namespace {

using Kind = HTTPTransportError::Kind;

// Every branch of the offline rule, including those a loopback server cannot
// produce (no interface up, no route to the network, a reset connection).
TEST(HTTPTransportErrorTests, ClassifiesCurlFailuresByTheOfflineRule) {
  struct Case {
    const char* what;
    int code;
    long osErrno;
    bool chainRefused;
    bool networkUp;
    Kind expected;
  };
  const Case cases[] = {
      {"lookup failed with an interface up", CURLE_COULDNT_RESOLVE_HOST, 0, false, true, Kind::unreachable},
      {"lookup failed with no interface up", CURLE_COULDNT_RESOLVE_HOST, 0, false, false, Kind::offline},
      {"proxy lookup failed with no interface up", CURLE_COULDNT_RESOLVE_PROXY, 0, false, false, Kind::offline},
      {"no route to the network", CURLE_COULDNT_CONNECT, ENETUNREACH, false, true, Kind::offline},
      {"network down", CURLE_COULDNT_CONNECT, ENETDOWN, false, true, Kind::offline},
      {"connection refused", CURLE_COULDNT_CONNECT, ECONNREFUSED, false, true, Kind::unreachable},
      {"no route to that host", CURLE_COULDNT_CONNECT, EHOSTUNREACH, false, true, Kind::unreachable},
      {"reset while receiving", CURLE_RECV_ERROR, ECONNRESET, false, true, Kind::unreachable},
      {"broken while sending", CURLE_SEND_ERROR, EPIPE, false, true, Kind::unreachable},
      {"closed before the answer", CURLE_GOT_NOTHING, 0, false, true, Kind::unreachable},
      {"closed inside the body", CURLE_PARTIAL_FILE, 0, false, true, Kind::unreachable},
      {"reset with no interface up", CURLE_RECV_ERROR, ECONNRESET, false, false, Kind::offline},
      {"broken with no interface up", CURLE_SEND_ERROR, EPIPE, false, false, Kind::offline},
      {"closed before the answer, no interface up", CURLE_GOT_NOTHING, 0, false, false, Kind::offline},
      {"closed inside the body, no interface up", CURLE_PARTIAL_FILE, 0, false, false, Kind::offline},
      {"declared body over the ceiling", CURLE_FILESIZE_EXCEEDED, 0, false, true, Kind::answerTooLarge},
      {"timeout", CURLE_OPERATION_TIMEDOUT, 0, false, true, Kind::timedOut},
      {"timeout with no interface up", CURLE_OPERATION_TIMEDOUT, 0, false, false, Kind::timedOut},
      {"handshake failed", CURLE_SSL_CONNECT_ERROR, 0, false, true, Kind::tls},
      {"chain did not verify", CURLE_PEER_FAILED_VERIFICATION, 0, false, true, Kind::tls},
      {"chain check refused", CURLE_PEER_FAILED_VERIFICATION, 0, true, true, Kind::pinRefused},
      {"chain check refused, other code", CURLE_SSL_CONNECT_ERROR, 0, true, true, Kind::pinRefused},
      {"too many redirects", CURLE_TOO_MANY_REDIRECTS, 0, false, true, Kind::unreachable},
      {"not HTTP", CURLE_WEIRD_SERVER_REPLY, 0, false, true, Kind::unreachable},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(HTTPTransportError::classify({c.code, c.osErrno, c.chainRefused}, c.networkUp), c.expected) << c.what;
  }
}

// A transfer the transport stopped itself fails as what stopped it, never as
// offline, whatever curl's code for the stop.
TEST(HTTPTransportErrorTests, TheTransportsOwnStopsNameTheirCause) {
  HTTPTransportError::CurlFailure tooLarge{CURLE_WRITE_ERROR, 0, false};
  tooLarge.answerTooLarge = true;
  EXPECT_EQ(HTTPTransportError::classify(tooLarge, false), Kind::answerTooLarge);
}

TEST(HTTPTransportErrorTests, CarriesKindCodeAndCurlsWords) {
  const HTTPTransportError error =
      HTTPTransportError::fromCurl({CURLE_COULDNT_CONNECT, ECONNREFUSED, false}, true, "Connection refused");
  EXPECT_EQ(error.kind(), Kind::unreachable);
  EXPECT_EQ(error.curlCode(), CURLE_COULDNT_CONNECT);
  EXPECT_STREQ(error.what(), "unreachable: Connection refused (curl 7)");

  // Without curl's words, its text for the code stands in.
  EXPECT_STREQ(HTTPTransportError::fromCurl({CURLE_OPERATION_TIMEDOUT, 0, false}, true, "").what(),
               "timedOut: Timeout was reached (curl 28)");
  EXPECT_STREQ(HTTPTransportError::invalidRequest("the request has no URL").what(),
               "invalidRequest: the request has no URL");
}

}  // namespace
}  // namespace vesk::platform
