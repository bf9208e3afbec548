#pragma once

// Why a transport got no HTTP answer: one error type with a kind, curl's
// result code and curl's own words. A send its cancellation token ended is
// no failure of the network: it throws CancellationError, not this.
//
// Offline against unreachable. Callers show "no network" for `offline` and
// "the service cannot be reached" for every other kind, so the line between
// them is what a user of a Linux machine would call offline:
//
//   offline      - no usable network at all: a name lookup failed, or a
//                  connection that was open was lost mid-transfer (sending or
//                  receiving failed, the server's side went away before the
//                  answer or in the middle of its body), while no network
//                  interface other than loopback is up, running and holding
//                  a routable (not link-local) address; or the kernel had no
//                  route to the server's network (ENETUNREACH, ENETDOWN when
//                  connecting).
//   unreachable  - the network works but this server cannot be talked to: a
//                  failed lookup or a lost connection while an interface is
//                  up (a server that cuts its body or resets the connection
//                  misbehaves; the device is not offline), a refused
//                  connection, no route to that one host
//                  (EHOSTUNREACH, which the kernel reports for a dead host on
//                  a working link), too many redirects, an answer that is not
//                  HTTP.
//   timedOut     - the request's time ran out.
//   tls          - the TLS handshake failed, or the server's certificate
//                  chain or host name did not verify.
//   pinRefused   - the chain verified but its check (the caller's pins, the
//                  host it expects) refused it.
//   answerTooLarge - the answer is larger than the transport takes: its body
//                  is larger than the request's ceiling (refused on its
//                  declared length before any of it is read, or stopped as it
//                  passes the ceiling), or its header section passes the
//                  transport's bound, which the trailers after a chunked body
//                  count toward too (a server that answers so is reachable,
//                  and answers badly).
//   invalidRequest - the request was refused before anything was sent: no
//                  URL, a scheme other than "https", a method or header name
//                  that is not an HTTP token, a header value holding CR, LF or
//                  NUL, a timeout that is not positive.

#include <stdexcept>
#include <string>

namespace vesk::platform {

class HTTPTransportError : public std::runtime_error {
 public:
  enum class Kind { offline, unreachable, timedOut, tls, pinRefused, answerTooLarge, invalidRequest };

  // What curl reported about a failed transfer, as the classifier reads it.
  struct CurlFailure {
    // curl's result code (CURLcode).
    int code = 0;
    // The operating system's errno for the failed connect, send or receive;
    // 0 when curl saw none.
    long osErrno = 0;
    // True when the chain check refused the verified chain.
    bool chainRefused = false;
    // True when the transfer was stopped as its body passed the ceiling.
    bool answerTooLarge = false;
  };

  HTTPTransportError(Kind kind, int curlCode, const std::string& message);

  // An error for a transfer curl failed, its kind chosen by `classify`; the
  // message is curl's error text.
  static HTTPTransportError fromCurl(const CurlFailure& failure, bool networkInterfaceUp, const std::string& message);
  // A request refused before anything was sent; curl's code is 0.
  static HTTPTransportError invalidRequest(const std::string& reason);

  // The rules above as a table over curl's code, errno and the transfer's
  // own stops. `networkInterfaceUp` is what hasUsableNetworkInterface() said
  // when the transfer failed.
  static Kind classify(const CurlFailure& failure, bool networkInterfaceUp);

  Kind kind() const { return kind_; }
  // curl's result code, 0 when curl never ran.
  int curlCode() const { return curlCode_; }

 private:
  Kind kind_;
  int curlCode_;
};

// True when an interface other than loopback is up, running and holds an
// IPv4 or IPv6 address outside the link-local ranges.
bool hasUsableNetworkInterface();

}  // namespace vesk::platform
