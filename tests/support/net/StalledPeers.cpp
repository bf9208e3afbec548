#include "tests/support/net/StalledPeers.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <net/if.h>
#include <netinet/in.h>
#include <httplib.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace vesk::testing {

namespace stalled {

constexpr auto patience = std::chrono::seconds(10);

std::string lastError(const std::string& what) { return what + ": " + std::strerror(errno); }

sockaddr_in loopback(int port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  return address;
}

int boundPort(int fd) {
  sockaddr_in address{};
  socklen_t length = sizeof address;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  return ntohs(address.sin_port);
}

// A TCP listener on a free port of 127.0.0.1.
int listenOnLoopback(int backlog) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) throw std::runtime_error(lastError("socket"));
  const sockaddr_in address = loopback(0);
  if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 || ::listen(fd, backlog) != 0) {
    ::close(fd);
    throw std::runtime_error(lastError("listen"));
  }
  return fd;
}

}  // namespace stalled

void ReachedCount::bump() {
  // Notified under the lock: a waiter that sees the count may end the test
  // and destroy this counter at once.
  std::lock_guard lock(mutex_);
  ++count_;
  changed_.notify_all();
}

int ReachedCount::value() const {
  std::lock_guard lock(mutex_);
  return count_;
}

bool ReachedCount::waitPast(int seen) const {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, stalled::patience, [&] { return count_ > seen; });
}

// --- StalledNameLookup ---

StalledNameLookup::StalledNameLookup() {
  if (::pipe2(wake_, O_CLOEXEC) != 0) throw std::runtime_error(stalled::lastError("pipe2"));
  worker_ = std::thread([this] { work(); });
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [this] { return ready_; });
}

StalledNameLookup::~StalledNameLookup() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  worker_.join();
  ::close(wake_[0]);
  ::close(wake_[1]);
}

void StalledNameLookup::run(std::function<void()> work) {
  if (unavailable_) throw std::logic_error("no stalled name lookup here: " + *unavailable_);
  std::mutex doneMutex;
  std::condition_variable doneChanged;
  bool done = false;
  std::exception_ptr error;
  {
    std::lock_guard lock(mutex_);
    jobs_.push_back([&] {
      try {
        work();
      } catch (...) {
        error = std::current_exception();
      }
      std::lock_guard doneLock(doneMutex);
      done = true;
      doneChanged.notify_all();
    });
  }
  changed_.notify_all();
  std::unique_lock lock(doneMutex);
  doneChanged.wait(lock, [&] { return done; });
  if (error) std::rethrow_exception(error);
}

void StalledNameLookup::work() {
  std::string problem;
  char resolvConf[] = "/tmp/vesk-stalled-resolv-XXXXXX";
  int file = -1;
  // Namespaces belong to this thread alone (and the threads it starts): the
  // rest of the process keeps the machine's files and network.
  if (::unshare(CLONE_NEWNS | CLONE_NEWNET) != 0) {
    problem = stalled::lastError("unshare");
  } else if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
    problem = stalled::lastError("making the mounts private");
  } else if ((file = ::mkstemp(resolvConf)) < 0) {
    problem = stalled::lastError("mkstemp");
  } else {
    const std::string text = "nameserver 127.0.0.1\noptions timeout:30 attempts:1\n";
    const bool written = ::write(file, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    ::close(file);
    if (!written) {
      problem = stalled::lastError("writing resolv.conf");
    } else if (::mount(resolvConf, "/etc/resolv.conf", nullptr, MS_BIND, nullptr) != 0) {
      problem = stalled::lastError("binding resolv.conf");
    }
  }
  if (problem.empty()) {
    const int control = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    ifreq request{};
    std::strncpy(request.ifr_name, "lo", IFNAMSIZ - 1);
    if (control < 0 || ::ioctl(control, SIOCGIFFLAGS, &request) != 0) {
      problem = stalled::lastError("reading lo's flags");
    } else {
      request.ifr_flags = static_cast<short>(request.ifr_flags | IFF_UP);
      if (::ioctl(control, SIOCSIFFLAGS, &request) != 0) problem = stalled::lastError("bringing lo up");
    }
    if (control >= 0) ::close(control);
  }
  if (problem.empty()) {
    udp_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    const sockaddr_in address = stalled::loopback(53);
    if (udp_ < 0 || ::bind(udp_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
      problem = stalled::lastError("binding 127.0.0.1:53");
    } else {
      listener_ = std::thread([this] { serveQueries(); });
    }
  }
  if (file >= 0) ::unlink(resolvConf);

  std::unique_lock lock(mutex_);
  if (!problem.empty()) unavailable_ = problem;
  ready_ = true;
  changed_.notify_all();
  for (;;) {
    changed_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
    if (jobs_.empty()) break;
    std::function<void()> job = std::move(jobs_.front());
    jobs_.pop_front();
    lock.unlock();
    job();
    lock.lock();
  }
  lock.unlock();
  if (listener_.joinable()) {
    const char stop = 1;
    (void)::write(wake_[1], &stop, 1);
    listener_.join();
  }
  if (udp_ >= 0) ::close(udp_);
}

// Takes each query and keeps it unanswered; at the end refuses them all
// (the query's header with the answer bit and REFUSED set), so a lookup
// still waiting ends rather than waiting out the resolver's time.
void StalledNameLookup::serveQueries() {
  struct Held {
    std::string query;
    sockaddr_in from;
  };
  std::vector<Held> held;
  for (;;) {
    pollfd waiting[2] = {{udp_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
    if (::poll(waiting, 2, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (waiting[1].revents != 0) break;
    if (waiting[0].revents == 0) continue;
    char buffer[1500];
    Held query{};
    socklen_t length = sizeof query.from;
    const ssize_t received =
        ::recvfrom(udp_, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&query.from), &length);
    if (received < 12) continue;
    query.query.assign(buffer, static_cast<std::size_t>(received));
    held.push_back(std::move(query));
    queries_.bump();
  }
  for (Held& query : held) {
    query.query[2] = static_cast<char>(query.query[2] | 0x80);                   // an answer
    query.query[3] = static_cast<char>((query.query[3] & 0xF0) | 0x05);          // REFUSED
    ::sendto(udp_, query.query.data(), query.query.size(), 0, reinterpret_cast<const sockaddr*>(&query.from),
             sizeof query.from);
  }
}

// --- FullBacklogPeer ---

FullBacklogPeer::FullBacklogPeer() {
  // A queue of one, filled by a connection of our own that is never taken.
  listener_ = stalled::listenOnLoopback(0);
  port_ = stalled::boundPort(listener_);
  filler_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const sockaddr_in address = stalled::loopback(port_);
  if (filler_ < 0 || ::connect(filler_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    const std::string problem = stalled::lastError("filling the backlog");
    if (filler_ >= 0) ::close(filler_);
    ::close(listener_);
    throw std::runtime_error(problem);
  }
}

FullBacklogPeer::~FullBacklogPeer() {
  ::close(filler_);
  ::close(listener_);
}

int FullBacklogPeer::connecting() const {
  // Lines of "sl local_address rem_address st ...", addresses as hex
  // "ADDR:PORT"; state 02 is SYN_SENT.
  std::ifstream table("/proc/net/tcp");
  std::string line;
  std::getline(table, line);
  int count = 0;
  char wanted[16];
  std::snprintf(wanted, sizeof wanted, ":%04X", port_);
  while (std::getline(table, line)) {
    std::istringstream fields(line);
    std::string slot, local, remote, state;
    fields >> slot >> local >> remote >> state;
    if (state == "02" && remote.size() > 5 && remote.compare(remote.size() - 5, 5, wanted) == 0) ++count;
  }
  return count;
}

bool FullBacklogPeer::waitForConnectingPast(int seen) const {
  const auto until = std::chrono::steady_clock::now() + stalled::patience;
  while (connecting() <= seen) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

platform::CurlHTTPTransport::TestSeam FullBacklogPeer::seamFor(const std::string& host) const {
  platform::CurlHTTPTransport::TestSeam seam;
  seam.resolve.push_back({host, 443, "127.0.0.1", port_});
  return seam;
}

// --- UnreadingTLSPeer ---

struct UnreadingTLSPeer::Context {
  SSL_CTX* ssl = SSL_CTX_new(TLS_server_method());
  std::vector<SSL*> sessions;
  ~Context() {
    for (SSL* session : sessions) SSL_free(session);
    SSL_CTX_free(ssl);
  }
};

UnreadingTLSPeer::UnreadingTLSPeer(const ServerIdentity& identity) : context_(std::make_unique<Context>()) {
  SSL_CTX_use_certificate(context_->ssl, identity.leaf.certificate());
  SSL_CTX_use_PrivateKey(context_->ssl, identity.leaf.key());
  for (const auto& link : identity.chain) SSL_CTX_add1_chain_cert(context_->ssl, link.certificate());
  listener_ = stalled::listenOnLoopback(16);
  port_ = stalled::boundPort(listener_);
  thread_ = std::thread([this] { serve(); });
}

UnreadingTLSPeer::~UnreadingTLSPeer() {
  stopping_ = true;
  thread_.join();
  ::close(listener_);
  for (const int connection : connections_) ::close(connection);
}

void UnreadingTLSPeer::serve() {
  while (!stopping_) {
    pollfd waiting{listener_, POLLIN, 0};
    if (::poll(&waiting, 1, 20) <= 0) continue;
    const int connection = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (connection < 0) continue;
    // A small receive buffer fills with the first bytes of a request.
    const int small = 4096;
    ::setsockopt(connection, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    connections_.push_back(connection);
    SSL* session = SSL_new(context_->ssl);
    context_->sessions.push_back(session);
    SSL_set_fd(session, connection);
    if (SSL_accept(session) == 1) handshakes_.bump();
  }
}

platform::CurlHTTPTransport::TestSeam UnreadingTLSPeer::seamFor(const std::string& host,
                                                                 const TestCertificate& anchor) const {
  platform::CurlHTTPTransport::TestSeam seam;
  seam.extraTrustAnchors = {anchor.der()};
  seam.resolve.push_back({host, 443, "127.0.0.1", port_});
  return seam;
}

// --- StalledSend ---

StalledSend::StalledSend(TransferPhase phase, TestCertificateAuthority& ca) : phase_(phase) {
  switch (phase) {
    case TransferPhase::lookingUp:
      lookup_.emplace();
      break;
    case TransferPhase::connecting:
      backlog_.emplace();
      options_.testSeam = backlog_->seamFor(originHost);
      break;
    case TransferPhase::handshaking:
      silent_.emplace();
      options_.testSeam = silent_->seamFor(originHost);
      break;
    case TransferPhase::sending:
      unreading_.emplace(ca.identity(originHost, KeyKind::p256));
      options_.testSeam = unreading_->seamFor(originHost, ca.root());
      break;
    case TransferPhase::awaitingAnswer:
    case TransferPhase::readingBody:
      server_ = std::make_unique<LoopbackHTTPSServer>(ca.identity(originHost, KeyKind::p256));
      options_.testSeam = seamFor(*server_, ca.root());
      server_->route("GET", "/stalled", [this](const httplib::Request&, httplib::Response& response) {
        if (phase_ == TransferPhase::awaitingAnswer) {
          held_.bump();
          hold();
          return;
        }
        response.set_content_provider(1024 * 1024, "text/plain", [this](size_t, size_t, httplib::DataSink& sink) {
          sink.write("first bytes", 11);
          held_.bump();
          hold();
          return false;
        });
      });
      break;
  }
}

StalledSend::~StalledSend() {
  {
    std::lock_guard lock(mutex_);
    ending_ = true;
    released_.notify_all();
  }
  // The server goes first: its handlers, released, no longer touch this.
  server_.reset();
}

const std::optional<std::string>& StalledSend::unavailable() const {
  return lookup_ ? lookup_->unavailable() : none_;
}

platform::HTTPRequest StalledSend::request() const {
  const std::string url = server_ ? server_->url(originHost, "/stalled")
                                  : "https://" + std::string(originHost) + "/stalled";
  platform::HTTPRequest request(*platform::URL::parse(url));
  request.timeout = std::chrono::minutes(1);
  if (phase_ == TransferPhase::sending) {
    request.method = "POST";
    request.body = platform::Bytes(32 * 1024 * 1024, 'x');
  }
  return request;
}

int StalledSend::reached() const {
  switch (phase_) {
    case TransferPhase::lookingUp: return lookup_->queries().value();
    case TransferPhase::connecting: return backlog_->connecting();
    case TransferPhase::handshaking: return silent_->accepted();
    case TransferPhase::sending: return unreading_->handshakes().value();
    case TransferPhase::awaitingAnswer:
    case TransferPhase::readingBody: return held_.value();
  }
  return 0;
}

bool StalledSend::waitPast(int seen) const {
  switch (phase_) {
    case TransferPhase::lookingUp: return lookup_->queries().waitPast(seen);
    case TransferPhase::connecting: return backlog_->waitForConnectingPast(seen);
    case TransferPhase::handshaking: return silent_->waitForAcceptedPast(seen);
    case TransferPhase::sending: return unreading_->handshakes().waitPast(seen);
    case TransferPhase::awaitingAnswer:
    case TransferPhase::readingBody: return held_.waitPast(seen);
  }
  return false;
}

void StalledSend::run(const std::function<void()>& send) {
  if (lookup_) {
    lookup_->run(send);
  } else {
    send();
  }
}

void StalledSend::release() {
  std::lock_guard lock(mutex_);
  ++releases_;
  released_.notify_all();
}

void StalledSend::hold() {
  std::unique_lock lock(mutex_);
  const int releases = releases_;
  released_.wait(lock, [&] { return ending_ || releases_ != releases; });
}

}  // namespace vesk::testing
