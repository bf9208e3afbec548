#include "tests/support/net/StandInControlPlane.hpp"

#include <httplib.h>
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/param_build.h>

#include <cctype>
#include <charconv>
#include <cstdio>
#include <ctime>
#include <memory>

namespace vesk::testing {

namespace {

// The signature check, written apart from the kit's signer on purpose: it
// rebuilds the signed text from the request as it arrived.

std::string lowerASCII(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

std::string upperASCII(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// The Host header without port or IPv6 brackets, lower-cased.
std::string signedHost(const std::string& hostHeader) {
  std::string host = lowerASCII(hostHeader);
  if (!host.empty() && host.front() == '[') {
    const std::size_t close = host.find(']');
    return close == std::string::npos ? host.substr(1) : host.substr(1, close - 1);
  }
  const std::size_t colon = host.rfind(':');
  return colon == std::string::npos ? host : host.substr(0, colon);
}

std::string sha256Hex(std::string_view data) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_Digest(data.data(), data.size(), digest, &length, EVP_sha256(), nullptr);
  static constexpr char digits[] = "0123456789abcdef";
  std::string hex;
  for (unsigned int i = 0; i < length; ++i) {
    hex.push_back(digits[digest[i] >> 4]);
    hex.push_back(digits[digest[i] & 0x0f]);
  }
  return hex;
}

// Unpadded base64url; nothing for any other character, a stray "=" or a
// length no encoder makes.
std::optional<platform::Bytes> decodeBase64URL(std::string_view text) {
  if (text.size() % 4 == 1) return std::nullopt;
  platform::Bytes out;
  std::uint32_t buffer = 0;
  int bits = 0;
  for (const char c : text) {
    int value;
    if (c >= 'A' && c <= 'Z') value = c - 'A';
    else if (c >= 'a' && c <= 'z') value = c - 'a' + 26;
    else if (c >= '0' && c <= '9') value = c - '0' + 52;
    else if (c == '-') value = 62;
    else if (c == '_') value = 63;
    else return std::nullopt;
    buffer = (buffer << 6) | static_cast<std::uint32_t>(value);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out.push_back(static_cast<std::uint8_t>(buffer >> bits));
      buffer &= (1u << bits) - 1;
    }
  }
  if (buffer != 0) return std::nullopt;
  return out;
}

struct KeyDeleter {
  void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
using Key = std::unique_ptr<EVP_PKEY, KeyDeleter>;

// A P-256 public key from its SEC1 point, compressed or not.
Key p256PublicKey(const platform::Bytes& point) {
  std::unique_ptr<OSSL_PARAM_BLD, decltype(&OSSL_PARAM_BLD_free)> builder(OSSL_PARAM_BLD_new(), OSSL_PARAM_BLD_free);
  if (!builder ||
      OSSL_PARAM_BLD_push_utf8_string(builder.get(), OSSL_PKEY_PARAM_GROUP_NAME, "prime256v1", 0) != 1 ||
      OSSL_PARAM_BLD_push_octet_string(builder.get(), OSSL_PKEY_PARAM_PUB_KEY, point.data(), point.size()) != 1) {
    return nullptr;
  }
  std::unique_ptr<OSSL_PARAM, decltype(&OSSL_PARAM_free)> params(OSSL_PARAM_BLD_to_param(builder.get()),
                                                                 OSSL_PARAM_free);
  std::unique_ptr<EVP_PKEY_CTX, decltype(&EVP_PKEY_CTX_free)> context(
      EVP_PKEY_CTX_new_from_name(nullptr, "EC", nullptr), EVP_PKEY_CTX_free);
  EVP_PKEY* key = nullptr;
  if (!params || !context || EVP_PKEY_fromdata_init(context.get()) != 1 ||
      EVP_PKEY_fromdata(context.get(), &key, EVP_PKEY_PUBLIC_KEY, params.get()) != 1) {
    return nullptr;
  }
  return Key(key);
}

// ECDSA P-256 with SHA-256 over `message`, the signature DER-encoded.
bool verifies(const platform::Bytes& publicKey, std::string_view message, const platform::Bytes& signature) {
  const Key key = p256PublicKey(publicKey);
  if (!key) return false;
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), EVP_MD_CTX_free);
  if (!context || EVP_DigestVerifyInit(context.get(), nullptr, EVP_sha256(), nullptr, key.get()) != 1) return false;
  return EVP_DigestVerify(context.get(), signature.data(), signature.size(),
                          reinterpret_cast<const unsigned char*>(message.data()), message.size()) == 1;
}

// A decimal integer with an optional leading "-", nothing else.
bool readDecimal(const std::string& text, std::int64_t& value) {
  const char* end = text.data() + text.size();
  const auto [at, error] = std::from_chars(text.data(), end, value);
  return error == std::errc() && at == end && !text.empty();
}

}  // namespace

// Request and Response.

bool StandInControlPlane::Request::has_header(const std::string& name) const { return headers.contains(name); }

std::string StandInControlPlane::Request::get_header_value(const std::string& name) const {
  const auto found = headers.find(name);
  return found == headers.end() ? std::string() : found->second;
}

std::string StandInControlPlane::Request::get_param_value(const std::string& name) const {
  const auto found = params.find(name);
  return found == params.end() ? std::string() : found->second;
}

void StandInControlPlane::Response::set_header(const std::string& name, const std::string& value) {
  if (name.find_first_of("\r\n") != std::string::npos || value.find_first_of("\r\n") != std::string::npos) return;
  headers.emplace(name, value);
}

void StandInControlPlane::Response::set_content(const std::string& content, const std::string& contentType) {
  body = content;
  headers.erase("Content-Type");
  set_header("Content-Type", contentType);
}

void StandInControlPlane::Response::cut_after_headers(std::size_t length, const std::string& contentType) {
  set_content(std::string(), contentType);
  promisedLength = length;
}

// Exchange.

std::optional<std::string> StandInControlPlane::Exchange::header(const std::string& name) const {
  if (!request.has_header(name)) return std::nullopt;
  return request.get_header_value(name);
}

std::optional<StandInControlPlane::JSON> StandInControlPlane::Exchange::jsonBody() const {
  JSON body = JSON::parse(request.body, nullptr, false);
  if (body.is_discarded()) return std::nullopt;
  return body;
}

bool StandInControlPlane::Exchange::requireBearer() {
  static constexpr std::string_view prefix = "Bearer ";
  const std::optional<std::string> authorization = header("Authorization");
  if (authorization && authorization->compare(0, prefix.size(), prefix) == 0) {
    const std::string candidate = authorization->substr(prefix.size());
    if (std::optional<AccessToken> live = plane.liveToken(candidate)) {
      token = candidate;
      access = std::move(live);
      return true;
    }
  }
  answerError(401, invalidToken);
  return false;
}

bool StandInControlPlane::Exchange::verifySignature(const std::string& device) {
  const std::optional<std::string> signature = header("X-Vesk-Signature");
  const std::optional<std::string> timestampText = header("X-Vesk-Timestamp");
  const std::string nonce = header("X-Vesk-Nonce").value_or("");
  const std::optional<platform::Bytes> key = plane.publicKey(device);
  std::int64_t timestamp = 0;
  const bool timestampRead = timestampText && readDecimal(*timestampText, timestamp);
  const std::optional<platform::Bytes> signatureDER = signature ? decodeBase64URL(*signature) : std::nullopt;
  if (!key || !timestampRead || !signatureDER) {
    answerError(401, invalidSignature);
    return false;
  }
  const std::string canonical = "vesk-dpop-v1\n" + upperASCII(request.method) + "\n" +
                                signedHost(header("Host").value_or("")) + "\n" + request.target + "\n" + nonce +
                                "\n" + *timestampText + "\n" + sha256Hex(request.body);
  if (!verifies(*key, canonical, *signatureDER)) {
    answerError(401, invalidSignature);
    return false;
  }
  const auto refuseNonce = [this] {
    response.set_header("X-Vesk-Server-Nonce", plane.issueNonce());
    answerError(401, invalidNonce);
    return false;
  };
  if (!plane.nonceIsGood(nonce)) return refuseNonce();
  const std::int64_t now = plane.now();
  if (timestamp < now - skewTolerance || timestamp > now + skewTolerance) {
    answerError(401, skewExceeded);
    return false;
  }
  // Two requests signed with one nonce: only the first to get here passes.
  if (!plane.takeNonce(nonce)) return refuseNonce();
  deviceID = device;
  return true;
}

bool StandInControlPlane::Exchange::requireSignedSession() { return requireBearer() && verifySignature(access->deviceID); }

void StandInControlPlane::Exchange::answerJSON(int status, const JSON& body) {
  response.status = status;
  response.set_content(body.dump(), "application/json");
}

void StandInControlPlane::Exchange::answerError(int status, std::string_view word) {
  answerJSON(status, JSON{{"error", std::string(word)}});
}

// Answer.

StandInControlPlane::Answer StandInControlPlane::Answer::json(int status, const JSON& body) {
  Answer answer;
  answer.status = status;
  answer.body = body.dump();
  return answer;
}

StandInControlPlane::Answer StandInControlPlane::Answer::error(int status, std::string_view word) {
  return json(status, JSON{{"error", std::string(word)}});
}

// The stand-in.

StandInControlPlane::StandInControlPlane()
    : StandInControlPlane(TestCertificateAuthority::shared().identity(originHost, KeyKind::p256)) {}

StandInControlPlane::StandInControlPlane(ServerIdentity identity)
    : now_(static_cast<std::int64_t>(std::time(nullptr))), server_(std::move(identity)) {
  server_.setDateSource([this] { return httpDate(now()); });
  // Scripts answer on paths no feature has a route for.
  for (const char* method : {"GET", "POST", "PUT", "PATCH", "DELETE"}) {
    route(method, ".*", [](Exchange& exchange) { exchange.response.status = 404; });
  }
}

platform::CurlHTTPTransport::TestSeam StandInControlPlane::seam() const {
  platform::CurlHTTPTransport::TestSeam seam = seamFor(server_, TestCertificateAuthority::shared().root());
  for (const char* host : {originHost, otherHost}) seam.resolve.push_back({host, 443, "127.0.0.1", server_.port()});
  return seam;
}

std::vector<std::string> StandInControlPlane::pins() const {
  return {TestCertificateAuthority::shared().intermediate().spkiSHA256Base64()};
}

void StandInControlPlane::route(const std::string& method, const std::string& pathPattern, Handler handler) {
  server_.route(method, pathPattern,
                [this, handler = std::move(handler)](const httplib::Request& raw, httplib::Response& rawResponse) {
                  Request request{raw.method, raw.target, raw.path,
                                  LoopbackHTTPSServer::Headers(raw.headers.begin(), raw.headers.end()), raw.body,
                                  std::multimap<std::string, std::string>(raw.params.begin(), raw.params.end()),
                                  {}};
                  for (const auto& match : raw.matches) request.matches.push_back(match.str());
                  Response response;
                  Exchange exchange(*this, request, response);
                  serve(exchange, handler);
                  rawResponse.status = response.status;
                  if (response.promisedLength) {
                    const auto type = response.headers.find("Content-Type");
                    const std::string contentType = type == response.headers.end() ? std::string() : type->second;
                    response.headers.erase("Content-Type");
                    rawResponse.set_content_provider(*response.promisedLength, contentType,
                                                     [](std::size_t, std::size_t, httplib::DataSink&) { return false; });
                  }
                  for (const auto& [name, value] : response.headers) rawResponse.set_header(name, value);
                  if (!response.promisedLength) rawResponse.body = std::move(response.body);
                });
}

void StandInControlPlane::serve(Exchange& exchange, const Handler& handler) {
  if (const std::optional<Answer> scripted = takeScript(exchange.request.method, exchange.request.path)) {
    answer(exchange, *scripted);
  } else {
    handler(exchange);
  }
}

void StandInControlPlane::script(const std::string& method, const std::string& path, Answer answer, int times) {
  std::lock_guard lock(mutex_);
  scripts_[{method, path}].push_back(Script{std::move(answer), times});
}

std::optional<StandInControlPlane::Answer> StandInControlPlane::takeScript(const std::string& method,
                                                                           const std::string& path) {
  std::lock_guard lock(mutex_);
  const auto found = scripts_.find({method, path});
  if (found == scripts_.end() || found->second.empty()) return std::nullopt;
  Script& next = found->second.front();
  Answer answer = next.answer;
  if (next.remaining != always && --next.remaining == 0) found->second.erase(found->second.begin());
  return answer;
}

void StandInControlPlane::answer(Exchange& exchange, const Answer& answer) {
  exchange.response.status = answer.status;
  for (const auto& [name, value] : answer.headers) exchange.response.set_header(name, value);
  if (answer.freshNonce) exchange.response.set_header("X-Vesk-Server-Nonce", issueNonce());
  if (!answer.body.empty()) exchange.response.set_content(answer.body, "application/json");
}

void StandInControlPlane::registerDevice(const std::string& deviceID, platform::Bytes publicKey) {
  std::lock_guard lock(mutex_);
  devices_[deviceID] = std::move(publicKey);
}

void StandInControlPlane::registerAccessToken(const std::string& token, AccessToken access) {
  std::lock_guard lock(mutex_);
  tokens_[token] = std::move(access);
}

void StandInControlPlane::revokeAccessToken(const std::string& token) {
  std::lock_guard lock(mutex_);
  tokens_.erase(token);
}

std::optional<platform::Bytes> StandInControlPlane::publicKey(const std::string& deviceID) const {
  std::lock_guard lock(mutex_);
  const auto found = devices_.find(deviceID);
  if (found == devices_.end()) return std::nullopt;
  return found->second;
}

std::optional<StandInControlPlane::AccessToken> StandInControlPlane::liveToken(const std::string& token) const {
  std::lock_guard lock(mutex_);
  const auto found = tokens_.find(token);
  if (found == tokens_.end()) return std::nullopt;
  if (found->second.expiresAt && *found->second.expiresAt <= now_) return std::nullopt;
  return found->second;
}

std::string StandInControlPlane::issueNonce() {
  std::lock_guard lock(mutex_);
  std::string nonce = "stand-in-nonce-" + std::to_string(++nonceCounter_);
  nonces_[nonce] = now_ + nonceLifetime;
  return nonce;
}

std::size_t StandInControlPlane::outstandingNonces() const {
  std::lock_guard lock(mutex_);
  std::size_t count = 0;
  for (const auto& [nonce, expiresAt] : nonces_) count += expiresAt > now_ ? 1 : 0;
  return count;
}

bool StandInControlPlane::nonceIsGood(const std::string& nonce) const {
  std::lock_guard lock(mutex_);
  const auto found = nonces_.find(nonce);
  return found != nonces_.end() && found->second > now_;
}

bool StandInControlPlane::takeNonce(const std::string& nonce) {
  std::lock_guard lock(mutex_);
  const auto found = nonces_.find(nonce);
  if (found == nonces_.end() || found->second <= now_) return false;
  nonces_.erase(found);
  return true;
}

std::int64_t StandInControlPlane::now() const {
  std::lock_guard lock(mutex_);
  return now_;
}

void StandInControlPlane::setNow(std::int64_t unixSeconds) {
  std::lock_guard lock(mutex_);
  now_ = unixSeconds;
}

void StandInControlPlane::advance(std::int64_t seconds) {
  std::lock_guard lock(mutex_);
  now_ += seconds;
}

std::string StandInControlPlane::rfc3339(std::int64_t unixSeconds) {
  const std::time_t time = static_cast<std::time_t>(unixSeconds);
  std::tm parts{};
  gmtime_r(&time, &parts);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &parts);
  return text;
}

std::string StandInControlPlane::httpDate(std::int64_t unixSeconds) {
  const std::time_t time = static_cast<std::time_t>(unixSeconds);
  std::tm parts{};
  gmtime_r(&time, &parts);
  static const char* const days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                       "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  char text[64];
  std::snprintf(text, sizeof text, "%s, %02d %s %04d %02d:%02d:%02d GMT", days[parts.tm_wday], parts.tm_mday,
                months[parts.tm_mon], parts.tm_year + 1900, parts.tm_hour, parts.tm_min, parts.tm_sec);
  return text;
}

}  // namespace vesk::testing
