// The control-plane transport against bare libcurl sending the same request
// to the same loopback HTTPS server, in two pairs:
// - warm: requests over one kept-alive connection (the run fails if a timed
//   send opened another). The difference is the transport's own work per
//   send (request checks, a pooled handle reset and given the transport's
//   and the request's options, the answer's headers copied out); the
//   handshake and its pin check happen once, before the timed loop. Compare
//   CPU time: the server runs on other threads of this process.
// - cold: one request per new transport (a new handle, a new connection with
//   its handshake and pin check, trusting the system's store plus the test
//   authority), against a new bare handle per request doing the same trust
//   work (the system bundle parsed for it, the test authority added) and a
//   new bare handle trusting the test authority alone. The process parses
//   the system bundle once, at the first cold send before the timed loop.

#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <httplib.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509_vfy.h>

#include <memory>
#include <string>

#include "VeskKit/control_plane/pipeline/PinnedCurlTransport.hpp"
#include "tests/support/net/LoopbackHTTPSServer.hpp"
#include "tests/support/net/TestCertificateAuthority.hpp"

namespace {

using vesk::testing::KeyKind;
using vesk::testing::LoopbackHTTPSServer;
using vesk::testing::TestCertificateAuthority;

LoopbackHTTPSServer& server() {
  static LoopbackHTTPSServer* instance = [] {
    auto* made = new LoopbackHTTPSServer(TestCertificateAuthority::shared().identity(vesk::testing::originHost,
                                                                                    KeyKind::p256));
    made->route("GET", "/v1/servers", [](const httplib::Request&, httplib::Response& response) {
      response.set_content(R"([{"id":"de-1","city":"Frankfurt","countryCode":"DE"}])", "application/json");
    });
    return made;
  }();
  return *instance;
}

std::string serversURL() { return server().url(vesk::testing::originHost, "/v1/servers"); }

void BM_PinnedCurlTransport(benchmark::State& state) {
  TestCertificateAuthority& ca = TestCertificateAuthority::shared();
  vesk::PinnedCurlTransport transport(
      vesk::ControlPlaneOrigin::development("https", vesk::testing::originHost),
      vesk::ControlPlanePins({ca.leaf(vesk::testing::originHost, KeyKind::p256).spkiSHA256Base64()}), false,
      vesk::testing::seamFor(server(), ca.root()));
  vesk::platform::HTTPRequest request(*vesk::platform::URL::parse(serversURL()));
  request.headers.set("Accept", "application/json");
  transport.send(request);
  const std::size_t before = server().requests().size();
  for (auto _ : state) {
    const vesk::platform::HTTPResponse response = transport.send(request);
    if (response.statusCode != 200) state.SkipWithError("unexpected status");
    benchmark::DoNotOptimize(response.body.data());
  }
  state.counters["requests/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  // Warm only if every timed send went over the connection of the first.
  const auto recorded = server().requests();
  for (std::size_t i = before; i < recorded.size(); ++i) {
    if (recorded[i].remotePort != recorded[before - 1].remotePort) {
      state.SkipWithError("a timed send opened a new connection");
      break;
    }
  }
}
BENCHMARK(BM_PinnedCurlTransport)->UseRealTime();

size_t collect(char* data, size_t size, size_t count, void* body) {
  static_cast<std::string*>(body)->append(data, size * count);
  return size * count;
}

void BM_BareCurlLoop(benchmark::State& state) {
  const TestCertificateAuthority& ca = TestCertificateAuthority::shared();
  BIO* pem = BIO_new(BIO_s_mem());
  PEM_write_bio_X509(pem, ca.root().certificate());
  char* pemData = nullptr;
  const long pemLength = BIO_get_mem_data(pem, &pemData);
  curl_blob anchor{pemData, static_cast<size_t>(pemLength), CURL_BLOB_COPY};

  CURL* curl = curl_easy_init();
  curl_slist* resolve = curl_slist_append(
      nullptr, (std::string(vesk::testing::originHost) + ":" + std::to_string(server().port()) + ":127.0.0.1").c_str());
  curl_slist* headers = curl_slist_append(nullptr, "Accept: application/json");
  const std::string url = serversURL();
  std::string body;
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_CAINFO_BLOB, &anchor);
  curl_easy_setopt(curl, CURLOPT_RESOLVE, resolve);
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &collect);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
  BIO_free(pem);
  curl_easy_perform(curl);
  for (auto _ : state) {
    body.clear();
    long status = 0;
    if (curl_easy_perform(curl) != CURLE_OK ||
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status) != CURLE_OK || status != 200) {
      state.SkipWithError("transfer failed");
    }
    benchmark::DoNotOptimize(body.data());
  }
  state.counters["requests/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  curl_easy_cleanup(curl);
  curl_slist_free_all(headers);
  curl_slist_free_all(resolve);
}
BENCHMARK(BM_BareCurlLoop)->UseRealTime();

vesk::PinnedCurlTransport coldTransport() {
  TestCertificateAuthority& ca = TestCertificateAuthority::shared();
  return vesk::PinnedCurlTransport(
      vesk::ControlPlaneOrigin::development("https", vesk::testing::originHost),
      vesk::ControlPlanePins({ca.leaf(vesk::testing::originHost, KeyKind::p256).spkiSHA256Base64()}), false,
      vesk::testing::seamFor(server(), ca.root()));
}

void BM_PinnedCurlTransportCold(benchmark::State& state) {
  vesk::platform::HTTPRequest request(*vesk::platform::URL::parse(serversURL()));
  request.headers.set("Accept", "application/json");
  coldTransport().send(request);
  for (auto _ : state) {
    vesk::PinnedCurlTransport transport = coldTransport();
    const vesk::platform::HTTPResponse response = transport.send(request);
    if (response.statusCode != 200) state.SkipWithError("unexpected status");
    benchmark::DoNotOptimize(response.body.data());
  }
  state.counters["requests/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PinnedCurlTransportCold)->UseRealTime();

// The test authority's root added beside the system bundle, which libcurl
// 7.88 loads into the same store after this runs.
CURLcode addTestRoot(CURL*, void* sslContext, void*) {
  X509_STORE* store = SSL_CTX_get_cert_store(static_cast<SSL_CTX*>(sslContext));
  return X509_STORE_add_cert(store, TestCertificateAuthority::shared().root().certificate()) == 1
             ? CURLE_OK
             : CURLE_SSL_CACERT_BADFILE;
}

// One request on a new bare handle: `trust` sets what it trusts.
template <typename Trust>
void bareColdSends(benchmark::State& state, Trust trust) {
  curl_slist* resolve = curl_slist_append(
      nullptr, (std::string(vesk::testing::originHost) + ":" + std::to_string(server().port()) + ":127.0.0.1").c_str());
  curl_slist* headers = curl_slist_append(nullptr, "Accept: application/json");
  const std::string url = serversURL();
  std::string body;
  const auto send = [&] {
    CURL* curl = curl_easy_init();
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    trust(curl);
    curl_easy_setopt(curl, CURLOPT_RESOLVE, resolve);
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &collect);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
    body.clear();
    long status = 0;
    const bool answered = curl_easy_perform(curl) == CURLE_OK &&
                          curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status) == CURLE_OK && status == 200;
    curl_easy_cleanup(curl);
    return answered;
  };
  send();
  for (auto _ : state) {
    if (!send()) state.SkipWithError("transfer failed");
    benchmark::DoNotOptimize(body.data());
  }
  state.counters["requests/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  curl_slist_free_all(headers);
  curl_slist_free_all(resolve);
}

void BM_BareCurlColdSystemTrust(benchmark::State& state) {
  bareColdSends(state, [](CURL* curl) {
    curl_easy_setopt(curl, CURLOPT_CAPATH, nullptr);
    curl_easy_setopt(curl, CURLOPT_SSL_CTX_FUNCTION, &addTestRoot);
  });
}
BENCHMARK(BM_BareCurlColdSystemTrust)->UseRealTime();

void BM_BareCurlColdOneCA(benchmark::State& state) {
  const TestCertificateAuthority& ca = TestCertificateAuthority::shared();
  BIO* pem = BIO_new(BIO_s_mem());
  PEM_write_bio_X509(pem, ca.root().certificate());
  char* pemData = nullptr;
  const long pemLength = BIO_get_mem_data(pem, &pemData);
  curl_blob anchor{pemData, static_cast<size_t>(pemLength), CURL_BLOB_COPY};
  bareColdSends(state, [&anchor](CURL* curl) {
    curl_easy_setopt(curl, CURLOPT_CAPATH, nullptr);
    curl_easy_setopt(curl, CURLOPT_CAINFO_BLOB, &anchor);
  });
  BIO_free(pem);
}
BENCHMARK(BM_BareCurlColdOneCA)->UseRealTime();

}  // namespace
