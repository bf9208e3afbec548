#pragma once

// A stand-in for the control plane over the loopback HTTPS server, for tests
// that reach it through the kit's real transport. It speaks the control
// plane's forms and checks signed requests with code of its own (OpenSSL
// over the canonical text rebuilt from the request as it arrived), so a
// signature the kit makes is judged by something other than the kit:
// - devices (id and public key) and access tokens are registered by the test;
// - a signed request's "X-Vesk-Signature", "X-Vesk-Nonce" and
//   "X-Vesk-Timestamp" are verified against the device's public key;
// - nonces are single-use: it hands them out in "X-Vesk-Server-Nonce" and
//   refuses an unknown, used or expired one with 401 {"error":
//   "invalid_nonce"} and a fresh one; a timestamp more than `skewTolerance`
//   off its clock with 401 {"error": "dpop_skew_exceeded"} (the nonce is then
//   not used up); a token it does not know, revoked or expired with 401
//   {"error": "invalid_token"}; a signature that does not verify with 401
//   {"error": "invalid_signature"};
// - every answer carries "Date" from its own clock, which stands still until
//   the test moves it;
// - any answer can be scripted per method and path, for the next N calls or
//   for every call, ahead of whatever the route would do;
// - every request is recorded as it arrived (requests()).
//
// Adding routes. The core holds no feature routes. Each feature adds its own
// from a file of its own, as a free function over the stand-in, keeping
// whatever state it needs beside it:
//
//   // tests/support/net/StandInSignInRoutes.cpp
//   void addRefreshRoute(StandInControlPlane& plane, Sessions& sessions) {
//     plane.route("POST", "/v1/auth/refresh", [&](StandInControlPlane::Exchange& x) {
//       const auto body = x.jsonBody();
//       ...find the session and its device...
//       if (!x.verifySignature(deviceID)) return;  // the refusal is written
//       x.answerJSON(200, {{"jwt", ...}, {"dpop_nonce", x.plane.issueNonce()}, ...});
//     });
//   }
//
// A route runs on one of the server's threads, possibly beside others; the
// Exchange helpers and every public member here are safe to call from any
// thread. A later route for the same method and path replaces an earlier one,
// so a test can override a feature's route with one that blocks on a latch.

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/net/Bytes.hpp"
#include "platform/net/CurlHTTPTransport.hpp"
#include "tests/support/net/LoopbackHTTPSServer.hpp"
#include "tests/support/net/TestCertificateAuthority.hpp"

namespace vesk::testing {

class StandInControlPlane {
 public:
  using JSON = nlohmann::ordered_json;

  // How far a signed timestamp may lie from the stand-in's clock, and how
  // long a nonce it hands out stays good, both in seconds.
  static constexpr std::int64_t skewTolerance = 60;
  static constexpr std::int64_t nonceLifetime = 60;

  // The words of its refusals.
  static constexpr std::string_view invalidNonce = "invalid_nonce";
  static constexpr std::string_view skewExceeded = "dpop_skew_exceeded";
  static constexpr std::string_view invalidToken = "invalid_token";
  static constexpr std::string_view invalidSignature = "invalid_signature";

  struct AccessToken {
    std::string deviceID;
    // Unix seconds on the stand-in's clock; none means it never expires.
    std::optional<std::int64_t> expiresAt;
  };

  // A request as a route sees it. The stand-in's own, with the members and
  // names of cpp-httplib's, so that only the stand-in compiles that header.
  struct Request {
    std::string method;
    // The request target exactly as sent: path and query, still encoded.
    std::string target;
    // The path as the server decoded it.
    std::string path;
    // A field sent with an empty value is missing.
    LoopbackHTTPSServer::Headers headers;
    std::string body;
    // The decoded query.
    std::multimap<std::string, std::string> params;
    // The groups of the route's pattern; [0] is the whole path.
    std::vector<std::string> matches;

    bool has_header(const std::string& name) const;
    // Empty when missing.
    std::string get_header_value(const std::string& name) const;
    std::string get_param_value(const std::string& name) const;
  };

  // The answer a route writes; sent once the route returns.
  struct Response {
    // None set (-1): 200.
    int status = -1;
    LoopbackHTTPSServer::Headers headers;
    std::string body;

    // Adds a field; one with a line break is left out, as cpp-httplib does.
    void set_header(const std::string& name, const std::string& value);
    // The body and its "Content-Type", replacing any earlier one.
    void set_content(const std::string& content, const std::string& contentType);
    // The headers go out promising `length` bytes of `contentType`, then the
    // connection closes before any of them: the client has no answer to read.
    void cut_after_headers(std::size_t length, const std::string& contentType);

    // Set by cut_after_headers.
    std::optional<std::size_t> promisedLength;
  };

  // One request being answered, handed to a route.
  class Exchange {
   public:
    Exchange(StandInControlPlane& plane, const Request& request, Response& response)
        : plane(plane), request(request), response(response) {}

    StandInControlPlane& plane;
    const Request& request;
    Response& response;
    // Set by requireBearer: the token and what it stands for.
    std::optional<std::string> token;
    std::optional<AccessToken> access;
    // Set by verifySignature: the device whose key signed the request.
    std::optional<std::string> deviceID;

    // The request's header, or nothing. httplib drops a field sent with an
    // empty value, so an empty one reads as missing.
    std::optional<std::string> header(const std::string& name) const;
    // The body as JSON, or nothing when it is not JSON.
    std::optional<JSON> jsonBody() const;

    // "Authorization: Bearer <token>" naming a live token; otherwise answers
    // 401 invalid_token and returns false.
    bool requireBearer();
    // The three signature headers checked against the device's key, then the
    // nonce, then the timestamp; the nonce is used up only when all pass.
    // Otherwise answers the refusal (above) and returns false.
    bool verifySignature(const std::string& deviceID);
    // requireBearer, then verifySignature for the token's device.
    bool requireSignedSession();

    void answerJSON(int status, const JSON& body);
    // {"error": word}.
    void answerError(int status, std::string_view word);
  };

  using Handler = std::function<void(Exchange&)>;

  // A fixed answer. A body is sent as "application/json".
  struct Answer {
    int status = 200;
    std::string body;
    // Sent as given; a "Date" here replaces the stand-in's.
    std::vector<std::pair<std::string, std::string>> headers;
    // Adds a nonce the stand-in will accept in "X-Vesk-Server-Nonce".
    bool freshNonce = false;

    static Answer json(int status, const JSON& body);
    // {"error": word}.
    static Answer error(int status, std::string_view word);
  };
  // For script(): the answer stays for every later call.
  static constexpr int always = -1;

  // Serves `identity`; by default a P-256 leaf for originHost from the shared
  // test authority.
  StandInControlPlane();
  explicit StandInControlPlane(ServerIdentity identity);
  StandInControlPlane(const StandInControlPlane&) = delete;
  StandInControlPlane& operator=(const StandInControlPlane&) = delete;

  LoopbackHTTPSServer& server() { return server_; }

  // A seam that trusts the test authority and sends originHost and otherHost,
  // on the default port and on the server's own, to the server.
  platform::CurlHTTPTransport::TestSeam seam() const;
  // Pins that the served chain satisfies (the intermediate's key).
  std::vector<std::string> pins() const;

  // Answers `method` requests whose decoded path matches the whole pattern.
  // Scripted answers for the request's method and path go first.
  void route(const std::string& method, const std::string& pathPattern, Handler handler);

  // The next `times` calls to `method` `path` (the decoded path, exactly),
  // or every call for `always`, get `answer` whatever route there is. Scripts
  // for one method and path are used in the order given.
  void script(const std::string& method, const std::string& path, Answer answer, int times = 1);

  void registerDevice(const std::string& deviceID, platform::Bytes publicKey);
  void registerAccessToken(const std::string& token, AccessToken access);
  void revokeAccessToken(const std::string& token);

  // A new single-use nonce, good for nonceLifetime seconds of the clock.
  std::string issueNonce();
  // How many handed-out nonces are still unused and unexpired.
  std::size_t outstandingNonces() const;

  // The clock, in Unix seconds. It starts at the current time and stands
  // still.
  std::int64_t now() const;
  void setNow(std::int64_t unixSeconds);
  void advance(std::int64_t seconds);

  std::vector<LoopbackHTTPSServer::RecordedRequest> requests() const { return server_.requests(); }

  // The HTTP date ("Sun, 06 Nov 1994 08:49:37 GMT") of a Unix time.
  static std::string httpDate(std::int64_t unixSeconds);
  // The RFC 3339 text in UTC to the second ("2027-01-01T00:00:00Z") of a Unix
  // time, as the stand-in's answers carry their dates.
  static std::string rfc3339(std::int64_t unixSeconds);

 private:
  struct Script {
    Answer answer;
    int remaining;
  };

  void serve(Exchange& exchange, const Handler& handler);
  std::optional<Answer> takeScript(const std::string& method, const std::string& path);
  void answer(Exchange& exchange, const Answer& answer);
  std::optional<platform::Bytes> publicKey(const std::string& deviceID) const;
  std::optional<AccessToken> liveToken(const std::string& token) const;
  bool nonceIsGood(const std::string& nonce) const;
  // Uses the nonce up; false when it is not good (any more).
  bool takeNonce(const std::string& nonce);

  mutable std::mutex mutex_;
  std::int64_t now_;
  std::map<std::string, platform::Bytes> devices_;
  std::map<std::string, AccessToken> tokens_;
  // Unused nonces and when each stops being good.
  std::map<std::string, std::int64_t> nonces_;
  std::uint64_t nonceCounter_ = 0;
  std::map<std::pair<std::string, std::string>, std::vector<Script>> scripts_;

  // Last: stopped and joined first, while the state its routes read is
  // still there.
  LoopbackHTTPSServer server_;
};

}  // namespace vesk::testing
