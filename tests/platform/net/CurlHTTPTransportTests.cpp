#include "platform/net/CurlHTTPTransport.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <curl/curl.h>
#include <openssl/ssl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <latch>
#include <mutex>
#include <set>
#include <thread>

#include "tests/support/net/HAProxyTLSServer.hpp"
#include "tests/support/net/KeepAliveTLSServer.hpp"
#include "tests/support/net/LoopbackHTTPSServer.hpp"
#include "tests/support/net/StalledPeers.hpp"
#include "tests/support/net/TestCertificateAuthority.hpp"

namespace vesk::platform {
namespace {

using testing::KeyKind;
using testing::LoopbackHTTPSServer;
using testing::TestCertificateAuthority;
using Kind = HTTPTransportError::Kind;

HTTPRequest request(const std::string& url, std::string method = "GET") {
  HTTPRequest r(*URL::parse(url));
  r.method = std::move(method);
  r.timeout = std::chrono::seconds(10);
  return r;
}

Kind failureKind(HTTPTransport& transport, const HTTPRequest& r) {
  try {
    transport.send(r);
  } catch (const HTTPTransportError& error) {
    return error.kind();
  }
  ADD_FAILURE() << "the send did not fail";
  return Kind::invalidRequest;
}

// A port on 127.0.0.1 with nothing listening: bound, then closed again.
int closedPort() {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  socklen_t length = sizeof address;
  getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  close(fd);
  return ntohs(address.sin_port);
}

// Takes one connection on 127.0.0.1, reads the request head over TLS exactly
// as it arrives (httplib drops fields with empty values) and writes `answer`
// as it is, 204 unless told.
class RawRequestHead {
 public:
  explicit RawRequestHead(const testing::ServerIdentity& identity,
                          std::string answer = "HTTP/1.1 204 No Content\r\nConnection: close\r\n\r\n")
      : context_(SSL_CTX_new(TLS_server_method())), answer_(std::move(answer)) {
    SSL_CTX_use_certificate(context_, identity.leaf.certificate());
    SSL_CTX_use_PrivateKey(context_, identity.leaf.key());
    for (const auto& link : identity.chain) SSL_CTX_add1_chain_cert(context_, link.certificate());
    listener_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    listen(listener_, 1);
    socklen_t length = sizeof address;
    getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { serveOne(); });
  }
  ~RawRequestHead() {
    shutdown(listener_, SHUT_RDWR);
    if (thread_.joinable()) thread_.join();
    close(listener_);
    SSL_CTX_free(context_);
  }

  int port() const { return port_; }
  std::string head() {
    thread_.join();
    return head_;
  }

 private:
  void serveOne() {
    const int connection = accept(listener_, nullptr, nullptr);
    if (connection < 0) return;
    SSL* ssl = SSL_new(context_);
    SSL_set_fd(ssl, connection);
    if (SSL_accept(ssl) == 1) {
      char buffer[4096];
      while (head_.find("\r\n\r\n") == std::string::npos) {
        const int n = SSL_read(ssl, buffer, sizeof buffer);
        if (n <= 0) break;
        head_.append(buffer, static_cast<size_t>(n));
      }
      SSL_write(ssl, answer_.data(), static_cast<int>(answer_.size()));
      SSL_shutdown(ssl);
    }
    SSL_free(ssl);
    close(connection);
  }

  SSL_CTX* context_;
  std::string answer_;
  int listener_ = -1;
  int port_ = 0;
  std::thread thread_;
  std::string head_;
};

class CurlHTTPTransportTests : public ::testing::Test {
 protected:
  CurlHTTPTransportTests() : server(ca.identity(testing::originHost, KeyKind::p256)) {
    server.route("GET", "/hello", [](const httplib::Request&, httplib::Response& response) {
      response.set_header("X-Answer", "42");
      response.set_content("hello", "text/plain");
    });
  }

  CurlHTTPTransport::Options options() {
    CurlHTTPTransport::Options o;
    o.testSeam = testing::seamFor(server, ca.root());
    return o;
  }
  std::string url(const std::string& path) const { return server.url(testing::originHost, path); }

  TestCertificateAuthority& ca = TestCertificateAuthority::shared();
  LoopbackHTTPSServer server;
};

TEST_F(CurlHTTPTransportTests, ReturnsStatusHeadersAndBodyAndSendsWhatWasGiven) {
  CurlHTTPTransport transport(options());
  server.route("POST", "/echo", [](const httplib::Request& request, httplib::Response& response) {
    response.status = 201;
    response.set_content(request.body, "application/json");
  });
  HTTPRequest post = request(url("/echo"), "POST");
  post.headers.set("Content-Type", "application/json");
  post.body = bytes(R"({"a":1})");

  const HTTPResponse answer = transport.send(post);
  EXPECT_EQ(answer.statusCode, 201);
  EXPECT_EQ(string(answer.body), R"({"a":1})");
  EXPECT_EQ(answer.headers.value("content-type"), "application/json");
  EXPECT_TRUE(answer.headers.value("Date"));

  const auto recorded = server.requests();
  ASSERT_EQ(recorded.size(), 1u);
  EXPECT_EQ(recorded[0].method, "POST");
  EXPECT_EQ(recorded[0].body, R"({"a":1})");
  EXPECT_EQ(recorded[0].header("Content-Type"), "application/json");
  EXPECT_EQ(recorded[0].header("Expect"), std::nullopt);
}

TEST_F(CurlHTTPTransportTests, AHeaderWithAnEmptyValueIsSentEmpty) {
  RawRequestHead raw(ca.identity(testing::originHost, KeyKind::p256));
  CurlHTTPTransport::Options o = options();
  o.testSeam.resolve = {{testing::originHost, raw.port(), "127.0.0.1"}};
  CurlHTTPTransport transport(o);
  HTTPRequest r = request("https://" + std::string(testing::originHost) + ":" + std::to_string(raw.port()) + "/v1");
  r.headers.set("X-Vesk-Nonce", "");
  r.headers.set("X-Vesk-Timestamp", "1700000000");
  EXPECT_EQ(transport.send(r).statusCode, 204);
  const std::string head = raw.head();
  EXPECT_NE(head.find("\r\nX-Vesk-Nonce:\r\n"), std::string::npos) << head;
  EXPECT_NE(head.find("\r\nX-Vesk-Timestamp: 1700000000\r\n"), std::string::npos) << head;
}

TEST_F(CurlHTTPTransportTests, AnAnswerFieldSentEmptyReadsEmpty) {
  CurlHTTPTransport transport(options());
  server.route("GET", "/empty", [](const httplib::Request&, httplib::Response& response) {
    response.set_header("X-Vesk-Server-Nonce", "");
    response.set_header("X-Padded", "  value ");
  });
  const HTTPResponse answer = transport.send(request(url("/empty")));
  EXPECT_EQ(answer.headers.value("X-Vesk-Server-Nonce"), "");
  EXPECT_EQ(answer.headers.value("X-Padded"), "value");
}

TEST_F(CurlHTTPTransportTests, AResolveOverrideCanSendTheDefaultPortToTheServersPort) {
  CurlHTTPTransport::Options o = options();
  o.testSeam.resolve = {{testing::originHost, 443, "127.0.0.1", server.port()}};
  CurlHTTPTransport transport(o);
  const HTTPResponse answer = transport.send(request("https://" + std::string(testing::originHost) + "/hello"));
  EXPECT_EQ(answer.statusCode, 200);
  ASSERT_EQ(server.requests().size(), 1u);
  // The request still names the host as the URL does, without a port.
  EXPECT_EQ(server.requests()[0].header("Host"), testing::originHost);
}

TEST_F(CurlHTTPTransportTests, MethodsAndBodiesGoOutAsGiven) {
  CurlHTTPTransport transport(options());
  for (const char* method : {"GET", "POST", "PUT", "PATCH", "DELETE"}) {
    server.route(method, "/thing", [](const httplib::Request&, httplib::Response& response) { response.status = 204; });
  }
  struct Case {
    const char* method;
    std::optional<std::string> body;
  };
  // One pooled handle carries them all in turn: none may inherit the one
  // before (a HEAD's missing body, a POST's body or a custom method).
  for (const Case& c : {Case{"PUT", "x=1"}, Case{"PATCH", ""}, Case{"DELETE", std::nullopt}, Case{"POST", std::nullopt},
                        Case{"", std::nullopt}, Case{"HEAD", std::nullopt}, Case{"POST", "y=2"},
                        Case{"GET", std::nullopt}, Case{"HEAD", std::nullopt}, Case{"DELETE", "z=3"},
                        Case{"GET", std::nullopt}}) {
    SCOPED_TRACE(c.method);
    HTTPRequest r = request(url("/thing"), c.method);
    if (c.body) r.body = bytes(*c.body);
    EXPECT_EQ(transport.send(r).statusCode, 204);
    const auto last = server.requests().back();
    EXPECT_EQ(last.method, std::string(c.method).empty() ? "GET" : c.method);
    EXPECT_EQ(last.body, c.body.value_or(""));
    // No content type the caller did not give, with or without a body.
    EXPECT_EQ(last.header("Content-Type"), std::nullopt);
  }
}

TEST_F(CurlHTTPTransportTests, ThePathGoesOutExactlyAsWritten) {
  CurlHTTPTransport transport(options());
  server.route("GET", ".*", [](const httplib::Request&, httplib::Response& response) { response.status = 200; });
  for (const char* path : {"/v1/a/../b/./c", "/v1/me/devices/a%2Fb?x=%20y&z=1", "/v1//double"}) {
    SCOPED_TRACE(path);
    transport.send(request(url(path)));
    EXPECT_EQ(server.requests().back().target, path);
  }
}

TEST_F(CurlHTTPTransportTests, RefusesUnsafeRequestsBeforeSendingAnything) {
  CurlHTTPTransport transport(options());
  std::vector<HTTPRequest> refused;
  for (const std::string& value : {std::string("a\r\nX-Injected: 1"), std::string("a\nb"), std::string("a\rb"),
                                   std::string("a\0b", 3)}) {
    HTTPRequest r = request(url("/hello"));
    r.headers.set("X-Vesk-Signature", value);
    refused.push_back(r);
  }
  HTTPRequest badName = request(url("/hello"));
  badName.headers.set("Bad Name", "x");
  refused.push_back(badName);
  refused.push_back(request(url("/hello"), "GET /other HTTP/1.1\r\nX:"));
  refused.push_back(request("http://" + std::string(testing::originHost) + ":" + std::to_string(server.port()) + "/hello"));
  HTTPRequest noURL;
  refused.push_back(noURL);
  HTTPRequest noTime = request(url("/hello"));
  noTime.timeout = std::chrono::nanoseconds(0);
  refused.push_back(noTime);

  for (const HTTPRequest& r : refused) {
    try {
      transport.send(r);
      ADD_FAILURE() << "sent " << (r.url ? r.url->absoluteString() : "no URL");
    } catch (const HTTPTransportError& error) {
      EXPECT_EQ(error.kind(), Kind::invalidRequest) << error.what();
      EXPECT_EQ(error.curlCode(), 0);
    }
  }
  EXPECT_TRUE(server.requests().empty());
}

TEST_F(CurlHTTPTransportTests, ASecondRequestReusesTheConnection) {
  CurlHTTPTransport transport(options());
  transport.send(request(url("/hello")));
  transport.send(request(url("/hello")));
  const auto recorded = server.requests();
  ASSERT_EQ(recorded.size(), 2u);
  EXPECT_EQ(recorded[0].remotePort, recorded[1].remotePort);
}

// Servers close kept-alive connections that sit idle past a time of their
// own, with a TLS close_notify before the TCP close or with the TCP close
// alone. A send that finds its pooled connection closed so goes out on a new
// one, however often that happens to one transport (libcurl gives a transfer
// five such retries), and each new connection has its chain checked; a
// connection the server keeps open carries every send. The server offers h2
// first in ALPN, as most do; every connection is HTTP/1.1 all the same,
// the only protocol the transport offers.
TEST_F(CurlHTTPTransportTests, AConnectionTheServerClosedWhileIdleNeverFailsASend) {
  using Close = testing::KeepAliveTLSServer::Close;
  struct Case {
    const char* name;
    std::optional<Close> close;
  };
  constexpr int sends = 48;
  for (const Case& c : {Case{"closed with close_notify", Close::withCloseNotify}, Case{"closed by TCP alone", Close::tcpOnly},
                        Case{"kept open", std::nullopt}}) {
    SCOPED_TRACE(c.name);
    testing::KeepAliveTLSServer idleClosing(ca.identity(testing::originHost, KeyKind::p256));
    std::atomic<int> chainChecks{0};
    CurlHTTPTransport::Options o;
    o.testSeam = idleClosing.seamFor(testing::originHost, ca.root());
    o.chainCheck = [&](std::string_view, const std::vector<Bytes>&) {
      ++chainChecks;
      return true;
    };
    CurlHTTPTransport transport(o);
    const HTTPRequest r = request(idleClosing.url(testing::originHost, "/ping"));
    ASSERT_EQ(string(transport.send(r).body), "ok");

    int failed = 0;
    for (int i = 0; i < sends; ++i) {
      if (c.close) {
        EXPECT_EQ(idleClosing.closeIdleConnections(*c.close), 1) << "before send " << i;
      }
      try {
        const HTTPResponse answer = transport.send(r);
        if (answer.statusCode != 200 || string(answer.body) != "ok") ADD_FAILURE() << "send " << i << " got another answer";
      } catch (const std::exception& error) {
        ++failed;
        ADD_FAILURE() << "send " << i << " failed: " << error.what();
      }
    }
    EXPECT_EQ(failed, 0);
    EXPECT_EQ(idleClosing.requests(), sends + 1);
    const int connections = c.close ? sends + 1 : 1;
    EXPECT_EQ(idleClosing.connections(), connections);
    EXPECT_EQ(chainChecks.load(), connections);
    const auto negotiations = idleClosing.negotiations();
    EXPECT_EQ(negotiations.size(), static_cast<std::size_t>(connections));
    for (const auto& negotiation : negotiations) {
      EXPECT_THAT(negotiation.offered, ::testing::ElementsAre("http/1.1"));
      EXPECT_EQ(negotiation.chosen, "http/1.1");
    }
  }
}

// A real server that offers h2 before http/1.1 in ALPN and closes
// connections idle past its keep-alive timeout (haproxy, which over h2 sends
// a GOAWAY and closes). Every send is answered, over HTTP/1.1, whatever the
// timing: sends spaced by the timeout land about as the server closes their
// connection (the spacing only gives the server's timer its turn; nothing
// asserted depends on which side of it a send lands; over h2, 2 to 4 of 10
// such sends failed), and warm sends share one connection.
TEST_F(CurlHTTPTransportTests, AServerOfferingHTTP2ThatClosesIdleConnectionsNeverFailsASend) {
  using std::chrono::milliseconds;
  struct Case {
    const char* name;
    milliseconds keepAliveTimeout;
    milliseconds spacing;
    bool oneConnection;
  };
  constexpr int sends = 10;
  for (const Case& c : {Case{"sends spaced by the idle timeout", milliseconds(200), milliseconds(200), false},
                        Case{"warm sends", milliseconds(60'000), milliseconds(0), true}}) {
    SCOPED_TRACE(c.name);
    const testing::ServerIdentity identity = ca.identity(testing::originHost, KeyKind::p256);
    testing::HAProxyTLSServer haproxy(identity, c.keepAliveTimeout);
    CurlHTTPTransport::Options o;
    o.testSeam = haproxy.seamFor(testing::originHost, ca.root());
    o.chainCheck = [leaf = identity.leaf.spki()](std::string_view, const std::vector<Bytes>& chain) {
      return !chain.empty() && chain.front() == leaf;
    };
    CurlHTTPTransport transport(o);
    const HTTPRequest r = request(haproxy.url(testing::originHost, "/ping"));

    int failed = 0;
    std::set<std::string> clientPorts;
    for (int i = 0; i < sends; ++i) {
      if (i > 0) std::this_thread::sleep_for(c.spacing);
      try {
        const HTTPResponse answer = transport.send(r);
        EXPECT_EQ(string(answer.body), "ok") << "send " << i;
        EXPECT_EQ(answer.headers.value("X-Client-HTTP"), "1.1") << "send " << i;
        clientPorts.insert(answer.headers.value("X-Client-Port").value_or(""));
      } catch (const std::exception& error) {
        ++failed;
        ADD_FAILURE() << "send " << i << " failed: " << error.what() << "\nhaproxy said: " << haproxy.output();
      }
    }
    EXPECT_EQ(failed, 0);
    if (c.oneConnection) {
      EXPECT_EQ(clientPorts.size(), 1u);
    }
  }
}

TEST_F(CurlHTTPTransportTests, TransportsNeverShareConnectionsOrCookies) {
  server.route("GET", "/cookie", [](const httplib::Request&, httplib::Response& response) {
    response.set_header("Set-Cookie", "session=abc; Path=/");
  });
  CurlHTTPTransport first(options());
  CurlHTTPTransport second(options());
  first.send(request(url("/cookie")));
  first.send(request(url("/hello")));
  second.send(request(url("/hello")));
  const auto recorded = server.requests();
  ASSERT_EQ(recorded.size(), 3u);
  EXPECT_EQ(recorded[1].header("Cookie"), std::nullopt);
  EXPECT_NE(recorded[2].remotePort, recorded[0].remotePort);
}

TEST_F(CurlHTTPTransportTests, NoTLSSessionIsResumed) {
  CurlHTTPTransport transport(options());
  HTTPRequest closing = request(url("/hello"));
  closing.headers.set("Connection", "close");
  transport.send(closing);
  transport.send(closing);
  const auto recorded = server.requests();
  ASSERT_EQ(recorded.size(), 2u);
  EXPECT_NE(recorded[0].remotePort, recorded[1].remotePort);
  EXPECT_FALSE(recorded[1].resumedSession);
}

TEST_F(CurlHTTPTransportTests, TheChainCheckSeesTheVerifiedChainLeafFirstAndTheHost) {
  std::mutex mutex;
  std::vector<std::pair<std::string, std::vector<Bytes>>> seen;
  CurlHTTPTransport::Options o = options();
  o.chainCheck = [&](std::string_view host, const std::vector<Bytes>& chain) {
    std::lock_guard lock(mutex);
    seen.emplace_back(std::string(host), chain);
    return true;
  };
  CurlHTTPTransport transport(o);
  const std::string upperCase = server.url("API.VESK.TEST", "/hello");
  EXPECT_EQ(transport.send(request(upperCase)).statusCode, 200);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].first, "API.VESK.TEST");
  const auto leaf = ca.leaf(testing::originHost, KeyKind::p256);
  EXPECT_EQ(seen[0].second, (std::vector<Bytes>{leaf.spki(), ca.intermediate().spki(), ca.root().spki()}));
}

TEST_F(CurlHTTPTransportTests, ARefusedChainFailsBeforeTheRequestIsSent) {
  CurlHTTPTransport::Options o = options();
  o.chainCheck = [](std::string_view, const std::vector<Bytes>&) { return false; };
  CurlHTTPTransport transport(o);
  EXPECT_EQ(failureKind(transport, request(url("/hello"))), Kind::pinRefused);
  // A check that throws refuses too.
  o.chainCheck = [](std::string_view, const std::vector<Bytes>&) -> bool { throw std::runtime_error("broken"); };
  CurlHTTPTransport throwing(o);
  EXPECT_EQ(failureKind(throwing, request(url("/hello"))), Kind::pinRefused);
  EXPECT_TRUE(server.requests().empty());
}

TEST_F(CurlHTTPTransportTests, ChainsThatDoNotVerifyFailAsTLS) {
  // Not trusted: the system store knows nothing of the test root.
  CurlHTTPTransport::Options untrusted = options();
  untrusted.testSeam.extraTrustAnchors.clear();
  CurlHTTPTransport strict(untrusted);
  EXPECT_EQ(failureKind(strict, request(url("/hello"))), Kind::tls);

  // Trusted, but the certificate is for another host.
  CurlHTTPTransport transport(options());
  EXPECT_EQ(failureKind(transport, request(server.url(testing::otherHost, "/hello"))), Kind::tls);

  // Signed by another authority.
  TestCertificateAuthority stranger;
  server.setIdentity(stranger.identity(testing::originHost, KeyKind::p256));
  EXPECT_EQ(failureKind(transport, request(url("/hello"))), Kind::tls);
  EXPECT_TRUE(server.requests().empty());
}

// The system's trust store is shared by every transport; the extra anchors
// of one must never become trusted by another, nor be lost on its own later
// connections.
TEST_F(CurlHTTPTransportTests, ExtraAnchorsAreTrustedOnlyByTheirOwnTransport) {
  HTTPRequest closing = request(url("/hello"));
  closing.headers.set("Connection", "close");
  CurlHTTPTransport trusting(options());
  EXPECT_EQ(trusting.send(closing).statusCode, 200);

  CurlHTTPTransport::Options plain = options();
  plain.testSeam.extraTrustAnchors.clear();
  CurlHTTPTransport untrusting(plain);
  EXPECT_EQ(failureKind(untrusting, closing), Kind::tls);

  TestCertificateAuthority stranger;
  CurlHTTPTransport::Options other = options();
  other.testSeam.extraTrustAnchors = {stranger.root().der()};
  CurlHTTPTransport trustingAnother(other);
  EXPECT_EQ(failureKind(trustingAnother, closing), Kind::tls);

  EXPECT_EQ(trusting.send(closing).statusCode, 200);
  EXPECT_EQ(failureKind(untrusting, closing), Kind::tls);
  EXPECT_EQ(server.requests().size(), 2u);
}

// First connections at once, on transports trusting different anchors and
// on one transport from several threads: each verifies against its own
// trust, built once and shared while the others read it.
TEST_F(CurlHTTPTransportTests, ConcurrentFirstConnectionsKeepEachTransportsTrust) {
  TestCertificateAuthority stranger;
  CurlHTTPTransport::Options plain = options();
  plain.testSeam.extraTrustAnchors.clear();
  CurlHTTPTransport::Options other = options();
  other.testSeam.extraTrustAnchors = {stranger.root().der()};
  CurlHTTPTransport shared(options());

  constexpr int rounds = 3;
  const std::vector<std::pair<const CurlHTTPTransport::Options*, bool>> own = {
      {nullptr, true}, {nullptr, true}, {nullptr, true}, {nullptr, true}, {&plain, false}, {&other, false}};
  std::latch start(static_cast<std::ptrdiff_t>(own.size()) + 4);
  std::atomic<int> wrong{0};
  std::vector<std::thread> workers;
  const CurlHTTPTransport::Options trusted = options();
  for (const auto& [options, trusts] : own) {
    workers.emplace_back([&, options = options, trusts = trusts] {
      start.arrive_and_wait();
      for (int i = 0; i < rounds; ++i) {
        CurlHTTPTransport transport(options ? *options : trusted);
        try {
          const int status = transport.send(request(url("/hello"))).statusCode;
          wrong += !trusts || status != 200;
        } catch (const HTTPTransportError& error) {
          wrong += trusts || error.kind() != Kind::tls;
        }
      }
    });
  }
  for (int t = 0; t < 4; ++t) {
    workers.emplace_back([&] {
      start.arrive_and_wait();
      for (int i = 0; i < rounds; ++i) {
        try {
          wrong += shared.send(request(url("/hello"))).statusCode != 200;
        } catch (const HTTPTransportError&) {
          ++wrong;
        }
      }
    });
  }
  for (std::thread& worker : workers) worker.join();
  EXPECT_EQ(wrong.load(), 0);
  EXPECT_EQ(server.requests().size(), static_cast<size_t>((4 + 4) * rounds));
}

TEST_F(CurlHTTPTransportTests, RedirectsAreFollowedOnlyWhereTheRuleAllows) {
  server.route("GET", "/moved", [this](const httplib::Request&, httplib::Response& response) {
    response.status = 302;
    response.set_header("Location", url("/hello"));
  });
  server.route("GET", "/relative", [](const httplib::Request&, httplib::Response& response) {
    response.status = 301;
    response.set_header("Location", "hello");
  });
  std::vector<std::string> asked;
  CurlHTTPTransport::Options o = options();
  o.redirectRule = [&](const URL& target) {
    asked.push_back(target.absoluteString());
    return true;
  };
  CurlHTTPTransport following(o);
  EXPECT_EQ(following.send(request(url("/moved"))).statusCode, 200);
  EXPECT_EQ(following.send(request(url("/relative"))).statusCode, 200);
  EXPECT_EQ(asked, (std::vector<std::string>{url("/hello"), url("/hello")}));

  CurlHTTPTransport notFollowing(options());
  const HTTPResponse answer = notFollowing.send(request(url("/moved")));
  EXPECT_EQ(answer.statusCode, 302);
  EXPECT_EQ(answer.headers.value("Location"), url("/hello"));

  o.redirectRule = [](const URL&) { return false; };
  CurlHTTPTransport refusing(o);
  EXPECT_EQ(refusing.send(request(url("/moved"))).statusCode, 302);
}

TEST_F(CurlHTTPTransportTests, RedirectsChangeThePostAsABrowserWould) {
  server.route("POST", "/from/([0-9]+)", [this](const httplib::Request& request, httplib::Response& response) {
    response.status = std::stoi(request.matches[1]);
    response.set_header("Location", url("/to"));
  });
  for (const char* method : {"GET", "POST", "PUT"}) {
    server.route(method, "/to", [](const httplib::Request&, httplib::Response& response) { response.status = 200; });
  }
  server.route("PUT", "/from/([0-9]+)", [this](const httplib::Request& request, httplib::Response& response) {
    response.status = std::stoi(request.matches[1]);
    response.set_header("Location", url("/to"));
  });
  CurlHTTPTransport::Options o = options();
  o.redirectRule = [](const URL&) { return true; };
  CurlHTTPTransport transport(o);

  struct Case {
    const char* method;
    int status;
    const char* followedWith;
    bool keepsBody;
  };
  for (const Case& c : {Case{"POST", 301, "GET", false}, Case{"POST", 302, "GET", false},
                        Case{"POST", 303, "GET", false}, Case{"POST", 307, "POST", true},
                        Case{"POST", 308, "POST", true}, Case{"PUT", 301, "PUT", true}, Case{"PUT", 303, "GET", false}}) {
    SCOPED_TRACE(std::string(c.method) + " " + std::to_string(c.status));
    HTTPRequest r = request(url("/from/" + std::to_string(c.status)), c.method);
    r.headers.set("Content-Type", "application/json");
    r.headers.set("Authorization", "Bearer t");
    r.body = bytes("{}");
    EXPECT_EQ(transport.send(r).statusCode, 200);
    const auto followed = server.requests().back();
    EXPECT_EQ(followed.path, "/to");
    EXPECT_EQ(followed.method, c.followedWith);
    EXPECT_EQ(followed.body, c.keepsBody ? "{}" : "");
    EXPECT_EQ(followed.header("Content-Type").has_value(), c.keepsBody);
    EXPECT_EQ(followed.header("Authorization"), "Bearer t");
  }
}

TEST_F(CurlHTTPTransportTests, ARedirectToAnotherOriginCarriesNoCredentials) {
  LoopbackHTTPSServer elsewhere(ca.identity(testing::otherHost, KeyKind::p256));
  LoopbackHTTPSServer otherPort(ca.identity(testing::originHost, KeyKind::p256));
  for (LoopbackHTTPSServer* target : {&server, &elsewhere, &otherPort}) {
    target->route("GET", "/landing", [](const httplib::Request&, httplib::Response& response) { response.status = 200; });
  }
  const std::vector<std::pair<std::string, LoopbackHTTPSServer*>> cases = {
      {server.url(testing::originHost, "/landing"), &server},
      {elsewhere.url(testing::otherHost, "/landing"), &elsewhere},
      {otherPort.url(testing::originHost, "/landing"), &otherPort},
  };
  server.route("GET", "/go/([0-9])", [&cases](const httplib::Request& request, httplib::Response& response) {
    response.status = 307;
    response.set_header("Location", cases[std::stoul(request.matches[1])].first);
  });
  CurlHTTPTransport::Options o = options();
  o.testSeam.resolve = {{testing::originHost, server.port(), "127.0.0.1"},
                        {testing::otherHost, elsewhere.port(), "127.0.0.1"},
                        {testing::originHost, otherPort.port(), "127.0.0.1"}};
  o.redirectRule = [](const URL&) { return true; };
  o.credentialHeaders = {"X-Signature"};
  CurlHTTPTransport transport(o);

  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].first);
    HTTPRequest r = request(url("/go/" + std::to_string(i)));
    r.headers.set("Authorization", "Bearer secret");
    r.headers.set("Cookie", "session=secret");
    r.headers.set("X-Signature", "signed");
    r.headers.set("X-Other", "kept");
    EXPECT_EQ(transport.send(r).statusCode, 200);
    const auto landed = cases[i].second->requests().back();
    EXPECT_EQ(landed.path, "/landing");
    const bool sameOrigin = i == 0;
    EXPECT_EQ(landed.header("Authorization").has_value(), sameOrigin);
    EXPECT_EQ(landed.header("Cookie").has_value(), sameOrigin);
    EXPECT_EQ(landed.header("X-Signature").has_value(), sameOrigin);
    EXPECT_EQ(landed.header("X-Other"), "kept");
  }
}

TEST_F(CurlHTTPTransportTests, AnAnswerLargerThanItsCeilingFailsAsTooLarge) {
  server.route("GET", "/sized/([0-9]+)", [](const httplib::Request& request, httplib::Response& response) {
    response.set_content(std::string(std::stoul(request.matches[1]), 'x'), "text/plain");
  });
  // Chunked, without end: only the ceiling stops it.
  server.route("GET", "/endless", [](const httplib::Request&, httplib::Response& response) {
    response.set_chunked_content_provider("text/plain", [](size_t, httplib::DataSink& sink) {
      const std::string chunk(64 * 1024, 'x');
      return sink.write(chunk.data(), chunk.size());
    });
  });
  CurlHTTPTransport::Options o = options();
  o.maximumAnswerBytes = 1000;
  CurlHTTPTransport transport(o);

  EXPECT_EQ(transport.send(request(url("/sized/1000"))).body.size(), 1000u);
  EXPECT_EQ(failureKind(transport, request(url("/sized/1001"))), Kind::answerTooLarge);
  EXPECT_EQ(failureKind(transport, request(url("/endless"))), Kind::answerTooLarge);

  // The request's own ceiling wins over the transport's.
  HTTPRequest larger = request(url("/sized/5000"));
  larger.maximumAnswerBytes = 5000;
  EXPECT_EQ(transport.send(larger).body.size(), 5000u);
  HTTPRequest smaller = request(url("/sized/100"));
  smaller.maximumAnswerBytes = 99;
  EXPECT_EQ(failureKind(transport, smaller), Kind::answerTooLarge);
}

// A declared length over the ceiling is refused on the head alone: the body,
// never sent here, is not waited for until the timeout.
TEST_F(CurlHTTPTransportTests, ADeclaredLengthOverTheCeilingIsRefusedBeforeTheBody) {
  RawRequestHead raw(ca.identity(testing::originHost, KeyKind::p256),
                     "HTTP/1.1 200 OK\r\nContent-Length: 2000000000\r\n\r\nxx");
  CurlHTTPTransport::Options o = options();
  o.testSeam.resolve = {{testing::originHost, raw.port(), "127.0.0.1"}};
  CurlHTTPTransport transport(o);
  HTTPRequest r = request("https://" + std::string(testing::originHost) + ":" + std::to_string(raw.port()) + "/");
  try {
    transport.send(r);
    ADD_FAILURE() << "an answer came";
  } catch (const HTTPTransportError& error) {
    EXPECT_EQ(error.kind(), Kind::answerTooLarge);
    EXPECT_EQ(error.curlCode(), CURLE_FILESIZE_EXCEEDED);
  }
}

TEST_F(CurlHTTPTransportTests, ACancelledTokenEndsTheSendWithCancellationError) {
  std::latch arrived(1);
  server.route("GET", "/held", [this, &arrived](const httplib::Request&, httplib::Response&) {
    arrived.count_down();
    server.waitUntilStopping();
  });
  CurlHTTPTransport transport(options());

  auto token = std::make_shared<CancellationToken>();
  HTTPRequest held = request(url("/held"));
  held.timeout = std::chrono::seconds(60);
  held.cancellation = token;
  std::thread canceller([&] {
    arrived.wait();
    token->cancel();
  });
  // Ends as cancelled, not after the 60 s timeout, and not as a failure of
  // the network.
  EXPECT_THROW(transport.send(held), CancellationError);
  canceller.join();

  // Already cancelled: nothing is sent.
  const std::size_t sent = server.requests().size();
  HTTPRequest late = request(url("/hello"));
  late.cancellation = token;
  EXPECT_THROW(transport.send(late), CancellationError);
  EXPECT_EQ(server.requests().size(), sent);

  // A request made under a cancellation scope carries its token.
  const CancellationScope scope(token);
  EXPECT_THROW(transport.send(request(url("/hello"))), CancellationError);
}

// A cancel that lands in the very step of the transfer that fails (made here
// from inside a hook that runs in that step: the chain check during the
// handshake, the redirect rule on the last answer) ends the send as
// cancelled, not as the failure: the caller wants no answer any more and
// must not take the send for a failure of the network.
TEST_F(CurlHTTPTransportTests, ACancelThatMeetsAFailingStepIsACancellation) {
  server.route("GET", "/held", [this](const httplib::Request&, httplib::Response&) { server.waitUntilStopping(); });
  server.route("GET", "/loop", [this](const httplib::Request&, httplib::Response& response) {
    response.status = 307;
    response.set_header("Location", url("/loop"));
  });
  using Token = std::shared_ptr<CancellationToken>;
  const auto cancellingCheck = [](const Token& token, bool accepts) {
    return [token, accepts](std::string_view, const std::vector<Bytes>&) {
      token->cancel();
      return accepts;
    };
  };
  struct Case {
    const char* failingStep;
    std::function<void(CurlHTTPTransport::Options&, HTTPRequest&, const Token&)> arrange;
  };
  const Case cases[] = {
      {"the chain refused", [&](auto& o, auto&, const Token& token) { o.chainCheck = cancellingCheck(token, false); }},
      {"none: the chain accepted, the answer held back",
       [&](auto& o, auto& r, const Token& token) {
         o.chainCheck = cancellingCheck(token, true);
         r.url = URL::parse(url("/held"));
       }},
      {"the chain check throwing",
       [](auto& o, auto&, const Token& token) {
         o.chainCheck = [token](std::string_view, const std::vector<Bytes>&) -> bool {
           token->cancel();
           throw std::runtime_error("broken");
         };
       }},
      {"the host check after the chain was accepted",
       [&](auto& o, auto& r, const Token& token) {
         o.chainCheck = cancellingCheck(token, true);
         r.url = URL::parse(server.url(testing::otherHost, "/hello"));
       }},
      {"one redirect too many",
       [&](auto& o, auto& r, const Token& token) {
         o.redirectRule = [token, asked = 0](const URL&) mutable {
           if (++asked == CurlHTTPTransport::maximumRedirects + 1) token->cancel();
           return true;
         };
         r.url = URL::parse(url("/loop"));
       }},
      {"the request's checks, the token cancelled before",
       [](auto&, auto& r, const Token& token) {
         token->cancel();
         r.headers.set("X-Injected", "a\r\nb");
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.failingStep);
    auto token = std::make_shared<CancellationToken>();
    CurlHTTPTransport::Options o = options();
    HTTPRequest r = request(url("/hello"));
    r.cancellation = token;
    c.arrange(o, r, token);
    CurlHTTPTransport transport(o);
    try {
      transport.send(r);
      ADD_FAILURE() << "an answer came";
    } catch (const CancellationError&) {
    } catch (const HTTPTransportError& error) {
      ADD_FAILURE() << "ended as a failure: " << error.what();
    }
    EXPECT_TRUE(token->isCancelled());
  }
}

// However a send ends, it leaves no handler on its request's token, which
// may outlive it (a task's token carries its next calls): answered, failed
// (the chain refused), or cancelled. The cancel comes through the token's
// parent, whose earlier handler is held while the send ends: the parent is
// cancelled, so the send ends as cancelled, but the token has not heard it
// yet and has not dropped its handlers itself.
TEST_F(CurlHTTPTransportTests, ASendLeavesNoHandlerOnItsTokenHoweverItEnds) {
  enum class Outcome { answered, failed, cancelled };
  const char* const names[] = {"answered", "failed", "cancelled"};
  for (const Outcome outcome : {Outcome::answered, Outcome::failed, Outcome::cancelled}) {
    SCOPED_TRACE(names[static_cast<int>(outcome)]);
    auto parent = std::make_shared<CancellationToken>();
    std::latch heldInCancel(1);
    std::latch release(1);
    const std::uint64_t held = parent->addHandler([&] {
      heldInCancel.count_down();
      release.wait();
    });
    const auto token =
        std::make_shared<CancellationToken>(std::vector<std::shared_ptr<const CancellationToken>>{parent});
    std::thread canceller;
    CurlHTTPTransport::Options o = options();
    if (outcome != Outcome::answered) {
      o.chainCheck = [&](std::string_view, const std::vector<Bytes>&) {
        if (outcome == Outcome::cancelled) {
          canceller = std::thread([&] { parent->cancel(); });
          heldInCancel.wait();
        }
        return false;
      };
    }
    CurlHTTPTransport transport(o);
    HTTPRequest r = request(url("/hello"));
    r.cancellation = token;

    Outcome ended = Outcome::answered;
    try {
      transport.send(r);
    } catch (const CancellationError&) {
      ended = Outcome::cancelled;
    } catch (const HTTPTransportError&) {
      ended = Outcome::failed;
    }
    EXPECT_STREQ(names[static_cast<int>(ended)], names[static_cast<int>(outcome)]);
    EXPECT_EQ(detail::handlerCount(*token), 0u);
    release.count_down();
    if (canceller.joinable()) canceller.join();
    parent->removeHandler(held);
  }
}

TEST_F(CurlHTTPTransportTests, ARedirectLoopEndsAsUnreachable) {
  server.route("GET", "/loop", [this](const httplib::Request&, httplib::Response& response) {
    response.status = 307;
    response.set_header("Location", url("/loop"));
  });
  CurlHTTPTransport::Options o = options();
  o.redirectRule = [](const URL&) { return true; };
  CurlHTTPTransport transport(o);
  EXPECT_EQ(failureKind(transport, request(url("/loop"))), Kind::unreachable);
  EXPECT_EQ(server.requests().size(), static_cast<size_t>(CurlHTTPTransport::maximumRedirects + 1));
}

TEST_F(CurlHTTPTransportTests, TheTimeoutBoundsTheWholeExchange) {
  server.route("GET", "/stall", [this](const httplib::Request&, httplib::Response&) { server.waitUntilStopping(); });
  CurlHTTPTransport transport(options());
  HTTPRequest r = request(url("/stall"));
  r.timeout = std::chrono::milliseconds(300);
  try {
    transport.send(r);
    ADD_FAILURE() << "an answer came";
  } catch (const HTTPTransportError& error) {
    EXPECT_EQ(error.kind(), Kind::timedOut);
    EXPECT_EQ(error.curlCode(), 28);
  }
}

// A wrapper's cap on the timeout is given beside the request, which keeps
// its own: the cap bounds the send, and a cap that is not positive is refused
// before anything is sent, whatever the request asked for.
TEST_F(CurlHTTPTransportTests, AGivenTimeoutBoundsTheSendInPlaceOfTheRequests) {
  server.route("GET", "/stall", [this](const httplib::Request&, httplib::Response&) { server.waitUntilStopping(); });
  CurlHTTPTransport transport(options());
  const auto failure = [&](const std::string& path, std::chrono::nanoseconds cap) {
    HTTPRequest r = request(url(path));
    r.timeout = std::chrono::seconds(60);
    try {
      transport.send(r, cap);
    } catch (const HTTPTransportError& error) {
      return error.kind();
    }
    ADD_FAILURE() << "an answer came for " << path;
    return Kind::invalidRequest;
  };
  EXPECT_EQ(failure("/stall", std::chrono::milliseconds(300)), Kind::timedOut);
  EXPECT_EQ(failure("/hello", std::chrono::nanoseconds(0)), Kind::invalidRequest);
  for (const auto& recorded : server.requests()) EXPECT_NE(recorded.path, "/hello");
}

TEST_F(CurlHTTPTransportTests, OfflineAndUnreachableFollowTheLinuxRule) {
  CurlHTTPTransport transport(options());

  // A refused connection: something answered, the network works.
  const std::string refused = "https://127.0.0.1:" + std::to_string(closedPort()) + "/";
  EXPECT_EQ(failureKind(transport, request(refused)), Kind::unreachable);

  // A lookup that fails on this machine without asking any server (a label
  // longer than 63 characters): offline only when no interface is up.
  const std::string noSuchHost = "https://" + std::string(64, 'a') + ".vesk.test/";
  EXPECT_EQ(failureKind(transport, request(noSuchHost)),
            hasUsableNetworkInterface() ? Kind::unreachable : Kind::offline);

  // The server's side goes away in the middle of the body.
  server.route("GET", "/cut", [](const httplib::Request&, httplib::Response& response) {
    response.set_content_provider(1000, "text/plain", [](size_t, size_t, httplib::DataSink& sink) {
      sink.write("partial", 7);
      return false;
    });
  });
  // A server that misbehaves on a working network is unreachable; the device
  // is not offline.
  EXPECT_EQ(failureKind(transport, request(url("/cut"))),
            hasUsableNetworkInterface() ? Kind::unreachable : Kind::offline);
}

TEST_F(CurlHTTPTransportTests, ConcurrentSendsEachGetTheirOwnAnswer) {
  server.route("GET", "/n/([0-9]+)", [](const httplib::Request& request, httplib::Response& response) {
    response.set_content(request.matches[1], "text/plain");
  });
  CurlHTTPTransport transport(options());
  constexpr int threads = 6;
  constexpr int each = 5;
  std::latch start(threads);
  std::atomic<int> wrong{0};
  std::vector<std::thread> workers;
  for (int t = 0; t < threads; ++t) {
    workers.emplace_back([&, t] {
      start.arrive_and_wait();
      for (int i = 0; i < each; ++i) {
        const std::string n = std::to_string(t * 100 + i);
        try {
          if (string(transport.send(request(url("/n/" + n))).body) != n) ++wrong;
        } catch (const std::exception&) {
          ++wrong;
        }
      }
    });
  }
  for (std::thread& worker : workers) worker.join();
  EXPECT_EQ(wrong.load(), 0);
  EXPECT_EQ(server.requests().size(), static_cast<size_t>(threads * each));
}

// Takes an answer written by hand on a connection of its own, through a
// transport that sends the origin there.
HTTPResponse answerOf(const std::string& answer, TestCertificateAuthority& ca) {
  RawRequestHead raw(ca.identity(testing::originHost, KeyKind::p256), answer);
  CurlHTTPTransport::Options o;
  o.testSeam.extraTrustAnchors = {ca.root().der()};
  o.testSeam.resolve = {{testing::originHost, raw.port(), "127.0.0.1"}};
  CurlHTTPTransport transport(o);
  HTTPRequest r = request("https://" + std::string(testing::originHost) + ":" + std::to_string(raw.port()) + "/");
  return transport.send(r);
}

// The fields are the final answer's: an interim answer's are dropped and
// the trailers after the body are not fields of the head. Repeated names
// fold; a folded line joins its field after exactly one space, whatever
// blanks (spaces, tabs) end the line before it and begin its own.
TEST_F(CurlHTTPTransportTests, AnswerFieldsAreTheFinalAnswersAsSent) {
  const HTTPResponse answer = answerOf(
      "HTTP/1.1 100 Continue\r\nX-Interim: 1\r\n\r\n"
      "HTTP/1.1 200 OK\r\nX-Repeated: 1\r\nx-repeated: 2\r\nX-Folded: first\r\n \t second \r\nX-Empty:\r\n"
      "X-Tab-Folded: first\r\n\tsecond\r\nX-Blanks-Folded: first \t\r\n\t\t second\r\n"
      "Transfer-Encoding: chunked\r\nTrailer: X-Trailer\r\nConnection: close\r\n\r\n"
      "5\r\nhello\r\n0\r\nX-Trailer: late\r\n\r\n",
      ca);
  EXPECT_EQ(answer.statusCode, 200);
  EXPECT_EQ(string(answer.body), "hello");
  EXPECT_EQ(answer.headers.value("X-Repeated"), "1, 2");
  EXPECT_EQ(answer.headers.value("X-Folded"), "first second");
  EXPECT_EQ(answer.headers.value("X-Tab-Folded"), "first second");
  EXPECT_EQ(answer.headers.value("X-Blanks-Folded"), "first second");
  EXPECT_EQ(answer.headers.value("X-Empty"), "");
  EXPECT_EQ(answer.headers.value("X-Interim"), std::nullopt);
  EXPECT_EQ(answer.headers.value("X-Trailer"), std::nullopt);
  EXPECT_EQ(answer.headers.fields().size(), 8u);
}

// Up to the section's bound every field arrives, under names the server
// chose, many or one repeated.
TEST_F(CurlHTTPTransportTests, AHeaderSectionUpToItsBoundIsReadWhole) {
  const std::string head = "HTTP/1.1 204 No Content\r\nConnection: close\r\n";
  const std::size_t room = CurlHTTPTransport::maximumHeaderSectionBytes - head.size() - 2;
  // Distinct four-letter names, 10 bytes a line.
  std::string distinct;
  std::size_t names = 0;
  for (; distinct.size() + 10 <= room; ++names) {
    std::string name(4, 'a');
    for (std::size_t n = names, i = 0; i < 4; ++i, n /= 26) name[3 - i] = static_cast<char>('a' + n % 26);
    distinct += name + ": v\r\n";
  }
  const HTTPResponse many = answerOf(head + distinct + "\r\n", ca);
  EXPECT_EQ(many.headers.fields().size(), names + 1);
  EXPECT_EQ(many.headers.value("AAAA"), "v");
  EXPECT_EQ(many.headers.value("Connection"), "close");

  std::string repeated;
  std::size_t repeats = 0;
  for (; repeated.size() + 10 <= room; ++repeats) repeated += (repeats % 2 ? "X-ab: v\r\n" : "x-AB: v\r\n");
  const HTTPResponse one = answerOf(head + repeated + "\r\n", ca);
  EXPECT_EQ(one.headers.fields().size(), 2u);
  EXPECT_EQ(one.headers.value("x-ab")->size(), repeats * 3 - 2);
}

// The section's bound is exact: a section of exactly 300 KiB (its status
// line and blank line counted, as libcurl counts them) is read whole, and
// one byte more is refused.
TEST_F(CurlHTTPTransportTests, AHeaderSectionOfExactlyItsBoundIsReadWholeAndOneByteMoreIsNot) {
  const std::string head = "HTTP/1.1 204 No Content\r\nConnection: close\r\n";
  struct Case {
    std::size_t sectionBytes;
    bool readWhole;
  };
  for (const Case& c : {Case{CurlHTTPTransport::maximumHeaderSectionBytes, true},
                        Case{CurlHTTPTransport::maximumHeaderSectionBytes + 1, false}}) {
    SCOPED_TRACE(c.sectionBytes);
    // Lines "X-Fill-<n>: xxx…" of 1 KiB, the last one longer by what is
    // left, between the head and the blank line.
    const std::size_t fill = c.sectionBytes - head.size() - 2;
    const std::size_t lines = fill / 1024;
    std::string section = head;
    std::size_t lastValue = 0;
    for (std::size_t i = 0; i < lines; ++i) {
      const std::string name = "X-Fill-" + std::to_string(i) + ": ";
      lastValue = 1024 + (i + 1 == lines ? fill % 1024 : 0) - name.size() - 2;
      section += name + std::string(lastValue, 'x') + "\r\n";
    }
    section += "\r\n";
    ASSERT_EQ(section.size(), c.sectionBytes);
    try {
      const HTTPResponse answer = answerOf(section, ca);
      EXPECT_TRUE(c.readWhole) << "an answer came";
      EXPECT_EQ(answer.headers.fields().size(), lines + 1);
      EXPECT_EQ(answer.headers.value("X-Fill-" + std::to_string(lines - 1)).value_or("").size(), lastValue);
    } catch (const HTTPTransportError& error) {
      EXPECT_FALSE(c.readWhole) << error.what();
      EXPECT_EQ(error.kind(), Kind::answerTooLarge) << error.what();
    }
  }
}

// Past libcurl's bounds the answer is refused as too large, not as a
// network that failed.
TEST_F(CurlHTTPTransportTests, AHeaderSectionPastItsBoundIsAnAnswerTooLarge) {
  std::string manyLines;
  while (manyLines.size() <= CurlHTTPTransport::maximumHeaderSectionBytes) manyLines += "X-Line: 0123456789\r\n";
  const std::string longLine = "X-Long: " + std::string(CurlHTTPTransport::maximumHeaderLineBytes, 'x') + "\r\n";
  for (const std::string& fields : {manyLines, longLine}) {
    SCOPED_TRACE(fields.substr(0, 8));
    try {
      answerOf("HTTP/1.1 204 No Content\r\n" + fields + "\r\n", ca);
      ADD_FAILURE() << "an answer came";
    } catch (const HTTPTransportError& error) {
      EXPECT_EQ(error.kind(), Kind::answerTooLarge) << error.what();
    }
  }
}

// A send held in one phase of its transfer by a peer that never goes on, and
// cancelled there: by its own token, or by a token two parents up (a task's
// token above a call's). Each ends with CancellationError at once, whatever
// curl's own clock says (it looks at a transfer that waits about once a
// second); the bound only allows for a loaded machine.
using testing::TransferPhase;

std::string phaseName(const ::testing::TestParamInfo<TransferPhase>& info) {
  switch (info.param) {
    case TransferPhase::lookingUp: return "Resolving";
    case TransferPhase::connecting: return "Connecting";
    case TransferPhase::handshaking: return "Handshaking";
    case TransferPhase::sending: return "Sending";
    case TransferPhase::awaitingAnswer: return "AwaitingTheAnswer";
    case TransferPhase::readingBody: return "ReadingTheBody";
  }
  return "";
}

class CancelInEveryPhase : public ::testing::TestWithParam<TransferPhase> {};

TEST_P(CancelInEveryPhase, ACancelEndsTheSendAtOnce) {
  testing::StalledSend stall(GetParam(), TestCertificateAuthority::shared());
  if (stall.unavailable()) GTEST_SKIP() << "no namespaces for a stalled name lookup: " << *stall.unavailable();
  CurlHTTPTransport transport(stall.options());
  const HTTPRequest r = stall.request();

  using Clock = std::chrono::steady_clock;
  struct Moment {
    std::chrono::milliseconds after;
    bool throughParents;
  };
  for (const Moment moment : {Moment{std::chrono::milliseconds(0), false}, Moment{std::chrono::milliseconds(20), true},
                              Moment{std::chrono::milliseconds(150), false}, Moment{std::chrono::milliseconds(400), true}}) {
    SCOPED_TRACE(::testing::Message() << moment.after.count() << " ms in, through parents: " << moment.throughParents);
    auto root = std::make_shared<CancellationToken>();
    auto middle = std::make_shared<CancellationToken>(std::vector<std::shared_ptr<const CancellationToken>>{root});
    auto own = std::make_shared<CancellationToken>(std::vector<std::shared_ptr<const CancellationToken>>{middle});
    HTTPRequest held = r;
    held.cancellation = own;

    std::atomic<bool> ended{false};
    Clock::time_point endedAt;
    std::exception_ptr error;
    const auto send = [&] {
      try {
        transport.send(held);
      } catch (...) {
        error = std::current_exception();
      }
      endedAt = Clock::now();
      ended = true;
    };
    const int seen = stall.reached();
    std::thread sender([&] { stall.run(send); });
    ASSERT_TRUE(stall.waitPast(seen)) << "the send never reached its phase";
    std::this_thread::sleep_for(moment.after);
    EXPECT_FALSE(ended.load()) << "the send ended before its cancel";
    const Clock::time_point cancelledAt = Clock::now();
    (moment.throughParents ? root : own)->cancel();
    sender.join();

    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(endedAt - cancelledAt);
    EXPECT_LT(took, std::chrono::milliseconds(400)) << "the send ended " << took.count() << " ms after its cancel";
    bool cancelled = false;
    try {
      if (error) std::rethrow_exception(error);
    } catch (const CancellationError&) {
      cancelled = true;
    } catch (const std::exception& other) {
      ADD_FAILURE() << "ended with " << other.what();
    }
    EXPECT_TRUE(cancelled);
  }
}

INSTANTIATE_TEST_SUITE_P(CurlHTTPTransportTests, CancelInEveryPhase,
                         ::testing::Values(TransferPhase::lookingUp, TransferPhase::connecting,
                                           TransferPhase::handshaking, TransferPhase::sending,
                                           TransferPhase::awaitingAnswer, TransferPhase::readingBody),
                         phaseName);

}  // namespace
}  // namespace vesk::platform
