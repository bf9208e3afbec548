#pragma once

// A small HTTPS server on 127.0.0.1, on OpenSSL alone, that keeps every
// connection open between requests (HTTP/1.1 keep-alive) until the test
// tells it to close the idle ones, as a server in the field does when its
// own idle timeout runs out: with a TLS close_notify before the TCP close,
// or with the TCP close alone. The close is done when the call returns, so
// a test sends after it and never waits on a clock.
//
// Every request is answered "200 OK" with the body "ok". The server counts
// the connections it accepted and the requests it answered.
//
// It offers h2 before http/1.1 in ALPN, as servers in the field do, yet
// speaks HTTP/1.1 alone: a connection whose client chose h2 is closed as
// its handshake ends. It records what each client offered and what was
// chosen.

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/net/CurlHTTPTransport.hpp"
#include "tests/support/net/TestCertificateAuthority.hpp"

namespace vesk::testing {

class KeepAliveTLSServer {
 public:
  enum class Close { withCloseNotify, tcpOnly };

  // Starts serving `identity` on a free port of 127.0.0.1.
  explicit KeepAliveTLSServer(const ServerIdentity& identity);
  ~KeepAliveTLSServer();
  KeepAliveTLSServer(const KeepAliveTLSServer&) = delete;
  KeepAliveTLSServer& operator=(const KeepAliveTLSServer&) = delete;

  int port() const { return port_; }

  // "https://<host>:<port><path>" for a host the client resolves here.
  std::string url(const std::string& host, const std::string& path) const;
  // A seam that trusts `anchor` and sends `host` on this port here.
  platform::CurlHTTPTransport::TestSeam seamFor(const std::string& host, const TestCertificate& anchor) const;

  // Connections accepted and requests answered so far.
  int connections() const { return connections_.load(); }
  int requests() const { return requests_.load(); }

  // What one connection's client offered in ALPN, in its order (nothing
  // when it sent no ALPN), and the protocol chosen ("" for none).
  struct Negotiation {
    std::vector<std::string> offered;
    std::string chosen;
  };
  // One for each connection whose handshake ended, in that order.
  std::vector<Negotiation> negotiations() const;

  // Closes every connection that has finished its handshake and holds no
  // part of a request, `how` says in which way, and returns how many it
  // closed once they are all closed.
  int closeIdleConnections(Close how);

 private:
  struct Connection;
  struct Context;

  void serve();
  void wake();

  std::unique_ptr<Context> context_;
  int listener_ = -1;
  int wakeup_ = -1;
  int port_ = 0;
  std::atomic<int> connections_{0};
  std::atomic<int> requests_{0};

  mutable std::mutex mutex_;
  std::condition_variable closed_;
  std::vector<Negotiation> negotiations_;
  bool stopping_ = false;
  // Closes asked for and done; how the last one asked closes, and how many
  // connections it closed.
  int closesAsked_ = 0;
  int closesDone_ = 0;
  Close closeHow_ = Close::withCloseNotify;
  int lastClosed_ = 0;
  std::thread thread_;
};

}  // namespace vesk::testing
