#include "VeskKit/control_plane/pipeline/PinnedCurlTransport.hpp"

#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <latch>
#include <thread>

#include "VeskKit/control_plane/pipeline/NoNetwork.hpp"
#include "tests/support/net/LoopbackHTTPSServer.hpp"
#include "tests/support/net/TestCertificateAuthority.hpp"

namespace vesk {
namespace {

using platform::HTTPRequest;
using platform::HTTPResponse;
using platform::HTTPTransportError;
using testing::KeyKind;
using testing::LoopbackHTTPSServer;
using testing::TestCertificateAuthority;
using Kind = HTTPTransportError::Kind;
using namespace std::chrono_literals;

// The outcome of one send: the status, or the kind of failure.
struct Outcome {
  std::optional<int> status;
  std::optional<Kind> failure;
  static Outcome ok(int status) { return {status, std::nullopt}; }
  static Outcome failed(Kind kind) { return {std::nullopt, kind}; }
  friend bool operator==(const Outcome&, const Outcome&) = default;
  friend std::ostream& operator<<(std::ostream& out, const Outcome& o) {
    return o.status ? out << "status " << *o.status : out << "failure " << static_cast<int>(*o.failure);
  }
};

class PinnedCurlTransportTests : public ::testing::Test {
 protected:
  PinnedCurlTransportTests() : server(ca.identity(testing::originHost, KeyKind::p256)) {
    server.route("GET", "/v1/servers", [](const httplib::Request&, httplib::Response& response) {
      response.set_content("[]", "application/json");
    });
  }

  PinnedCurlTransport transport(std::vector<std::string> pins, bool margin = false) {
    return PinnedCurlTransport(origin, ControlPlanePins(std::move(pins)), margin, testing::seamFor(server, ca.root()));
  }
  std::string url(const std::string& path, const char* host = testing::originHost) const {
    return server.url(host, path);
  }
  static HTTPRequest get(const std::string& url) { return HTTPRequest(*platform::URL::parse(url)); }

  static Outcome outcome(platform::HTTPTransport& transport, const HTTPRequest& request) {
    try {
      return Outcome::ok(transport.send(request).statusCode);
    } catch (const HTTPTransportError& error) {
      return Outcome::failed(error.kind());
    }
  }

  std::string pinOf(const char* host, KeyKind kind) { return ca.leaf(host, kind).spkiSHA256Base64(); }

  TestCertificateAuthority& ca = TestCertificateAuthority::shared();
  ControlPlaneOrigin origin = ControlPlaneOrigin::development("https", testing::originHost);
  LoopbackHTTPSServer server;
  std::string leafPin = pinOf(testing::originHost, KeyKind::p256);
  std::string intermediatePin = ca.intermediate().spkiSHA256Base64();
  std::string rootPin = ca.root().spkiSHA256Base64();
  std::string unrelatedPin = pinOf(testing::otherHost, KeyKind::p384);
};

TEST_F(PinnedCurlTransportTests, AcceptsAChainOnlyWithEnoughPinnedKeys) {
  const struct {
    const char* what;
    std::vector<std::string> pins;
    bool margin;
    Outcome expected;
  } cases[] = {
      {"pinned leaf", {leafPin}, false, Outcome::ok(200)},
      {"pinned intermediate only", {intermediatePin}, false, Outcome::ok(200)},
      {"pinned root", {rootPin}, false, Outcome::ok(200)},
      {"nothing of the chain pinned", {unrelatedPin}, false, Outcome::failed(Kind::pinRefused)},
      {"margin with one pinned key", {intermediatePin, unrelatedPin}, true, Outcome::failed(Kind::pinRefused)},
      {"margin with two pinned keys", {leafPin, intermediatePin}, true, Outcome::ok(200)},
      {"margin with leaf and root pinned", {rootPin, leafPin}, true, Outcome::ok(200)},
  };
  for (const auto& c : cases) {
    PinnedCurlTransport t = transport(c.pins, c.margin);
    EXPECT_EQ(outcome(t, get(url("/v1/servers"))), c.expected) << c.what;
  }
  EXPECT_EQ(server.requests().size(), 5u) << "a refused chain carried a request";
}

TEST_F(PinnedCurlTransportTests, EachPinnableLeafKeyCountsAndTheOthersDoNot) {
  for (const auto& c : testing::keyKindCases) {
    SCOPED_TRACE(static_cast<int>(c.kind));
    server.setIdentity(ca.identity(testing::originHost, c.kind));
    // Only the leaf pinned: refused when its key has no hash.
    PinnedCurlTransport leafOnly = transport({pinOf(testing::originHost, c.kind)});
    EXPECT_EQ(outcome(leafOnly, get(url("/v1/servers"))),
              c.pinnable ? Outcome::ok(200) : Outcome::failed(Kind::pinRefused));
    // With a margin, the leaf's pin counts beside the intermediate's only
    // when it has a hash.
    PinnedCurlTransport withMargin = transport({pinOf(testing::originHost, c.kind), intermediatePin}, true);
    EXPECT_EQ(outcome(withMargin, get(url("/v1/servers"))),
              c.pinnable ? Outcome::ok(200) : Outcome::failed(Kind::pinRefused));
    // The chain itself is served and verified whatever the leaf's key.
    PinnedCurlTransport byIntermediate = transport({intermediatePin});
    EXPECT_EQ(outcome(byIntermediate, get(url("/v1/servers"))), Outcome::ok(200));
  }
}

TEST_F(PinnedCurlTransportTests, TheConnectionMustBeToTheOriginHost) {
  // A valid chain for another host, every key of it pinned: refused.
  server.setIdentity(ca.identity(testing::otherHost, KeyKind::p256));
  PinnedCurlTransport t = transport({pinOf(testing::otherHost, KeyKind::p256), intermediatePin, rootPin});
  EXPECT_EQ(outcome(t, get(url("/v1/servers", testing::otherHost))), Outcome::failed(Kind::pinRefused));
  EXPECT_TRUE(server.requests().empty());

  // The origin's host in other letter case: accepted.
  server.setIdentity(ca.identity(testing::originHost, KeyKind::p256));
  PinnedCurlTransport pinned = transport({leafPin});
  EXPECT_EQ(outcome(pinned, get(url("/v1/servers", "API.Vesk.Test"))), Outcome::ok(200));
}

TEST_F(PinnedCurlTransportTests, FollowsOnlyRedirectsThatStayOnTheOrigin) {
  const std::string port = std::to_string(server.port());
  const struct {
    const char* what;
    std::string location;
    Outcome expected;
  } cases[] = {
      {"same origin", url("/v1/servers"), Outcome::ok(200)},
      {"same origin, relative", "/v1/servers", Outcome::ok(200)},
      {"same origin in capitals", "HTTPS://API.VESK.TEST:" + port + "/v1/servers", Outcome::ok(200)},
      {"another host", url("/v1/servers", testing::otherHost), Outcome::ok(302)},
      {"plain http", "http://" + std::string(testing::originHost) + ":" + port + "/v1/servers", Outcome::ok(302)},
      {"no host", "https:///v1/servers", Outcome::ok(302)},
  };
  for (const auto& c : cases) {
    server.route("GET", "/moved", [location = c.location](const httplib::Request&, httplib::Response& response) {
      response.status = 302;
      response.set_header("Location", location);
    });
    PinnedCurlTransport t = transport({leafPin});
    EXPECT_EQ(outcome(t, get(url("/moved"))), c.expected) << c.what;
  }
  // Only the followed redirects reached the second path.
  size_t followed = 0;
  for (const auto& recorded : server.requests()) followed += recorded.path == "/v1/servers";
  EXPECT_EQ(followed, 3u);
}

TEST_F(PinnedCurlTransportTests, ShortRequestsWaitAtMostTwelveSeconds) {
  const struct {
    std::chrono::nanoseconds requested;
    std::chrono::nanoseconds sent;
  } cases[] = {{60s, 12s}, {5s, 5s}, {12s, 12s}, {13s, 12s}, {60s + 1ns, 60s + 1ns}, {61s, 61s}, {600s, 600s}};
  for (const auto& c : cases) {
    EXPECT_EQ(PinnedCurlTransport::effectiveTimeout(c.requested), c.sent) << c.requested.count();
  }
}

TEST_F(PinnedCurlTransportTests, AStalledAnswerTimesOut) {
  server.route("GET", "/v1/auth/wait", [this](const httplib::Request&, httplib::Response&) {
    server.waitUntilStopping();
  });
  PinnedCurlTransport t = transport({leafPin});
  HTTPRequest request = get(url("/v1/auth/wait"));
  request.timeout = 250ms;
  EXPECT_EQ(outcome(t, request), Outcome::failed(Kind::timedOut));
}

TEST_F(PinnedCurlTransportTests, ASecondRequestReusesTheConnection) {
  PinnedCurlTransport t = transport({leafPin});
  t.send(get(url("/v1/servers")));
  t.send(get(url("/v1/servers")));
  const auto recorded = server.requests();
  ASSERT_EQ(recorded.size(), 2u);
  EXPECT_EQ(recorded[0].remotePort, recorded[1].remotePort);
}

TEST_F(PinnedCurlTransportTests, ARefusedPinIsNotBypassedByAResumedSession) {
  // The first connection is accepted and closed; the server then presents a
  // leaf the pins refuse. A client resuming the first session would never
  // see that leaf.
  PinnedCurlTransport t = transport({leafPin});
  HTTPRequest closing = get(url("/v1/servers"));
  closing.headers.set("Connection", "close");
  EXPECT_EQ(outcome(t, closing), Outcome::ok(200));

  server.setIdentity(ca.identity(testing::originHost, KeyKind::p256, 1));
  EXPECT_EQ(outcome(t, closing), Outcome::failed(Kind::pinRefused));
  EXPECT_EQ(outcome(t, closing), Outcome::failed(Kind::pinRefused));

  // Nor does a transport with other pins, after one that accepted the leaf.
  PinnedCurlTransport accepting = transport({ca.leaf(testing::originHost, KeyKind::p256, 1).spkiSHA256Base64()});
  EXPECT_EQ(outcome(accepting, closing), Outcome::ok(200));
  EXPECT_EQ(outcome(t, closing), Outcome::failed(Kind::pinRefused));

  for (const auto& recorded : server.requests()) EXPECT_FALSE(recorded.resumedSession);
}

// Transports holding other pins open their connections at the same time,
// over the trust store they all share: each accepts or refuses the chain by
// its own pins alone, and no connection resumes a session of another.
TEST_F(PinnedCurlTransportTests, TransportsWithOtherPinsDecideAloneEvenAtOnce) {
  const struct {
    std::vector<std::string> pins;
    bool margin;
    Outcome expected;
  } cases[] = {
      {{leafPin}, false, Outcome::ok(200)},
      {{unrelatedPin}, false, Outcome::failed(Kind::pinRefused)},
      {{intermediatePin, unrelatedPin}, true, Outcome::failed(Kind::pinRefused)},
      {{rootPin, leafPin}, true, Outcome::ok(200)},
      {{intermediatePin}, false, Outcome::ok(200)},
      {{pinOf(testing::otherHost, KeyKind::p256)}, false, Outcome::failed(Kind::pinRefused)},
  };
  constexpr int rounds = 3;
  std::latch start(std::size(cases));
  std::atomic<int> wrong{0};
  std::vector<std::thread> workers;
  for (const auto& c : cases) {
    workers.emplace_back([&, &c = c] {
      PinnedCurlTransport t = transport(c.pins, c.margin);
      HTTPRequest closing = get(url("/v1/servers"));
      closing.headers.set("Connection", "close");
      start.arrive_and_wait();
      for (int i = 0; i < rounds; ++i) wrong += outcome(t, closing) != c.expected;
    });
  }
  for (std::thread& worker : workers) worker.join();
  EXPECT_EQ(wrong.load(), 0);
  const auto recorded = server.requests();
  EXPECT_EQ(recorded.size(), 3u * rounds) << "a refused chain carried a request";
  for (const auto& r : recorded) EXPECT_FALSE(r.resumedSession);
}

TEST_F(PinnedCurlTransportTests, ConcurrentSendsShareOneTransport) {
  PinnedCurlTransport t = transport({leafPin});
  constexpr int threads = 8;
  std::latch start(threads);
  std::atomic<int> answered{0};
  std::vector<std::thread> workers;
  for (int i = 0; i < threads; ++i) {
    workers.emplace_back([&] {
      start.arrive_and_wait();
      for (int n = 0; n < 4; ++n) answered += outcome(t, get(url("/v1/servers"))) == Outcome::ok(200);
    });
  }
  for (std::thread& worker : workers) worker.join();
  EXPECT_EQ(answered.load(), threads * 4);
}

TEST_F(PinnedCurlTransportTests, NoNetworkTellsALostConnectionFromAnUnreachableServer) {
  server.route("GET", "/cut", [](const httplib::Request&, httplib::Response& response) {
    response.set_content_provider(100, "application/json", [](size_t, size_t, httplib::DataSink& sink) {
      sink.write("[", 1);
      return false;
    });
  });
  PinnedCurlTransport t = transport({leafPin});
  const auto errorOf = [&](const HTTPRequest& request) -> std::exception_ptr {
    try {
      t.send(request);
    } catch (...) {
      return std::current_exception();
    }
    return nullptr;
  };
  // A cut body on a working network is the server's fault, not offline.
  EXPECT_EQ(NoNetwork::isOffline(errorOf(get(url("/cut")))), !platform::hasUsableNetworkInterface());

  PinnedCurlTransport refusing = transport({unrelatedPin});
  try {
    refusing.send(get(url("/v1/servers")));
    ADD_FAILURE();
  } catch (const std::exception& error) {
    EXPECT_FALSE(NoNetwork::isOffline(error));
  }
}

}  // namespace
}  // namespace vesk
