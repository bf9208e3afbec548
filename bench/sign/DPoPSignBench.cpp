// Request signing as a user runs it, beside what it is measured against:
// - the whole signer with the production key provider on the file keychain,
//   on the Secret Service (only inside a throw-away test keyring, see below),
//   and with a key held in memory;
// - a bare OpenSSL program doing the same work: SHA-256 of the body, the
//   canonical text, an ECDSA P-256 signature on a signing context set up
//   once and reused, as the kit's key reuses its pooled ones, and its
//   base64url form; checked before timing to sign the kit's canonical text
//   with a signature that verifies;
// - the limit: a reused EVP_PKEY_sign context signing a SHA-256 digest.
// Keyed runs sign once before timing: the first signature reads the key.
//
// The Pair benchmarks alternate two of these call by call and report each
// one's thread CPU time per call and their ratio, which a machine busy with
// other work skews far less than two separate runs.
//
// The Secret Service cases make the device key in the keyring they find, so
// they run only when VESK_BENCH_TEST_KEYRING=1 says that keyring is a
// throw-away one:
//   VESK_BENCH_TEST_KEYRING=1 sh tests/support/with-test-keyring.sh
//     build/bench/vesk_sign_bench

#include <benchmark/benchmark.h>
#include <openssl/evp.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>

#include "VeskKit/control_plane/pipeline/Base64URL.hpp"
#include "VeskKit/control_plane/pipeline/DPoP.hpp"
#include "VeskKit/control_plane/pipeline/DPoPRequestSigner.hpp"
#include "VeskKit/control_plane/pipeline/KeychainKeyProvider.hpp"
#include "platform/keychain/FileKeychain.hpp"
#include "platform/keychain/SecretServiceKeychain.hpp"
#include "platform/net/P256.hpp"
#include "tests/support/TemporaryDirectory.hpp"

namespace {

constexpr std::int64_t seconds = 1788220800;
constexpr const char* nonce = "bm9uY2Utb2YtdGhlLWNvbnRyb2wtcGxhbmU";
constexpr const char* body = R"({"node_id":"fra-1","protocol":"wireguard"})";

// One typical signed call: a POST with a small JSON body and a bearer token.
vesk::platform::HTTPRequest connectRequest() {
  vesk::platform::HTTPRequest request(*vesk::platform::URL::parse("https://api.vesk.example/v1/vpn/connect"));
  request.method = "POST";
  request.body = vesk::platform::bytes(body);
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

// The whole signer: origin check, canonical text, SHA-256 of the body,
// ECDSA P-256 signature, base64url, and the signed copy of the request.
class Signer {
 public:
  explicit Signer(std::shared_ptr<const vesk::DeviceKey> key) : key_(std::move(key)) { once(); }
  void once() const {
    benchmark::DoNotOptimize(vesk::DPoPRequestSigner::sign(request_, *key_, nonce, seconds, origin_));
  }

 private:
  std::shared_ptr<const vesk::DeviceKey> key_;
  vesk::ControlPlaneOrigin origin_ = vesk::ControlPlaneOrigin::development("https", "api.vesk.example");
  vesk::platform::HTTPRequest request_ = connectRequest();
};

// The production provider on a file keychain in a folder of its own.
class FileKeychainSigner {
 public:
  void once() const { signer_.once(); }

 private:
  vesk::testing::TemporaryDirectory folder_;
  vesk::KeychainKeyProvider provider_{std::make_shared<vesk::platform::FileKeychain>(folder_.path() / "keychain")};
  Signer signer_{provider_.deviceKey()};
};

// Whether the Secret Service cases may run; skips the benchmark when not.
bool throwAwayKeyring(benchmark::State& state) {
  const char* optIn = std::getenv("VESK_BENCH_TEST_KEYRING");
  if (optIn && std::strcmp(optIn, "1") == 0 &&
      vesk::platform::SecretServiceKeychain::sessionAnswers(std::chrono::seconds(2))) {
    return true;
  }
  state.SkipWithError("no throw-away Secret Service keyring (see the top of DPoPSignBench.cpp)");
  return false;
}

// The production provider on the session's Secret Service.
class SecretServiceSigner {
 public:
  void once() const { signer_.once(); }

 private:
  vesk::testing::TemporaryDirectory folder_;
  vesk::KeychainKeyProvider provider_{std::make_shared<vesk::platform::SecretServiceKeychain>(folder_.path() / "lock")};
  Signer signer_{provider_.deviceKey()};
};

using PKey = std::unique_ptr<EVP_PKEY, void (*)(EVP_PKEY*)>;
PKey bareKey() { return PKey(EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256"), EVP_PKEY_free); }

// What a program on OpenSSL alone would write for one request: hash the
// body, print the canonical text, sign it on the context it set up once,
// encode the signature.
class BareSameWork {
 public:
  BareSameWork() {
    EVP_PKEY_sign_init(signer_.get());
    EVP_PKEY_CTX_set_signature_md(signer_.get(), EVP_sha256());
  }

  void once() const { benchmark::DoNotOptimize(signedText()); }

  // Whether the work signs the kit's canonical text for the same request
  // with a signature that verifies under the key.
  bool verifies() const {
    std::string signedCanonical;
    const std::string text = signedText(&signedCanonical);
    const vesk::platform::Bytes canonical =
        vesk::DPoP::buildCanonical("POST", "api.vesk.example", "/v1/vpn/connect", nonce, seconds,
                                   vesk::platform::asBytes(body));
    if (vesk::platform::string(canonical) != signedCanonical) return false;
    const std::optional<vesk::platform::Bytes> signature = vesk::Base64URL::decodeNoPad(text);
    if (!signature) return false;
    std::unique_ptr<EVP_MD_CTX, void (*)(EVP_MD_CTX*)> verifier(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    return EVP_DigestVerifyInit(verifier.get(), nullptr, EVP_sha256(), nullptr, key_.get()) == 1 &&
           EVP_DigestVerify(verifier.get(), signature->data(), signature->size(), canonical.data(),
                            canonical.size()) == 1;
  }

 private:
  // The signature's text; the canonical text it signs goes to `canonicalOut`
  // when one is given.
  std::string signedText(std::string* canonicalOut = nullptr) const {
    unsigned char digest[32];
    unsigned int digestLength = 0;
    EVP_Digest(body, bodyLength_, digest, &digestLength, EVP_sha256(), nullptr);
    char hex[65];
    for (unsigned i = 0; i < 32; ++i) std::snprintf(hex + 2 * i, 3, "%02x", digest[i]);
    char canonical[512];
    const int canonicalLength = std::snprintf(canonical, sizeof canonical,
                                              "vesk-dpop-v1\nPOST\napi.vesk.example\n/v1/vpn/connect\n%s\n%lld\n%s",
                                              nonce, static_cast<long long>(seconds), hex);
    if (canonicalOut != nullptr) canonicalOut->assign(canonical, static_cast<std::size_t>(canonicalLength));

    unsigned char canonicalDigest[32];
    EVP_Digest(canonical, static_cast<std::size_t>(canonicalLength), canonicalDigest, nullptr, EVP_sha256(), nullptr);
    unsigned char signature[80];
    std::size_t signatureLength = sizeof signature;
    EVP_PKEY_sign(signer_.get(), signature, &signatureLength, canonicalDigest, sizeof canonicalDigest);

    unsigned char encoded[112];
    int encodedLength = EVP_EncodeBlock(encoded, signature, static_cast<int>(signatureLength));
    while (encodedLength > 0 && encoded[encodedLength - 1] == '=') --encodedLength;
    std::string text(reinterpret_cast<const char*>(encoded), static_cast<std::size_t>(encodedLength));
    std::replace(text.begin(), text.end(), '+', '-');
    std::replace(text.begin(), text.end(), '/', '_');
    return text;
  }

  PKey key_ = bareKey();
  std::unique_ptr<EVP_PKEY_CTX, void (*)(EVP_PKEY_CTX*)> signer_{
      EVP_PKEY_CTX_new_from_pkey(nullptr, key_.get(), nullptr), EVP_PKEY_CTX_free};
  std::size_t bodyLength_ = std::strlen(body);
};

// The signature alone on a context set up once: the floor of any signer.
class ReusedContextLimit {
 public:
  ReusedContextLimit() {
    EVP_PKEY_sign_init(context_.get());
    EVP_PKEY_CTX_set_signature_md(context_.get(), EVP_sha256());
    EVP_Digest(body, std::strlen(body), digest_, &digestLength_, EVP_sha256(), nullptr);
  }
  void once() const {
    unsigned char signature[80];
    std::size_t length = sizeof signature;
    EVP_PKEY_sign(context_.get(), signature, &length, digest_, digestLength_);
    benchmark::DoNotOptimize(signature);
    benchmark::DoNotOptimize(length);
  }

 private:
  PKey key_ = bareKey();
  std::unique_ptr<EVP_PKEY_CTX, void (*)(EVP_PKEY_CTX*)> context_{EVP_PKEY_CTX_new_from_pkey(nullptr, key_.get(), nullptr),
                                                                 EVP_PKEY_CTX_free};
  unsigned char digest_[32] = {};
  unsigned int digestLength_ = 0;
};

template <typename Work>
void run(benchmark::State& state, const Work& work) {
  for (auto _ : state) work.once();
}

void BM_SignWithFileKeychainKey(benchmark::State& state) { run(state, FileKeychainSigner()); }
BENCHMARK(BM_SignWithFileKeychainKey);

void BM_SignWithSecretServiceKey(benchmark::State& state) {
  if (throwAwayKeyring(state)) run(state, SecretServiceSigner());
}
BENCHMARK(BM_SignWithSecretServiceKey);

void BM_SignWithMemoryKey(benchmark::State& state) { run(state, Signer(std::make_shared<MemoryDeviceKey>())); }
BENCHMARK(BM_SignWithMemoryKey);

// Whether the bare work signs what the kit signs; skips the benchmark when
// not, since its times would then mean nothing.
bool signsAsTheKit(benchmark::State& state, const BareSameWork& work) {
  if (work.verifies()) return true;
  state.SkipWithError("the bare work does not sign the kit's canonical text verifiably");
  return false;
}

void BM_BareOpenSSLSameWork(benchmark::State& state) {
  const BareSameWork work;
  if (signsAsTheKit(state, work)) run(state, work);
}
BENCHMARK(BM_BareOpenSSLSameWork);

void BM_ReusedContextSignLimit(benchmark::State& state) { run(state, ReusedContextLimit()); }
BENCHMARK(BM_ReusedContextSignLimit);

double threadSeconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// `measured` and `reference` in turn, each timed on its own; counters in
// microseconds per call and ratio = measured / reference.
template <typename Measured, typename Reference>
void pair(benchmark::State& state, const Measured& measured, const Reference& reference) {
  double measuredSeconds = 0;
  double referenceSeconds = 0;
  for (auto _ : state) {
    const double start = threadSeconds();
    measured.once();
    const double middle = threadSeconds();
    reference.once();
    referenceSeconds += threadSeconds() - middle;
    measuredSeconds += middle - start;
  }
  const double calls = static_cast<double>(state.iterations());
  state.counters["measured_us"] = measuredSeconds / calls * 1e6;
  state.counters["reference_us"] = referenceSeconds / calls * 1e6;
  state.counters["ratio"] = referenceSeconds > 0 ? measuredSeconds / referenceSeconds : 0;
}

void BM_PairFileKeychainKeyToBareSameWork(benchmark::State& state) {
  const BareSameWork bare;
  if (signsAsTheKit(state, bare)) pair(state, FileKeychainSigner(), bare);
}
BENCHMARK(BM_PairFileKeychainKeyToBareSameWork);

void BM_PairSecretServiceKeyToBareSameWork(benchmark::State& state) {
  const BareSameWork bare;
  if (throwAwayKeyring(state) && signsAsTheKit(state, bare)) pair(state, SecretServiceSigner(), bare);
}
BENCHMARK(BM_PairSecretServiceKeyToBareSameWork);

void BM_PairMemoryKeySignerToLimit(benchmark::State& state) {
  pair(state, Signer(std::make_shared<MemoryDeviceKey>()), ReusedContextLimit());
}
BENCHMARK(BM_PairMemoryKeySignerToLimit);

void BM_PairFileKeychainKeyToLimit(benchmark::State& state) { pair(state, FileKeychainSigner(), ReusedContextLimit()); }
BENCHMARK(BM_PairFileKeychainKeyToLimit);

}  // namespace
