#pragma once

// A real HTTPS server on 127.0.0.1 for tests: cpp-httplib with OpenSSL,
// serving a chain made in memory by TestCertificateAuthority. Tests reach it
// under a host name of their choice through the transport's resolve
// override, so host and chain checks run as they do in production.
//
// Built to carry more than one test's worth of behaviour:
// - routes can be added at any time, from any file, by method and a regular
//   expression over the decoded path; a later route wins over an earlier
//   one, so a test can replace a default answer;
// - every request is recorded before it is answered, as it arrived, and
//   reaches its route so: a multipart body stays whole, never taken apart
//   into httplib's form fields;
// - every answer carries a "Date" header from a settable source, unless its
//   handler set one;
// - the identity (leaf and chain) can be swapped between handshakes.
// A request no route answers gets 404.

#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/net/CurlHTTPTransport.hpp"
#include "tests/support/net/TestCertificateAuthority.hpp"

// cpp-httplib's header stays in the few sources that write raw handlers: it
// is heavy, and most tests reach the server through the stand-in's own types.
namespace httplib {
struct Request;
struct Response;
class SSLServer;
}  // namespace httplib

namespace vesk::testing {

class LoopbackHTTPSServer {
 public:
  using Handler = std::function<void(const httplib::Request&, httplib::Response&)>;

  // Header names compare without regard to letter case, as in HTTP.
  struct HeaderNameLess {
    bool operator()(const std::string& a, const std::string& b) const;
  };
  using Headers = std::multimap<std::string, std::string, HeaderNameLess>;

  struct RecordedRequest {
    std::string method;
    // The request target exactly as sent: path and query, still encoded.
    std::string target;
    // The path as the server decoded it.
    std::string path;
    // As httplib parsed them: a field sent with an empty value is missing.
    Headers headers;
    std::string body;
    // The client's port: requests on one connection share it.
    int remotePort = 0;
    // True when the request came over a resumed TLS session.
    bool resumedSession = false;

    std::optional<std::string> header(const std::string& name) const;
  };

  // Starts serving `identity` on a free port of 127.0.0.1.
  explicit LoopbackHTTPSServer(ServerIdentity identity);
  // Releases handlers waiting in waitUntilStopping, then stops and joins.
  ~LoopbackHTTPSServer();
  LoopbackHTTPSServer(const LoopbackHTTPSServer&) = delete;
  LoopbackHTTPSServer& operator=(const LoopbackHTTPSServer&) = delete;

  int port() const { return port_; }

  // "https://<host>:<port><pathAndQuery>" for a host the client resolves to
  // this server.
  std::string url(const std::string& host, const std::string& pathAndQuery) const;

  // The leaf and chain presented from the next handshake on.
  void setIdentity(ServerIdentity identity);

  // Answers requests with this method whose decoded path matches the whole
  // pattern; the handler finds the pattern's groups in the request's
  // `matches`. HEAD requests are answered by GET routes.
  void route(const std::string& method, const std::string& pathPattern, Handler handler);

  // The "Date" value of every answer; by default the current time in the
  // HTTP date form.
  void setDateSource(std::function<std::string()> source);

  // Every request so far, in arrival order.
  std::vector<RecordedRequest> requests() const;

  // For a handler that must hold its answer back: blocks until the server
  // starts stopping.
  void waitUntilStopping();

  // The current time in the HTTP date form ("Sun, 06 Nov 1994 08:49:37 GMT").
  static std::string httpDate();

 private:
  // Holds a compiled pattern; defined with the server, beside <regex>.
  struct Route;

  void dispatch(const httplib::Request& request, httplib::Response& response);
  bool presentIdentity(SSL* ssl);

  std::unique_ptr<httplib::SSLServer> server_;
  int port_ = 0;
  std::thread thread_;

  mutable std::mutex mutex_;
  std::condition_variable stoppingChanged_;
  bool stopping_ = false;
  ServerIdentity identity_;
  std::vector<Route> routes_;
  std::vector<RecordedRequest> requests_;
  std::function<std::string()> dateSource_;
};

// A transport seam that trusts `anchor` and sends both test hosts
// (originHost, otherHost) on the server's port to the server.
platform::CurlHTTPTransport::TestSeam seamFor(const LoopbackHTTPSServer& server, const TestCertificate& anchor);

// For the other TLS servers on 127.0.0.1: "https://<host>:<port><path>",
// and a seam that trusts `anchor` and sends `host` on `port` to 127.0.0.1.
std::string loopbackURL(const std::string& host, int port, const std::string& path);
platform::CurlHTTPTransport::TestSeam seamFor(const std::string& host, int port, const TestCertificate& anchor);

}  // namespace vesk::testing
