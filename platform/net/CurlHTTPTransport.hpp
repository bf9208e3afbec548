#pragma once

// HTTPS over libcurl with OpenSSL, with a caller's check over the verified
// certificate chain and a caller's rule for redirects.
//
// What every send does, whatever the caller's checks:
// - HTTPS only, TLS 1.2 or later, the peer's chain verified against the
//   system's trust store and its certificate against the URL's host. The
//   chain check runs inside OpenSSL's verification of each new connection,
//   over the verified chain (leaf first, trust anchor last); its refusal
//   fails the handshake before any byte of the request is sent.
// - No TLS session is ever resumed, so no connection skips the chain check;
//   a kept-alive connection is reused only by the transport that opened it
//   (each transport has its own pool: one set of easy handles, each keeping
//   its connections).
// - HTTP/1.1 alone: each connection offers only "http/1.1" in ALPN, so a
//   server that offers h2 as well answers in HTTP/1.1. libcurl 7.88, left to
//   itself, speaks h2 with any server that offers it, and over h2 a pooled
//   connection the server has closed while idle (its GOAWAY and close come
//   while the connection sits in the pool) fails the send that meets it
//   with "Error in the HTTP2 framing layer" (curl 16), the request never
//   reaching the server: against haproxy 2.6 closing connections idle for
//   1 s, 18 to 29 of 60 sends made 1 s apart failed so, and none over
//   HTTP/1.1. The kit's calls are small and go one at a time on a
//   connection, so h2's streams side by side would bring them nothing, and
//   telling which h2 requests a GOAWAY left unprocessed, to send them again,
//   would lean on libcurl's internals.
// - A kept-alive connection the server has closed while it sat idle (with a
//   TLS close_notify or without) never fails a send, however often that
//   happens: the request goes out again on a new connection. libcurl sends a
//   request again in one more case, as browsers do: when the reused
//   connection it went out on dies before any byte of the answer arrives,
//   even though the server may have taken it. The server may then get the
//   request twice. A signed call's second copy carries a nonce the first one
//   spent, is refused for it, and the signed pipeline signs it anew and sends
//   it once more (ControlPlaneClient::signedRequest): a call the server does
//   not answer as a replay when it comes twice can then be applied twice.
//   Through a peer that cut the answer, one gift checkout opened two
//   checkouts, while purchase reports, which the server answers "replay",
//   were settled once.
// - The system's trust store (libcurl's CA bundle file) is parsed once for
//   the whole process and shared, read-only, by the connections of every
//   transport; it is parsed again when the file changes. A transport with
//   extra trust anchors (TestSeam) verifies against a store of its own that
//   holds the system's certificates and its anchors; no other transport
//   sees them.
// - The URL's path and query go out exactly as written (no dot-segment
//   squashing), so what a caller signed is what is sent.
// - No cookies and no cache. Proxies are libcurl's own reading of the
//   proxy variables (https_proxy, no_proxy), as a system proxy setting
//   would be; the TLS session still runs end to end with the server.
// - curl never follows a redirect; this class does, itself, only when the
//   caller's redirect rule accepts the target (see send). A redirect to
//   another scheme, host or port carries no credentials.
// - An answer body larger than the request's ceiling (maximumAnswerBytes,
//   else the transport's) fails the send with `answerTooLarge`: refused on
//   its declared length before any of it is read, or stopped as it passes.
// - An answer's header section is bounded as libcurl bounds it: past 300 KiB
//   in all, or with one line past 100 KiB, the send fails with
//   `answerTooLarge` as the section arrives. The trailers after a chunked
//   body count toward the same 300 KiB. Its n fields are read with
//   O(n log n) comparisons of names, whatever names the server chooses
//   (HTTPHeaders keeps an ordered index past 8 fields).
// - A send throws CancellationError as soon as its request's cancellation
//   token is cancelled (by its own cancel() or a parent's), in every phase of
//   the transfer: the transfer's wait for the network is woken by the
//   cancellation itself. An already cancelled token sends nothing. A send
//   that fails once its token is cancelled (the cancel landing in the step
//   that failed) throws CancellationError too, never HTTPTransportError; an
//   answer already whole when the cancel lands is returned.
// - A request whose method or header names are not HTTP tokens, or whose
//   header values hold CR, LF or NUL, is refused before anything is sent.
//
// Safe for concurrent use: send may run on many threads at once, each
// transfer on an easy handle of its own taken from the pool.

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/URL.hpp"
#include "platform/net/Bytes.hpp"
#include "platform/net/HTTPTransport.hpp"
#include "platform/net/HTTPTransportError.hpp"

struct x509_store_st;

namespace vesk::platform {

class CurlHTTPTransport final : public HTTPTransport {
 public:
  // Decides whether a verified chain may serve a new connection. `host` is
  // the request URL's host as written; `chainSPKIs` are the DER
  // SubjectPublicKeyInfo of each certificate of the verified chain, leaf
  // first, trust anchor last. Runs inside the TLS handshake, on the thread
  // of the send that opens the connection; it must not throw (a throw counts
  // as a refusal). A refusal fails the send with `pinRefused`.
  using ChainCheck = std::function<bool(std::string_view host, const std::vector<Bytes>& chainSPKIs)>;

  // Decides whether to follow a redirect to `target` (already resolved
  // against the request's URL). Called on the sending thread.
  using RedirectRule = std::function<bool(const URL& target)>;

  // For tests only: filled by test code in the constructor's options, never
  // from the environment, a file or a setting at run time.
  struct TestSeam {
    // DER certificates trusted as anchors beside the system's.
    std::vector<Bytes> extraTrustAnchors;
    // Connections to `host`:`port` go to `address` instead of what the name
    // resolves to, on `connectPort` when it is set (so a URL without a port
    // can reach a server listening elsewhere); the host name still drives
    // SNI, the certificate's host check and the chain check. A transport with
    // overrides connects directly, never through a proxy.
    struct Resolve {
      std::string host;
      int port = 443;
      std::string address;
      // 0: the same as `port`.
      int connectPort = 0;
    };
    std::vector<Resolve> resolve;
  };

  // The answer body ceiling of a request that sets none.
  static constexpr std::size_t defaultMaximumAnswerBytes = 4 * 1024 * 1024;

  struct Options {
    // Unset: every verified chain is accepted.
    ChainCheck chainCheck;
    // Unset: no redirect is followed.
    RedirectRule redirectRule;
    TestSeam testSeam;
    // Header names, besides "Authorization", "Proxy-Authorization" and
    // "Cookie", that carry credentials and are dropped on a redirect to
    // another scheme, host or port (a caller's request signature).
    std::vector<std::string> credentialHeaders;
    std::size_t maximumAnswerBytes = defaultMaximumAnswerBytes;
  };

  // Redirects followed by one send at most; one more fails the send with
  // `unreachable`.
  static constexpr int maximumRedirects = 16;

  // libcurl's own bounds on an answer's header section: all its lines (those
  // of interim 1xx answers, status lines and the blank line included, and
  // the trailers after a chunked body), and one line.
  static constexpr std::size_t maximumHeaderSectionBytes = 300 * 1024;
  static constexpr std::size_t maximumHeaderLineBytes = 100 * 1024;

  explicit CurlHTTPTransport(Options options);
  ~CurlHTTPTransport() override;

  // Sends the request and returns the answer. The request's timeout bounds
  // the whole send, redirects included (`timedOut` when it runs out).
  //
  // A 301, 302, 303, 307 or 308 answer with a Location is followed when the
  // target is an "https" URL the redirect rule accepts; otherwise the 3xx
  // answer itself is returned. Following works as browsers do: 303 turns
  // every method but GET and HEAD into GET, 301 and 302 turn POST into GET;
  // a request turned into GET loses its body and its Content-Type,
  // Content-Encoding, Content-Language and Content-Location headers. 307 and
  // 308 keep the method and body. Every other header is sent again as given,
  // except that a target of another scheme, host or port (the default port
  // counting as written) gets none of the credential headers (Options).
  //
  // Throws HTTPTransportError, or CancellationError for a cancelled send.
  HTTPResponse send(const HTTPRequest& request) override;
  // The same with `timeout` bounding the send in place of the request's own
  // (a wrapper's cap), so no copy of the request is made to change it.
  HTTPResponse send(const HTTPRequest& request, std::chrono::nanoseconds timeout);

 private:
  struct Handle;
  struct Exchange;
  struct Shared;

  // The send itself, redirects followed; send turns its failures after a
  // cancel into CancellationError.
  HTTPResponse sendFollowingRedirects(const HTTPRequest& request, std::chrono::nanoseconds timeout);
  Exchange perform(const HTTPRequest& request, std::chrono::steady_clock::time_point deadline);
  static int transfer(Handle& handle, const CancellationToken* cancellation);
  std::unique_ptr<Handle> takeHandle();
  std::shared_ptr<x509_store_st> trustStore();
  void returnHandle(std::unique_ptr<Handle> handle);

  Options options_;
  // What every handle of this transport reads: its trust store and the test
  // seam's connection lists. Outlives the handles.
  std::unique_ptr<Shared> shared_;
  std::mutex mutex_;
  std::vector<std::unique_ptr<Handle>> idle_;
};

}  // namespace vesk::platform
