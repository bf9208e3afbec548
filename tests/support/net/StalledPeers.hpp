#pragma once

// Peers on loopback that hold a send in one phase of its transfer for as
// long as the test lasts, each counting the sends that reached that phase,
// so a test can act while a send is known to be there:
// - StalledNameLookup: looking up the server's name;
// - FullBacklogPeer: connecting;
// - SilentPeer (tests/support/SilentPeer.hpp): the TLS handshake;
// - UnreadingTLSPeer: sending the request;
// and, on a LoopbackHTTPSServer, a route that holds its answer (waiting for
// the answer) or its body after the first bytes (reading the body).
// StalledSend puts one of them together with the request that stalls there.

#include <sys/socket.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/net/CurlHTTPTransport.hpp"
#include "platform/net/HTTPRequest.hpp"
#include "tests/support/SilentPeer.hpp"
#include "tests/support/net/LoopbackHTTPSServer.hpp"
#include "tests/support/net/TestCertificateAuthority.hpp"

namespace vesk::testing {

namespace stalled {
// A TCP listener on a free port of 127.0.0.1 (close-on-exec); throws
// std::runtime_error when none can be made.
int listenOnLoopback(int backlog);
// The port a socket is bound to.
int boundPort(int fd);
}  // namespace stalled

// A counter a peer bumps from its own threads, which a test waits on.
class ReachedCount {
 public:
  void bump();
  int value() const;
  // Waits until the count passes `seen`; false after ten seconds.
  bool waitPast(int seen) const;

 private:
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  int count_ = 0;
};

// A worker thread in mount and network namespaces of its own (only
// loopback, up) whose /etc/resolv.conf names a name server on 127.0.0.1
// that takes every query and answers none: a lookup made there of a name
// /etc/hosts does not hold waits as long as the resolver lets it. Making
// namespaces needs root; `unavailable()` says why it could not.
// When it goes, the held queries are refused, so lookups still running end.
class StalledNameLookup {
 public:
  StalledNameLookup();
  ~StalledNameLookup();
  StalledNameLookup(const StalledNameLookup&) = delete;
  StalledNameLookup& operator=(const StalledNameLookup&) = delete;

  // Why the namespaces could not be made; nothing when they were.
  const std::optional<std::string>& unavailable() const { return unavailable_; }

  // Runs `work` on the worker thread (where every thread it starts is in the
  // namespaces too) and waits until it returns.
  void run(std::function<void()> work);

  // Queries the name server has taken.
  const ReachedCount& queries() const { return queries_; }

 private:
  void work();
  void serveQueries();

  std::optional<std::string> unavailable_;
  ReachedCount queries_;
  std::mutex mutex_;
  std::condition_variable changed_;
  bool ready_ = false;
  bool stopping_ = false;
  std::deque<std::function<void()>> jobs_;
  int udp_ = -1;
  int wake_[2] = {-1, -1};
  std::thread listener_;
  std::thread worker_;
};

// A listener on 127.0.0.1 whose queue of connections to accept is full and
// never taken from: the kernel drops every new connection's SYN, so a
// connect waits as long as its caller lets it.
class FullBacklogPeer {
 public:
  FullBacklogPeer();
  ~FullBacklogPeer();
  FullBacklogPeer(const FullBacklogPeer&) = delete;
  FullBacklogPeer& operator=(const FullBacklogPeer&) = delete;

  int port() const { return port_; }
  // Connections this process has waiting for the peer's SYN-ACK (read from
  // /proc/net/tcp).
  int connecting() const;
  // Waits until connecting() passes `seen`; false after ten seconds.
  bool waitForConnectingPast(int seen) const;

  platform::CurlHTTPTransport::TestSeam seamFor(const std::string& host) const;

 private:
  int listener_ = -1;
  int filler_ = -1;
  int port_ = 0;
};

// A TLS server on 127.0.0.1 that completes each handshake and then never
// reads: a request larger than the sockets' buffers waits in its sending.
class UnreadingTLSPeer {
 public:
  explicit UnreadingTLSPeer(const ServerIdentity& identity);
  ~UnreadingTLSPeer();
  UnreadingTLSPeer(const UnreadingTLSPeer&) = delete;
  UnreadingTLSPeer& operator=(const UnreadingTLSPeer&) = delete;

  int port() const { return port_; }
  // Handshakes completed.
  const ReachedCount& handshakes() const { return handshakes_; }

  // A seam that trusts `anchor` and sends `host` (port 443) here.
  platform::CurlHTTPTransport::TestSeam seamFor(const std::string& host, const TestCertificate& anchor) const;

 private:
  void serve();

  struct Context;
  std::unique_ptr<Context> context_;
  int listener_ = -1;
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  ReachedCount handshakes_;
  std::vector<int> connections_;
  std::thread thread_;
};

// The phases of a transfer, in order.
enum class TransferPhase { lookingUp, connecting, handshaking, sending, awaitingAnswer, readingBody };

// A send to the origin's host held in one phase of its transfer by a peer of
// its own: the transport options and the request that reach the peer, how
// many sends have reached the phase, and where to send from. An answer held
// by a route waits until release() or until the StalledSend goes.
class StalledSend {
 public:
  StalledSend(TransferPhase phase, TestCertificateAuthority& ca);
  ~StalledSend();
  StalledSend(const StalledSend&) = delete;
  StalledSend& operator=(const StalledSend&) = delete;

  // Why the phase cannot be reached here (the lookup without namespaces);
  // nothing when it can.
  const std::optional<std::string>& unavailable() const;

  platform::CurlHTTPTransport::Options options() const { return options_; }
  // The request that stalls, with a timeout of a minute; a POST of 32 MiB
  // for the sending phase, else a GET.
  platform::HTTPRequest request() const;

  // Sends that have reached the phase, and a wait for more than `seen`
  // (false after ten seconds).
  int reached() const;
  bool waitPast(int seen) const;

  // Runs `send` where the peer is reached: on the lookup's own thread for
  // that phase, else here.
  void run(const std::function<void()>& send);

  // Lets the answers held so far go, freeing the server's threads.
  void release();

 private:
  void hold();

  TransferPhase phase_;
  std::optional<StalledNameLookup> lookup_;
  std::optional<FullBacklogPeer> backlog_;
  std::optional<SilentPeer> silent_;
  std::optional<UnreadingTLSPeer> unreading_;
  std::unique_ptr<LoopbackHTTPSServer> server_;
  ReachedCount held_;
  std::mutex mutex_;
  std::condition_variable released_;
  int releases_ = 0;
  bool ending_ = false;
  platform::CurlHTTPTransport::Options options_;
  std::optional<std::string> none_;
};

}  // namespace vesk::testing
