#pragma once

// haproxy, as Debian ships it, serving TLS on a free port of 127.0.0.1 for a
// test: it offers h2 before http/1.1 in ALPN and closes a connection that
// sits idle past the keep-alive timeout it is given, as servers in the
// field do (over h2 with a GOAWAY). It answers every request itself with
// "200" and the body "ok", and tells in the answer's headers what the
// request came over: "X-Client-HTTP", its HTTP version ("1.1", "2.0"), and
// "X-Client-Port", its connection's port on the client's side.
//
// haproxy runs in the foreground, as a child of the test, from a
// configuration and a key of its own in a temporary directory; it takes the
// listening socket from the test, so it is reached as soon as it is made.
// It stops when the object goes away, or else when the thread that started
// it ends (the test process's end, whatever causes it, included).

#include <sys/types.h>

#include <chrono>
#include <string>

#include "platform/net/CurlHTTPTransport.hpp"
#include "tests/support/TemporaryDirectory.hpp"
#include "tests/support/net/TestCertificateAuthority.hpp"

namespace vesk::testing {

class HAProxyTLSServer {
 public:
  // Starts haproxy serving `identity`. Throws std::runtime_error naming
  // what is missing when haproxy is not installed (scripts/setup.sh
  // installs it) or cannot start.
  HAProxyTLSServer(const ServerIdentity& identity, std::chrono::milliseconds keepAliveTimeout);
  ~HAProxyTLSServer();
  HAProxyTLSServer(const HAProxyTLSServer&) = delete;
  HAProxyTLSServer& operator=(const HAProxyTLSServer&) = delete;

  int port() const { return port_; }

  // "https://<host>:<port><path>" for a host the client resolves here.
  std::string url(const std::string& host, const std::string& path) const;
  // A seam that trusts `anchor` and sends `host` on this port here.
  platform::CurlHTTPTransport::TestSeam seamFor(const std::string& host, const TestCertificate& anchor) const;

  // What haproxy has written so far (its warnings and alerts), for a
  // failure's message.
  std::string output() const;

 private:
  TemporaryDirectory directory_;
  int port_ = 0;
  pid_t pid_ = -1;
};

}  // namespace vesk::testing
