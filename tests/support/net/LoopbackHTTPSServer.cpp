#include "tests/support/net/LoopbackHTTPSServer.hpp"

#include <httplib.h>
#include <openssl/ssl.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <ctime>
#include <limits>
#include <regex>
#include <stdexcept>

namespace vesk::testing {

namespace {

// httplib parses a multipart/form-data body into its own form fields and
// keeps no bytes of it, so neither the record, the signature check nor a
// route could see the body as sent. Before the body is read its content type
// is set aside under this name, so httplib keeps the body whole, and it is
// put back before anyone reads the request.
constexpr const char* setAsideContentType = "X-Loopback-Multipart-Content-Type";

bool isMultipart(const std::string& contentType) { return contentType.rfind("multipart/", 0) == 0; }

void putContentTypeBack(httplib::Headers& headers) {
  const auto found = headers.find(setAsideContentType);
  if (found == headers.end()) return;
  std::string contentType = found->second;
  headers.erase(found);
  headers.emplace("Content-Type", std::move(contentType));
}

}  // namespace

struct LoopbackHTTPSServer::Route {
  std::string method;
  std::regex pattern;
  Handler handler;
};

bool LoopbackHTTPSServer::HeaderNameLess::operator()(const std::string& a, const std::string& b) const {
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return std::tolower(static_cast<unsigned char>(x)) < std::tolower(static_cast<unsigned char>(y));
  });
}

std::optional<std::string> LoopbackHTTPSServer::RecordedRequest::header(const std::string& name) const {
  const auto found = headers.find(name);
  if (found == headers.end()) return std::nullopt;
  return found->second;
}

LoopbackHTTPSServer::LoopbackHTTPSServer(ServerIdentity identity)
    : server_(std::make_unique<httplib::SSLServer>([this](SSL_CTX& context) {
        // The chain is chosen for each handshake, so it can change between
        // connections.
        SSL_CTX_set_cert_cb(
            &context, [](SSL* ssl, void* self) { return static_cast<LoopbackHTTPSServer*>(self)->presentIdentity(ssl) ? 1 : 0; },
            this);
        return true;
      })),
      identity_(std::move(identity)) {
  if (!server_->is_valid()) throw std::runtime_error("loopback server: no TLS context");
  // Without it, an answer written in two pieces waits out the client's
  // delayed acknowledgement (40 ms) on every request.
  server_->set_tcp_nodelay(true);
  // httplib closes a connection after five requests by default; a test that
  // counts on a kept-alive connection must not meet that limit.
  server_->set_keep_alive_max_count(std::numeric_limits<int>::max());
  server_->set_pre_routing_handler([](const httplib::Request& request, httplib::Response&) {
    // The request is httplib's own, not const; only its view to handlers is.
    auto& headers = const_cast<httplib::Request&>(request).headers;
    const auto found = headers.find("Content-Type");
    if (found != headers.end() && isMultipart(found->second)) {
      std::string contentType = found->second;
      headers.erase(found);
      headers.emplace(setAsideContentType, std::move(contentType));
    }
    return httplib::Server::HandlerResponse::Unhandled;
  });
  const Handler dispatcher = [this](const httplib::Request& request, httplib::Response& response) {
    dispatch(request, response);
  };
  server_->Get(".*", dispatcher);
  server_->Post(".*", dispatcher);
  server_->Put(".*", dispatcher);
  server_->Patch(".*", dispatcher);
  server_->Delete(".*", dispatcher);
  server_->Options(".*", dispatcher);
  port_ = server_->bind_to_any_port("127.0.0.1");
  if (port_ <= 0) throw std::runtime_error("loopback server: cannot bind 127.0.0.1");

  auto listenEnded = std::make_shared<std::atomic<bool>>(false);
  thread_ = std::thread([this, listenEnded] {
    server_->listen_after_bind();
    listenEnded->store(true);
  });
  // The socket already accepts connections (they wait in its backlog); the
  // wait only makes sure stop() finds the loop running.
  while (!server_->is_running() && !listenEnded->load()) std::this_thread::yield();
}

LoopbackHTTPSServer::~LoopbackHTTPSServer() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  stoppingChanged_.notify_all();
  server_->stop();
  if (thread_.joinable()) thread_.join();
}

std::string LoopbackHTTPSServer::url(const std::string& host, const std::string& pathAndQuery) const {
  return loopbackURL(host, port_, pathAndQuery);
}

void LoopbackHTTPSServer::setIdentity(ServerIdentity identity) {
  std::lock_guard lock(mutex_);
  identity_ = std::move(identity);
}

void LoopbackHTTPSServer::route(const std::string& method, const std::string& pathPattern, Handler handler) {
  std::lock_guard lock(mutex_);
  routes_.push_back(Route{method, std::regex(pathPattern), std::move(handler)});
}

void LoopbackHTTPSServer::setDateSource(std::function<std::string()> source) {
  std::lock_guard lock(mutex_);
  dateSource_ = std::move(source);
}

std::vector<LoopbackHTTPSServer::RecordedRequest> LoopbackHTTPSServer::requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

void LoopbackHTTPSServer::waitUntilStopping() {
  std::unique_lock lock(mutex_);
  stoppingChanged_.wait(lock, [this] { return stopping_; });
}

std::string LoopbackHTTPSServer::httpDate() {
  const std::time_t now = std::time(nullptr);
  std::tm parts{};
  gmtime_r(&now, &parts);
  static const char* const days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                       "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  char text[64];
  std::snprintf(text, sizeof text, "%s, %02d %s %04d %02d:%02d:%02d GMT", days[parts.tm_wday], parts.tm_mday,
                months[parts.tm_mon], parts.tm_year + 1900, parts.tm_hour, parts.tm_min, parts.tm_sec);
  return text;
}

bool LoopbackHTTPSServer::presentIdentity(SSL* ssl) {
  std::optional<ServerIdentity> identity;
  {
    std::lock_guard lock(mutex_);
    identity = identity_;
  }
  if (SSL_use_certificate(ssl, identity->leaf.certificate()) != 1) return false;
  if (SSL_use_PrivateKey(ssl, identity->leaf.key()) != 1) return false;
  if (SSL_clear_chain_certs(ssl) != 1) return false;
  for (const TestCertificate& link : identity->chain) {
    if (SSL_add1_chain_cert(ssl, link.certificate()) != 1) return false;
  }
  return true;
}

void LoopbackHTTPSServer::dispatch(const httplib::Request& request, httplib::Response& response) {
  RecordedRequest recorded;
  recorded.method = request.method;
  recorded.target = request.target;
  recorded.path = request.path;
  httplib::Headers sentHeaders = request.headers;
  putContentTypeBack(sentHeaders);
  recorded.headers = Headers(sentHeaders.begin(), sentHeaders.end());
  recorded.body = request.body;
  recorded.remotePort = request.remote_port;
  recorded.resumedSession = request.ssl != nullptr && SSL_session_reused(request.ssl) == 1;

  // The handler sees the groups of its own route's pattern in `matches`.
  httplib::Request routed = request;
  putContentTypeBack(routed.headers);
  Handler handler;
  std::function<std::string()> date;
  {
    std::lock_guard lock(mutex_);
    requests_.push_back(std::move(recorded));
    const std::string method = request.method == "HEAD" ? "GET" : request.method;
    for (auto route = routes_.rbegin(); route != routes_.rend(); ++route) {
      if (route->method == method && std::regex_match(routed.path, routed.matches, route->pattern)) {
        handler = route->handler;
        break;
      }
    }
    date = dateSource_;
  }
  if (handler) {
    handler(routed, response);
  } else {
    response.status = 404;
  }
  if (!response.has_header("Date")) response.set_header("Date", date ? date() : httpDate());
}

platform::CurlHTTPTransport::TestSeam seamFor(const LoopbackHTTPSServer& server, const TestCertificate& anchor) {
  platform::CurlHTTPTransport::TestSeam seam;
  seam.extraTrustAnchors.push_back(anchor.der());
  for (const char* host : {originHost, otherHost}) seam.resolve.push_back({host, server.port(), "127.0.0.1"});
  return seam;
}

std::string loopbackURL(const std::string& host, int port, const std::string& path) {
  return "https://" + host + ":" + std::to_string(port) + path;
}

platform::CurlHTTPTransport::TestSeam seamFor(const std::string& host, int port, const TestCertificate& anchor) {
  platform::CurlHTTPTransport::TestSeam seam;
  seam.extraTrustAnchors = {anchor.der()};
  seam.resolve.push_back({host, port, "127.0.0.1"});
  return seam;
}

}  // namespace vesk::testing
