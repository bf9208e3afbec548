#pragma once

// A transport that answers from a script instead of the network: each path
// has a queue of steps, taken in order, each a callable given the request.
// A step may block (on a Gate) to hold its caller at the point where the
// request is in flight, which is how tests drive interleavings step by step.
// Every request is recorded before its step runs. A request for a path with
// no step left throws HTTPTransportError (unreachable, "no scripted answer
// for <path>").
//
// Cancellation as a real transport has it: a request whose token is already
// cancelled throws CancellationError, neither recorded nor taking a step (a
// real transport sends nothing); one whose
// token is cancelled while its step runs throws CancellationError once the
// step ends, whatever the step gave.

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/net/HTTPTransport.hpp"
#include "platform/net/HTTPTransportError.hpp"

namespace vesk::testing {

// A one-way gate: wait() blocks until open(). The wait gives up after ten
// seconds so that a broken interleaving fails instead of hanging.
class Gate {
 public:
  void open() {
    {
      std::lock_guard lock(mutex_);
      open_ = true;
    }
    changed_.notify_all();
  }
  bool wait() {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(10), [this] { return open_; });
  }
  bool isOpen() const {
    std::lock_guard lock(mutex_);
    return open_;
  }

 private:
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  bool open_ = false;
};

class ScriptedTransport final : public platform::HTTPTransport {
 public:
  using Step = std::function<platform::HTTPResponse(const platform::HTTPRequest&)>;

  // Queues a step for requests whose URL path is `path`.
  void on(const std::string& path, Step step) {
    std::lock_guard lock(mutex_);
    steps_[path].push_back(std::move(step));
  }

  // Queues a fixed answer.
  void answer(const std::string& path, int status, std::string body,
              std::vector<std::pair<std::string, std::string>> headers = {}) {
    on(path, [status, body = std::move(body), headers = std::move(headers)](const platform::HTTPRequest&) {
      platform::HTTPResponse response;
      response.statusCode = status;
      response.body = platform::bytes(body);
      for (const auto& [name, value] : headers) response.headers.set(name, value);
      return response;
    });
  }

  // Queues a transport failure.
  void fail(const std::string& path,
            platform::HTTPTransportError::Kind kind = platform::HTTPTransportError::Kind::unreachable) {
    on(path, [kind](const platform::HTTPRequest&) -> platform::HTTPResponse {
      throw platform::HTTPTransportError(kind, 7, "scripted failure");
    });
  }

  platform::HTTPResponse send(const platform::HTTPRequest& request) override {
    const std::string path = request.url ? request.url->path() : std::string();
    if (cancelled(request)) throw platform::CancellationError();
    Step step;
    {
      std::lock_guard lock(mutex_);
      requests_.push_back(request);
      auto& queue = steps_[path];
      if (queue.empty()) {
        throw platform::HTTPTransportError(platform::HTTPTransportError::Kind::unreachable, 0,
                                           "no scripted answer for " + path);
      }
      step = std::move(queue.front());
      queue.pop_front();
    }
    try {
      platform::HTTPResponse response = step(request);
      if (cancelled(request)) throw platform::CancellationError();
      return response;
    } catch (const platform::HTTPTransportError&) {
      if (cancelled(request)) throw platform::CancellationError();
      throw;
    }
  }

  static bool cancelled(const platform::HTTPRequest& request) {
    return request.cancellation && request.cancellation->isCancelled();
  }

  std::vector<platform::HTTPRequest> requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
  }

  // How many requests went to `path`.
  std::size_t count(const std::string& path) const {
    std::lock_guard lock(mutex_);
    std::size_t n = 0;
    for (const auto& request : requests_) {
      if (request.url && request.url->path() == path) ++n;
    }
    return n;
  }

 private:
  mutable std::mutex mutex_;
  std::map<std::string, std::deque<Step>> steps_;
  std::vector<platform::HTTPRequest> requests_;
};

}  // namespace vesk::testing
