#include <benchmark/benchmark.h>
#include <openssl/evp.h>

#include <memory>

#include "VeskKit/control_plane/pipeline/DPoP.hpp"
#include "VeskKit/control_plane/pipeline/DPoPRequestSigner.hpp"
#include "platform/net/P256.hpp"

namespace {

// One typical signed call: a POST with a small JSON body and a bearer token.
vesk::platform::HTTPRequest connectRequest() {
  vesk::platform::HTTPRequest request(*vesk::platform::URL::parse("https://api.vesk.example/v1/vpn/connect"));
  request.method = "POST";
  request.body = vesk::platform::bytes(R"({"node_id":"fra-1","protocol":"wireguard"})");
  request.headers.set("Authorization", "Bearer eyJhbGciOiJFUzI1NiJ9.e30.signature");
  request.headers.set("Content-Type", "application/json");
  return request;
}

// A device key in memory that only signs.
class MemoryDeviceKey final : public vesk::DeviceKey {
 public:
  vesk::platform::Bytes publicKey() const override {
    const auto point = key_.publicKey().compressedRepresentation();
    return vesk::platform::Bytes(point.begin(), point.end());
  }
  vesk::platform::Bytes sign(vesk::platform::ByteView canonical) const override { return key_.signature(canonical); }
  bool exists() const override { return true; }

 private:
  vesk::platform::P256SigningKey key_ = vesk::platform::P256SigningKey::generate();
};

constexpr std::int64_t seconds = 1788220800;
constexpr const char* nonce = "bm9uY2Utb2YtdGhlLWNvbnRyb2wtcGxhbmU";

// The whole signer: origin check, canonical text, SHA-256 of the body,
// ECDSA P-256 signature, base64url, and the signed copy of the request.
void BM_SignCanonicalRequest(benchmark::State& state) {
  const MemoryDeviceKey key;
  const auto origin = vesk::ControlPlaneOrigin::development("https", "api.vesk.example");
  const auto request = connectRequest();
  for (auto _ : state) {
    benchmark::DoNotOptimize(vesk::DPoPRequestSigner::sign(request, key, nonce, seconds, origin));
  }
}
BENCHMARK(BM_SignCanonicalRequest);

// OpenSSL alone signing the same canonical bytes with a P-256 key: the floor
// the signer cannot go below.
void BM_BareOpenSSLSign(benchmark::State& state) {
  const auto request = connectRequest();
  const vesk::platform::Bytes canonical = vesk::DPoP::buildCanonical(
      "POST", "api.vesk.example", "/v1/vpn/connect", nonce, seconds, *request.body);
  const std::unique_ptr<EVP_PKEY, void (*)(EVP_PKEY*)> key(EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256"),
                                                           EVP_PKEY_free);
  unsigned char signature[80];
  for (auto _ : state) {
    const std::unique_ptr<EVP_MD_CTX, void (*)(EVP_MD_CTX*)> context(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    std::size_t length = sizeof signature;
    EVP_DigestSignInit(context.get(), nullptr, EVP_sha256(), nullptr, key.get());
    EVP_DigestSign(context.get(), signature, &length, canonical.data(), canonical.size());
    benchmark::DoNotOptimize(signature);
    benchmark::DoNotOptimize(length);
  }
}
BENCHMARK(BM_BareOpenSSLSign);

}  // namespace
