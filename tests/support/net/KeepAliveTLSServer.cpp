/*
 * Serves HTTPS on a loopback port the kernel picks, from one background thread that polls the
 * listener, an eventfd and the open connections. The handshake records what a client offered in
 * ALPN and what was chosen; a connection that settled on h2 is then dropped, while others get the
 * same short answer to each whole request and stay open. The thread alone touches the connections.
 * Callers reach it through fields guarded by the mutex, followed by a write to the eventfd, and a
 * request to close idle connections blocks until the thread has carried it out.
 */
#include "tests/support/net/KeepAliveTLSServer.hpp"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "tests/support/net/LoopbackHTTPSServer.hpp"

namespace vesk::testing {

namespace keepalive {

constexpr std::string_view answer = "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: 2\r\n\r\nok";

// The length of the first whole request in `received` (head and body), or 0
// while it is still arriving.
std::size_t wholeRequest(const std::string& received) {
  const std::size_t headEnd = received.find("\r\n\r\n");
  if (headEnd == std::string::npos) return 0;
  // Keeps the CRLF before the blank line, so every header line, the last included, ends in one.
  // The search text below starts with CRLF, which ties it to the start of a line:
  // "X-Content-Length:" does not match.
  std::string head = received.substr(0, headEnd + 2);
  std::transform(head.begin(), head.end(), head.begin(),
                 [](char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); });
  std::size_t bodyLength = 0;
  const std::string_view field = "\r\ncontent-length:";
  if (const std::size_t at = head.find(field); at != std::string::npos) {
    bodyLength = std::stoul(head.substr(at + field.size()));
  }
  // The 4 is the blank line's "\r\n\r\n". For "POST / HTTP/1.1", "Content-Length: 5" and the blank
  // line, headEnd is 34 and the length 43; with 40 bytes received the result is still 0. Without
  // the field the body counts as empty.
  const std::size_t length = headEnd + 4 + bodyLength;
  return received.size() >= length ? length : 0;
}

// The server's protocols in ALPN's wire form, its preferred one first.
constexpr unsigned char offeredProtocols[] = {2, 'h', '2', 8, 'h', 't', 't', 'p', '/', '1', '.', '1'};

std::vector<std::string> protocolList(const unsigned char* list, unsigned int length) {
  std::vector<std::string> protocols;
  // Each entry is a length byte and that many characters. {2,'h','2',8,"http/1.1"} is 12 bytes:
  // entries start at 0 and 3, and the walk stops at 12. An entry that would run past the end stops
  // it too.
  for (unsigned int at = 0; at < length && at + 1 + list[at] <= length; at += 1 + list[at]) {
    protocols.emplace_back(reinterpret_cast<const char*>(list + at + 1), list[at]);
  }
  return protocols;
}

}  // namespace keepalive

struct KeepAliveTLSServer::Connection {
  int fd = -1;
  SSL* ssl = nullptr;
  KeepAliveTLSServer* server = nullptr;
  bool established = false;
  bool wantsWrite = false;
  // Bytes of a request not answered yet.
  std::string received;
  // What the client offered in ALPN, as the handshake read it.
  std::vector<std::string> offered;

  Connection(int fd, SSL* ssl, KeepAliveTLSServer* server) : fd(fd), ssl(ssl), server(server) {
    // The ALPN callback gets just the SSL and finds its Connection through this, so it must be set
    // before the first SSL_accept.
    SSL_set_app_data(ssl, this);
  }
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;
  ~Connection() {
    // SSL_set_fd leaves the descriptor with the caller, so SSL_free does not close it and the
    // close below is needed.
    SSL_free(ssl);
    ::close(fd);
  }

  // Goes on with the handshake, reads what has come and answers each whole
  // request; false when the connection is over (the client closed it, or it
  // failed).
  bool advance(std::atomic<int>& requests) {
    wantsWrite = false;
    if (!established) {
      const int accepted = SSL_accept(ssl);
      if (accepted != 1) return waitsFor(accepted);
      established = true;
      const unsigned char* chosen = nullptr;
      unsigned int length = 0;
      SSL_get0_alpn_selected(ssl, &chosen, &length);
      // `offered` was filled by selectProtocol during SSL_accept. `chosen` is empty when no
      // protocol was agreed.
      Negotiation negotiation{offered, length == 0 ? "" : std::string(reinterpret_cast<const char*>(chosen), length)};
      const bool speaksHTTP2 = negotiation.chosen == "h2";
      {
        std::lock_guard lock(server->mutex_);
        server->negotiations_.push_back(std::move(negotiation));
      }
      if (speaksHTTP2) return false;
    }
    // Reads until OpenSSL has no more to give: bytes it has already decrypted would not make poll
    // report the socket again.
    for (;;) {
      char buffer[4096];
      const int n = SSL_read(ssl, buffer, sizeof buffer);
      if (n <= 0) {
        if (!waitsFor(n)) return false;
        break;
      }
      received.append(buffer, static_cast<std::size_t>(n));
    }
    // Several requests may have come in one read; each is answered in turn. What is left of an
    // unfinished one stays in `received`, which also keeps the connection from counting as idle.
    while (const std::size_t length = keepalive::wholeRequest(received)) {
      received.erase(0, length);
      // Counted before the answer is written, so a client that has its answer finds the request in
      // the count.
      ++requests;
      // A short answer fits the socket's buffer whole.
      if (SSL_write(ssl, keepalive::answer.data(), static_cast<int>(keepalive::answer.size())) <= 0) return false;
    }
    return true;
  }

  // True when the call that gave `result` only has to wait for the socket.
  bool waitsFor(int result) {
    const int error = SSL_get_error(ssl, result);
    wantsWrite = error == SSL_ERROR_WANT_WRITE;
    return error == SSL_ERROR_WANT_READ || error == SSL_ERROR_WANT_WRITE;
  }
};

struct KeepAliveTLSServer::Context {
  SSL_CTX* ssl = SSL_CTX_new(TLS_server_method());

  // Records the client's offer and chooses by the server's order.
  static int selectProtocol(SSL* ssl, const unsigned char** out, unsigned char* outLength, const unsigned char* in,
                            unsigned int inLength, void*) {
    // Copied, as `in` belongs to OpenSSL, and stored before the choice, so an offer with nothing
    // in common is recorded too.
    static_cast<Connection*>(SSL_get_app_data(ssl))->offered = keepalive::protocolList(in, inLength);
    unsigned char* chosen = nullptr;
    // The server's list comes first, so its order decides: a client offering http/1.1 and then h2
    // gets h2. With no overlap, NOACK lets the handshake go on without ALPN.
    if (SSL_select_next_proto(&chosen, outLength, keepalive::offeredProtocols, sizeof keepalive::offeredProtocols, in,
                              inLength) != OPENSSL_NPN_NEGOTIATED) {
      return SSL_TLSEXT_ERR_NOACK;
    }
    *out = chosen;
    return SSL_TLSEXT_ERR_OK;
  }

  // Touched by the serving thread alone.
  std::vector<std::unique_ptr<Connection>> connections;
  ~Context() {
    connections.clear();
    SSL_CTX_free(ssl);
  }
};

KeepAliveTLSServer::KeepAliveTLSServer(const ServerIdentity& identity) : context_(std::make_unique<Context>()) {
  if (context_->ssl == nullptr) throw std::runtime_error("keep-alive server: no TLS context");
  // OpenSSL takes its own references to the certificates and the key, so `identity` need not
  // outlive the constructor.
  SSL_CTX_use_certificate(context_->ssl, identity.leaf.certificate());
  SSL_CTX_use_PrivateKey(context_->ssl, identity.leaf.key());
  for (const auto& link : identity.chain) SSL_CTX_add1_chain_cert(context_->ssl, link.certificate());
  SSL_CTX_set_alpn_select_cb(context_->ssl, &Context::selectProtocol, nullptr);
  listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  wakeup_ = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  // The port in `address` is 0, so bind takes a free one, and getsockname writes the real one
  // back.
  if (listener_ < 0 || wakeup_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(listener_, 16) != 0 || ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    // The message is built before the closes, which may change errno. The destructor does not run
    // when a constructor throws, hence the closes here.
    const std::string problem = std::string("keep-alive server: ") + std::strerror(errno);
    if (listener_ >= 0) ::close(listener_);
    if (wakeup_ >= 0) ::close(wakeup_);
    throw std::runtime_error(problem);
  }
  port_ = ntohs(address.sin_port);
  // Started last, as serve() uses both descriptors at once.
  thread_ = std::thread([this] { serve(); });
}

KeepAliveTLSServer::~KeepAliveTLSServer() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake();
  // The connections and descriptors may go only after the join, since the thread uses them until
  // then.
  thread_.join();
  context_->connections.clear();
  ::close(listener_);
  ::close(wakeup_);
}

std::string KeepAliveTLSServer::url(const std::string& host, const std::string& path) const {
  return loopbackURL(host, port_, path);
}

platform::CurlHTTPTransport::TestSeam KeepAliveTLSServer::seamFor(const std::string& host, const TestCertificate& anchor) const {
  return testing::seamFor(host, port_, anchor);
}

std::vector<KeepAliveTLSServer::Negotiation> KeepAliveTLSServer::negotiations() const {
  std::lock_guard lock(mutex_);
  return negotiations_;
}

int KeepAliveTLSServer::closeIdleConnections(Close how) {
  std::unique_lock lock(mutex_);
  // A ticket: the wait ends once the thread has served this number or a later one. Calls pending
  // together are served in one pass, with the latest `how` and a shared count.
  const int asked = ++closesAsked_;
  closeHow_ = how;
  wake();
  closed_.wait(lock, [&] { return closesDone_ >= asked; });
  return lastClosed_;
}

// The eventfd stays readable until it is read, so a wake sent before the thread reaches poll is
// not lost.
void KeepAliveTLSServer::wake() {
  const std::uint64_t one = 1;
  (void)::write(wakeup_, &one, sizeof one);
}

void KeepAliveTLSServer::serve() {
  // A write to a connection the client has closed fails with EPIPE here,
  // rather than ending the test process.
  sigset_t pipe;
  sigemptyset(&pipe);
  sigaddset(&pipe, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipe, nullptr);

  std::vector<std::unique_ptr<Connection>>& connections = context_->connections;
  for (;;) {
    int asked = 0;
    Close how = Close::withCloseNotify;
    {
      std::lock_guard lock(mutex_);
      if (stopping_) return;
      if (closesDone_ < closesAsked_) {
        asked = closesAsked_;
        how = closeHow_;
      }
    }
    if (asked != 0) {
      // A connection still in its handshake, or holding part of a request, is left open.
      const auto idle = [](const std::unique_ptr<Connection>& c) { return c->established && c->received.empty(); };
      int closed = 0;
      for (const auto& connection : connections) {
        if (!idle(connection)) continue;
        // The connection's socket is closed as it goes, below.
        if (how == Close::withCloseNotify) SSL_shutdown(connection->ssl);
        ++closed;
      }
      // Sockets are closed here, before closesDone_ moves, so a caller that returns finds them
      // already closed.
      connections.erase(std::remove_if(connections.begin(), connections.end(), idle), connections.end());
      std::lock_guard lock(mutex_);
      // Set to the number read at the start of the round, not to closesAsked_: a call that came in
      // meanwhile stays pending for the next round.
      closesDone_ = asked;
      lastClosed_ = closed;
      closed_.notify_all();
    }

    // Fixed order: 0 is the listener, 1 the eventfd, and connection i is at i + 2.
    std::vector<pollfd> waiting{{listener_, POLLIN, 0}, {wakeup_, POLLIN, 0}};
    for (const auto& connection : connections) {
      // POLLOUT is asked for just when OpenSSL waits to write; a socket is nearly always writable,
      // and poll would otherwise return at once, round after round.
      waiting.push_back({connection->fd, static_cast<short>(POLLIN | (connection->wantsWrite ? POLLOUT : 0)), 0});
    }
    if (::poll(waiting.data(), waiting.size(), -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    // Reading resets the counter; left unread, it would end every later poll immediately.
    if (waiting[1].revents != 0) {
      std::uint64_t count = 0;
      (void)::read(wakeup_, &count, sizeof count);
    }
    // Connections accepted below are served from the next round on.
    const std::size_t served = connections.size();
    std::vector<bool> over(served, false);
    for (std::size_t i = 0; i < served; ++i) {
      if (waiting[i + 2].revents != 0) over[i] = !connections[i]->advance(requests_);
    }
    // From the back, so an erase does not shift the indices still to be visited.
    for (std::size_t i = served; i-- > 0;) {
      if (over[i]) connections.erase(connections.begin() + static_cast<std::ptrdiff_t>(i));
    }
    if (waiting[0].revents != 0) {
      // The listener does not block, so this takes all waiting connections and ends when accept4
      // fails.
      for (;;) {
        const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) break;
        ++connections_;
        // Without it, the handshake's last small writes wait out the
        // client's delayed acknowledgement (40 ms) on every new connection.
        const int noDelay = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &noDelay, sizeof noDelay);
        SSL* ssl = SSL_new(context_->ssl);
        if (ssl == nullptr) {
          ::close(fd);
          continue;
        }
        SSL_set_fd(ssl, fd);
        SSL_set_accept_state(ssl);
        connections.push_back(std::make_unique<Connection>(fd, ssl, this));
        if (!connections.back()->advance(requests_)) connections.pop_back();
      }
    }
  }
}

}  // namespace vesk::testing
