#pragma once

// The road every request of the kit takes to a server: hand over a prepared
// request, get the HTTP answer back. Callers hold a transport through this
// interface, so a test or another caller may put its own in place.
//
// Implementations are safe for concurrent use: send may be called from many
// threads at once without outside locking.

#include "platform/net/HTTPRequest.hpp"
#include "platform/net/HTTPResponse.hpp"

namespace vesk::platform {

class HTTPTransport {
 public:
  HTTPTransport() = default;
  HTTPTransport(const HTTPTransport&) = delete;
  HTTPTransport& operator=(const HTTPTransport&) = delete;
  virtual ~HTTPTransport() = default;

  // Sends the request once and returns the answer, whatever its status: a
  // send neither retries nor reads the status. Blocks until the answer is in
  // or the request's timeout has passed, so call it from a thread that may
  // block (through `background`), never from the main queue. A failure to
  // get an answer throws HTTPTransportError. A send whose request's
  // cancellation token is cancelled (before it starts or while it runs)
  // throws CancellationError, never HTTPTransportError: callers take every
  // HTTPTransportError for a failure of the network or the server, and a
  // cancellation for none.
  virtual HTTPResponse send(const HTTPRequest& request) = 0;
};

}  // namespace vesk::platform
