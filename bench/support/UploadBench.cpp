// The attachment upload of a 3 MiB image as a user's upload goes: through
// uploadSupportAttachment, the signed pipeline and the production transport
// (PinnedCurlTransport on libcurl, over one kept-alive TLS connection to the
// loopback server below, its chain pinned), beside the body builder alone and
// the floor: the same upload written by hand on libcurl and OpenSSL alone.
// The floor makes a boundary from 16 random bytes, writes the form once into
// a new buffer (its one copy of the data), takes SHA-256 of it, signs the
// canonical text on a P-256 signing context set up once, and sends the same
// POST with the same headers on a kept-alive libcurl handle to the same
// server.
//
// The server reads each body as it arrives through a fixed buffer, hashes it
// and keeps only the last request's headers, length and digest. Before any
// timing, one upload of each side is checked there: the form the kit builds
// for the boundary it came with, and a signature over it that verifies with
// the device key both sides share.
//
// The server runs on other threads of this process: compare CPU time, which
// counts the sending thread alone. The Pair benchmark alternates the two
// uploads call by call and reports each one's thread CPU time per upload and
// their ratio, which a machine busy with other work skews far less than two
// separate runs. glibc's malloc runs with its default settings.
//
// Counters, from uploads measured before the timing on a warm connection:
//   builder_allocations  allocations made by supportMultipartBody
//   builder_bytes        heap bytes those allocations hold
//   body_bytes           the body's size (data plus delimiters and headers)
//   builder_peak_x       supportMultipartBody's peak heap beyond the data, in
//                        body sizes
//   upload_peak_x        the whole upload's peak heap beyond the data, in
//                        body sizes: every copy the pipeline, the transport,
//                        libcurl and OpenSSL make, and the server's own small
//                        allocations
//   floor_peak_x         the same for the floor's upload
//
//   build/bench/vesk_support_upload_bench --benchmark_min_time=2

#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <httplib.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/ssl.h>
#include <sys/resource.h>
#include <time.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>

#include "VeskKit/control_plane/pipeline/Base64URL.hpp"
#include "VeskKit/control_plane/pipeline/ControlPlaneClient.hpp"
#include "VeskKit/control_plane/pipeline/DPoP.hpp"
#include "VeskKit/control_plane/pipeline/PinnedCurlTransport.hpp"
#include "VeskKit/support/calls/SupportCalls.hpp"
#include "VeskKit/support/calls/SupportMultipartBody.hpp"
#include "VeskKit/support/wire/SupportLimits.hpp"
#include "bench/MemoryMeter.hpp"
#include "platform/net/P256.hpp"
#include "platform/net/SHA256.hpp"
#include "tests/support/net/TestCertificateAuthority.hpp"

namespace {

using vesk::platform::Bytes;
using vesk::testing::KeyKind;
using vesk::testing::originHost;
using vesk::testing::TestCertificateAuthority;

constexpr const char* nonce = "bm9uY2Utb2YtdGhlLWNvbnRyb2wtcGxhbmU";
constexpr std::int64_t seconds = 1788220800;
constexpr const char* ticketID = "ticket-1";
constexpr const char* attachmentPath = "/v1/me/support/tickets/ticket-1/attachment";
constexpr const char* filename = "screenshot.png";
constexpr const char* mimeType = "image/png";
constexpr const char* formContentType = "multipart/form-data; boundary=";
const std::string bearer = "access-token";

// What the server keeps of the last request.
struct Received {
  std::string method;
  std::string target;
  std::string contentType;
  std::string authorization;
  std::string clientTag;
  std::string signature;
  std::string nonce;
  std::string timestamp;
  std::size_t length = 0;
  vesk::platform::SHA256Digest digest{};
};

// HTTPS on 127.0.0.1 with the test authority's chain for originHost: every
// POST is read through, hashed and answered 204; nothing of a body is kept.
class DiscardingServer {
 public:
  DiscardingServer()
      : identity_(TestCertificateAuthority::shared().identity(originHost, KeyKind::p256)),
        server_([this](SSL_CTX& context) {
          bool ready = SSL_CTX_use_certificate(&context, identity_.leaf.certificate()) == 1 &&
                       SSL_CTX_use_PrivateKey(&context, identity_.leaf.key()) == 1;
          for (const auto& link : identity_.chain) {
            ready = ready && SSL_CTX_add1_chain_cert(&context, link.certificate()) == 1;
          }
          return ready;
        }) {
    server_.set_tcp_nodelay(true);
    server_.set_keep_alive_max_count(std::numeric_limits<int>::max());
    server_.set_keep_alive_timeout(60);
    // httplib would take a multipart body apart into its own form fields;
    // with the content type set aside the reader hands over the bytes as
    // sent.
    server_.set_pre_routing_handler([](const httplib::Request& request, httplib::Response&) {
      auto& headers = const_cast<httplib::Request&>(request).headers;
      const auto found = headers.find("Content-Type");
      if (found != headers.end()) {
        std::string contentType = found->second;
        headers.erase(found);
        headers.emplace(setAside, std::move(contentType));
      }
      return httplib::Server::HandlerResponse::Unhandled;
    });
    server_.Post(".*", [this](const httplib::Request& request, httplib::Response& response,
                              const httplib::ContentReader& read) { receive(request, response, read); });
    port_ = server_.bind_to_any_port("127.0.0.1");
    if (port_ <= 0) throw std::runtime_error("the upload server cannot bind 127.0.0.1");
    thread_ = std::thread([this] {
      server_.listen_after_bind();
      ended_ = true;
    });
    while (!server_.is_running() && !ended_) std::this_thread::yield();
  }
  ~DiscardingServer() {
    server_.stop();
    thread_.join();
  }
  DiscardingServer(const DiscardingServer&) = delete;
  DiscardingServer& operator=(const DiscardingServer&) = delete;

  int port() const { return port_; }
  Received last() const {
    std::lock_guard lock(mutex_);
    return last_;
  }

 private:
  static constexpr const char* setAside = "X-Bench-Content-Type";

  void receive(const httplib::Request& request, httplib::Response& response, const httplib::ContentReader& read) {
    Received received;
    EVP_MD_CTX* hash = EVP_MD_CTX_new();
    EVP_DigestInit_ex(hash, EVP_sha256(), nullptr);
    const bool whole = read([&](const char* data, std::size_t length) {
      received.length += length;
      return EVP_DigestUpdate(hash, data, length) == 1;
    });
    EVP_DigestFinal_ex(hash, received.digest.data(), nullptr);
    EVP_MD_CTX_free(hash);
    received.method = request.method;
    received.target = request.target;
    received.contentType = request.get_header_value(setAside);
    received.authorization = request.get_header_value("Authorization");
    received.clientTag = request.get_header_value(std::string(vesk::ControlPlaneClient::clientTagHeader));
    received.signature = request.get_header_value(std::string(vesk::DPoP::Header::signature));
    received.nonce = request.get_header_value(std::string(vesk::DPoP::Header::nonce));
    received.timestamp = request.get_header_value(std::string(vesk::DPoP::Header::timestamp));
    {
      std::lock_guard lock(mutex_);
      last_ = std::move(received);
    }
    response.status = whole ? 204 : 400;
  }

  vesk::testing::ServerIdentity identity_;
  httplib::SSLServer server_;
  int port_ = 0;
  std::atomic<bool> ended_{false};
  std::thread thread_;
  mutable std::mutex mutex_;
  Received last_;
};

DiscardingServer& server() {
  static auto* instance = new DiscardingServer();
  return *instance;
}

Bytes image() {
  Bytes bytes(vesk::SupportLimits::attachmentBytes);
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 31 + 7);
  return bytes;
}

// The device key both sides sign with.
const vesk::platform::P256SigningKey& deviceKey() {
  static const auto key = vesk::platform::P256SigningKey::generate();
  return key;
}

// A device key in memory that only signs.
class MemoryDeviceKey final : public vesk::DeviceKey {
 public:
  Bytes publicKey() const override {
    const auto point = deviceKey().publicKey().compressedRepresentation();
    return Bytes(point.begin(), point.end());
  }
  Bytes sign(vesk::platform::ByteView canonical) const override { return deviceKey().signature(canonical); }
  bool exists() const override { return true; }
};

vesk::ControlPlanePins serverPins() {
  return vesk::ControlPlanePins(
      {TestCertificateAuthority::shared().leaf(originHost, KeyKind::p256).spkiSHA256Base64()});
}

// The kit: the support call over the pinned production transport, reaching
// the server under the origin's host name through the transport's test seam.
class KitUpload {
 public:
  explicit KitUpload(const Bytes& data) : data_(data) {}
  bool once() const {
    return static_cast<bool>(
        vesk::uploadSupportAttachment(client_, ticketID, data_, filename, mimeType, bearer, key_, nonce, seconds));
  }

 private:
  static std::shared_ptr<vesk::PinnedCurlTransport> transport(const vesk::ControlPlaneOrigin& origin) {
    vesk::platform::CurlHTTPTransport::TestSeam seam;
    seam.extraTrustAnchors.push_back(TestCertificateAuthority::shared().root().der());
    seam.resolve.push_back({originHost, 443, "127.0.0.1", server().port()});
    return std::make_shared<vesk::PinnedCurlTransport>(origin, serverPins(), false, std::move(seam));
  }

  const Bytes& data_;
  MemoryDeviceKey key_;
  vesk::ControlPlaneOrigin origin_ = vesk::ControlPlaneOrigin::development("https", originHost);
  vesk::ControlPlaneClient client_{origin_, serverPins(), transport(origin_), nullptr, vesk::ServerClock::shared()};
};

size_t discardAnswer(char*, size_t size, size_t count, void*) { return size * count; }

// The floor: the same upload by hand on libcurl and OpenSSL.
class HandWrittenUpload {
 public:
  explicit HandWrittenUpload(const Bytes& data)
      : data_(data), clientTag_(vesk::ControlPlaneClient::bundleClientTag()), curl_(curl_easy_init()) {
    const vesk::platform::SecureBytes der = deviceKey().pkcs8DER();
    const unsigned char* cursor = der.data();
    key_ = d2i_AutoPrivateKey(nullptr, &cursor, static_cast<long>(der.size()));
    signer_ = EVP_PKEY_CTX_new_from_pkey(nullptr, key_, nullptr);
    EVP_PKEY_sign_init(signer_);
    EVP_PKEY_CTX_set_signature_md(signer_, EVP_sha256());

    BIO* pem = BIO_new(BIO_s_mem());
    PEM_write_bio_X509(pem, TestCertificateAuthority::shared().root().certificate());
    char* pemData = nullptr;
    const long pemLength = BIO_get_mem_data(pem, &pemData);
    curl_blob anchor{pemData, static_cast<size_t>(pemLength), CURL_BLOB_COPY};
    connectTo_ = curl_slist_append(
        nullptr, (std::string(originHost) + ":443:127.0.0.1:" + std::to_string(server().port())).c_str());
    url_ = "https://" + std::string(originHost) + attachmentPath;
    curl_easy_setopt(curl_, CURLOPT_URL, url_.c_str());
    curl_easy_setopt(curl_, CURLOPT_CAINFO_BLOB, &anchor);
    curl_easy_setopt(curl_, CURLOPT_CONNECT_TO, connectTo_);
    curl_easy_setopt(curl_, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl_, CURLOPT_TIMEOUT_MS, 12000L);
    curl_easy_setopt(curl_, CURLOPT_WRITEFUNCTION, &discardAnswer);
    curl_easy_setopt(curl_, CURLOPT_POST, 1L);
    BIO_free(pem);
  }
  ~HandWrittenUpload() {
    curl_easy_cleanup(curl_);
    curl_slist_free_all(connectTo_);
    EVP_PKEY_CTX_free(signer_);
    EVP_PKEY_free(key_);
  }
  HandWrittenUpload(const HandWrittenUpload&) = delete;
  HandWrittenUpload& operator=(const HandWrittenUpload&) = delete;

  bool once() const {
    unsigned char random[16];
    if (RAND_bytes(random, sizeof random) != 1) return false;
    random[6] = static_cast<unsigned char>((random[6] & 0x0f) | 0x40);
    random[8] = static_cast<unsigned char>((random[8] & 0x3f) | 0x80);
    char boundary[64];
    std::snprintf(boundary, sizeof boundary,
                  "VeskSupport-%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X", random[0],
                  random[1], random[2], random[3], random[4], random[5], random[6], random[7], random[8], random[9],
                  random[10], random[11], random[12], random[13], random[14], random[15]);

    char head[256];
    const int headLength = std::snprintf(
        head, sizeof head,
        "--%s\r\nContent-Disposition: form-data; name=\"file\"; filename=\"%s\"\r\nContent-Type: %s\r\n\r\n", boundary,
        filename, mimeType);
    char tail[80];
    const int tailLength = std::snprintf(tail, sizeof tail, "\r\n--%s--\r\n", boundary);
    const std::size_t size = static_cast<std::size_t>(headLength) + data_.size() + static_cast<std::size_t>(tailLength);
    const auto body = std::make_unique_for_overwrite<unsigned char[]>(size);
    std::memcpy(body.get(), head, static_cast<std::size_t>(headLength));
    std::memcpy(body.get() + headLength, data_.data(), data_.size());
    std::memcpy(body.get() + headLength + data_.size(), tail, static_cast<std::size_t>(tailLength));

    unsigned char digest[32];
    EVP_Digest(body.get(), size, digest, nullptr, EVP_sha256(), nullptr);
    char hex[65];
    for (int i = 0; i < 32; ++i) std::snprintf(hex + 2 * i, 3, "%02x", digest[i]);
    char canonical[512];
    const int canonicalLength =
        std::snprintf(canonical, sizeof canonical, "vesk-dpop-v1\nPOST\n%s\n%s\n%s\n%lld\n%s", originHost,
                      attachmentPath, nonce, static_cast<long long>(seconds), hex);
    unsigned char canonicalDigest[32];
    EVP_Digest(canonical, static_cast<std::size_t>(canonicalLength), canonicalDigest, nullptr, EVP_sha256(), nullptr);
    unsigned char signature[80];
    std::size_t signatureLength = sizeof signature;
    if (EVP_PKEY_sign(signer_, signature, &signatureLength, canonicalDigest, sizeof canonicalDigest) != 1) return false;
    char encoded[112];
    int encodedLength =
        EVP_EncodeBlock(reinterpret_cast<unsigned char*>(encoded), signature, static_cast<int>(signatureLength));
    while (encodedLength > 0 && encoded[encodedLength - 1] == '=') --encodedLength;
    encoded[encodedLength] = '\0';
    std::replace(encoded, encoded + encodedLength, '+', '-');
    std::replace(encoded, encoded + encodedLength, '/', '_');

    char line[256];
    curl_slist* headers = nullptr;
    const auto add = [&](const char* format, const char* value) {
      std::snprintf(line, sizeof line, format, value);
      headers = curl_slist_append(headers, line);
    };
    add("X-Vesk-Client: %s", clientTag_.c_str());
    add("Content-Type: multipart/form-data; boundary=%s", boundary);
    add("Authorization: Bearer %s", bearer.c_str());
    add("X-Vesk-Signature: %s", encoded);
    add("X-Vesk-Nonce: %s", nonce);
    std::snprintf(line, sizeof line, "X-Vesk-Timestamp: %lld", static_cast<long long>(seconds));
    headers = curl_slist_append(headers, line);
    headers = curl_slist_append(headers, "Expect:");

    curl_easy_setopt(curl_, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(curl_, CURLOPT_POSTFIELDS, body.get());
    curl_easy_setopt(curl_, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(size));
    long status = 0;
    const bool answered = curl_easy_perform(curl_) == CURLE_OK &&
                          curl_easy_getinfo(curl_, CURLINFO_RESPONSE_CODE, &status) == CURLE_OK && status == 204;
    curl_slist_free_all(headers);
    return answered;
  }

 private:
  const Bytes& data_;
  std::string clientTag_;
  std::string url_;
  CURL* curl_;
  curl_slist* connectTo_ = nullptr;
  EVP_PKEY* key_ = nullptr;
  EVP_PKEY_CTX* signer_ = nullptr;
};

// Whether the server's last request is the upload as the kit means it: the
// kit's form for the boundary it came with, every header the call sends, and
// a signature by the device key over the canonical text of that form.
bool receivedTheUpload(const Bytes& data) {
  const Received r = server().last();
  const std::string prefix = formContentType;
  if (r.method != "POST" || r.target != attachmentPath || r.contentType.rfind(prefix, 0) != 0 ||
      r.authorization != "Bearer " + bearer || r.clientTag != vesk::ControlPlaneClient::bundleClientTag() ||
      r.nonce != nonce || r.timestamp != std::to_string(seconds)) {
    return false;
  }
  const Bytes form = vesk::supportMultipartBody(r.contentType.substr(prefix.size()), filename, mimeType, data);
  if (r.length != form.size() || r.digest != vesk::platform::SHA256::hash(form)) return false;
  const std::optional<Bytes> signature = vesk::Base64URL::decodeNoPad(r.signature);
  const Bytes canonical = vesk::DPoP::buildCanonical("POST", originHost, attachmentPath, nonce, seconds, form);
  return signature && deviceKey().publicKey().isValidSignature(*signature, canonical);
}

// Sends once to warm the connection and checks what arrived; then the peak
// heap beyond what was held before, the highest of three uploads. Zero when
// the upload does not arrive as the kit means it.
template <typename Upload>
std::size_t checkedPeak(const Upload& upload, const Bytes& data) {
  if (!upload.once() || !receivedTheUpload(data)) return 0;
  std::size_t peak = 0;
  for (int i = 0; i < 3; ++i) {
    bool sent = false;
    peak = std::max(peak, vesk::bench::peakHeapBytesOf([&] { sent = upload.once(); }));
    if (!sent) return 0;
  }
  return peak;
}

std::size_t bodySize(const Bytes& data) {
  return vesk::supportMultipartBody(vesk::supportMultipartBoundary(), filename, mimeType, data).size();
}

void BM_UploadSupportAttachment(benchmark::State& state) {
  const Bytes data = image();
  const KitUpload upload(data);
  const std::string boundary = vesk::supportMultipartBoundary();

  const std::size_t allocationsBefore = vesk::bench::heapAllocationCount();
  const std::size_t heldBefore = vesk::bench::heapBytesInUse();
  const Bytes body = vesk::supportMultipartBody(boundary, filename, mimeType, data);
  const std::size_t allocations = vesk::bench::heapAllocationCount() - allocationsBefore;
  const std::size_t held = vesk::bench::heapBytesInUse() - heldBefore;
  const std::size_t builderPeak = vesk::bench::peakHeapBytesOf(
      [&] { benchmark::DoNotOptimize(vesk::supportMultipartBody(boundary, filename, mimeType, data)); });
  const std::size_t uploadPeak = checkedPeak(upload, data);
  if (uploadPeak == 0) {
    state.SkipWithError("the upload did not arrive as sent");
    return;
  }

  for (auto _ : state) {
    if (!upload.once()) state.SkipWithError("the upload failed");
  }

  const double size = static_cast<double>(body.size());
  state.counters["builder_allocations"] = static_cast<double>(allocations);
  state.counters["builder_bytes"] = static_cast<double>(held);
  state.counters["body_bytes"] = size;
  state.counters["builder_peak_x"] = static_cast<double>(builderPeak) / size;
  state.counters["upload_peak_x"] = static_cast<double>(uploadPeak) / size;
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(body.size()));
}
BENCHMARK(BM_UploadSupportAttachment)->Unit(benchmark::kMicrosecond);

// The body builder alone: one allocation of the body's size, written once.
void BM_SupportMultipartBody(benchmark::State& state) {
  const Bytes data = image();
  const std::string boundary = vesk::supportMultipartBoundary();
  for (auto _ : state) {
    benchmark::DoNotOptimize(vesk::supportMultipartBody(boundary, filename, mimeType, data));
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(data.size()));
}
BENCHMARK(BM_SupportMultipartBody)->Unit(benchmark::kMicrosecond);

void BM_HandWrittenUpload(benchmark::State& state) {
  const Bytes data = image();
  const HandWrittenUpload upload(data);
  const std::size_t peak = checkedPeak(upload, data);
  if (peak == 0) {
    state.SkipWithError("the hand-written upload did not arrive as the kit sends it");
    return;
  }
  for (auto _ : state) {
    if (!upload.once()) state.SkipWithError("the upload failed");
  }
  const std::size_t size = bodySize(data);
  state.counters["floor_peak_x"] = static_cast<double>(peak) / static_cast<double>(size);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(size));
}
BENCHMARK(BM_HandWrittenUpload)->Unit(benchmark::kMicrosecond);

double threadSeconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// Page faults this thread has taken: memory malloc gave back to the system
// and took again is touched anew.
long threadFaults() {
  rusage usage{};
  getrusage(RUSAGE_THREAD, &usage);
  return usage.ru_minflt + usage.ru_majflt;
}

// The kit's upload and the floor's in turn, each measured on its own;
// counters per upload: microseconds of this thread's CPU, ratio = kit /
// floor, and the page faults each took.
void BM_PairUploadToHandWritten(benchmark::State& state) {
  const Bytes data = image();
  const KitUpload kit(data);
  const HandWrittenUpload floor(data);
  if (checkedPeak(kit, data) == 0 || checkedPeak(floor, data) == 0) {
    state.SkipWithError("the two uploads do not arrive alike");
    return;
  }
  double kitSeconds = 0;
  double floorSeconds = 0;
  long kitFaults = 0;
  long floorFaults = 0;
  for (auto _ : state) {
    const long faultsBefore = threadFaults();
    const double start = threadSeconds();
    const bool kitSent = kit.once();
    const double middle = threadSeconds();
    const long faultsBetween = threadFaults();
    const bool floorSent = floor.once();
    floorSeconds += threadSeconds() - middle;
    floorFaults += threadFaults() - faultsBetween;
    kitSeconds += middle - start;
    kitFaults += faultsBetween - faultsBefore;
    if (!kitSent || !floorSent) state.SkipWithError("an upload failed");
  }
  const double uploads = static_cast<double>(state.iterations());
  state.counters["kit_us"] = kitSeconds / uploads * 1e6;
  state.counters["floor_us"] = floorSeconds / uploads * 1e6;
  state.counters["ratio"] = floorSeconds > 0 ? kitSeconds / floorSeconds : 0;
  state.counters["kit_faults"] = static_cast<double>(kitFaults) / uploads;
  state.counters["floor_faults"] = static_cast<double>(floorFaults) / uploads;
}
BENCHMARK(BM_PairUploadToHandWritten)->Unit(benchmark::kMicrosecond);

}  // namespace
