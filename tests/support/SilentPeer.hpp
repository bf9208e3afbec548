#pragma once

// A peer on loopback that accepts every connection and never says a word:
// no TLS handshake, no answer. A send to it waits until its time runs out or
// its task is cancelled, as a send to a stalled server does. Connections are
// held until the peer goes, or until hangUp() closes them.
//
// Header-only, POSIX sockets.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/net/CurlHTTPTransport.hpp"

namespace vesk::testing {

class SilentPeer {
 public:
  SilentPeer() {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listener_ < 0) throw std::runtime_error("no socket for the silent peer");
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener_, 16) != 0 ||
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
      ::close(listener_);
      throw std::runtime_error("the silent peer cannot listen");
    }
    port_ = ntohs(address.sin_port);
    acceptor_ = std::thread([this] { accept(); });
  }
  SilentPeer(const SilentPeer&) = delete;
  SilentPeer& operator=(const SilentPeer&) = delete;
  ~SilentPeer() {
    stopping_ = true;
    acceptor_.join();
    ::close(listener_);
    hangUp();
  }

  int port() const { return port_; }
  // Connections taken so far.
  int accepted() const { return accepted_.load(); }
  // Waits until more than `seen` connections were taken; false after ten
  // seconds.
  bool waitForAcceptedPast(int seen) const {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(10), [&] { return accepted_.load() > seen; });
  }

  // Closes every connection held now, as a server that drops them does: a
  // send waiting on one fails at once. Later connections are taken and held
  // as before.
  void hangUp() {
    std::vector<int> held;
    {
      std::lock_guard lock(mutex_);
      held.swap(connections_);
    }
    for (const int connection : held) ::close(connection);
  }

  // A transport seam that sends `host` (port 443) here.
  platform::CurlHTTPTransport::TestSeam seamFor(const std::string& host) const {
    platform::CurlHTTPTransport::TestSeam seam;
    seam.resolve.push_back({host, 443, "127.0.0.1", port_});
    return seam;
  }

 private:
  void accept() {
    while (!stopping_) {
      pollfd waiting{listener_, POLLIN, 0};
      if (::poll(&waiting, 1, 50) <= 0) continue;
      const int connection = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
      if (connection < 0) continue;
      std::lock_guard lock(mutex_);
      connections_.push_back(connection);
      ++accepted_;
      changed_.notify_all();
    }
  }

  int listener_ = -1;
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  std::atomic<int> accepted_{0};
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  std::vector<int> connections_;
  std::thread acceptor_;
};

}  // namespace vesk::testing
