// Two costs of the transport that a caller cannot bound by other means:
// - BM_CancelLatency/<phase>: from a request's cancel() to the send's
//   CancellationError, with the send held in one phase of its transfer by a
//   loopback peer that never goes on (tests/support/net/StalledPeers.hpp;
//   phase 0 is the name lookup, 5 reading the body). Each iteration's time is
//   that interval alone (manual time). The lookup phase needs namespaces of
//   its own (root) and is skipped without them.
// - BM_AnswerHeaderSection/<fields>: a whole send, on a kept-alive
//   connection, of an answer carrying that many header fields of distinct
//   four-letter names ("Abcd: v", 9 bytes a line and its CRLF; 30,000 are
//   about 300 KB, the most libcurl takes), and BM_AnswerRepeatedField/<fields>
//   the same with one name repeated (each folds into one value).

#include <benchmark/benchmark.h>
#include <httplib.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "platform/net/CurlHTTPTransport.hpp"
#include "tests/support/net/LoopbackHTTPSServer.hpp"
#include "tests/support/net/StalledPeers.hpp"
#include "tests/support/net/TestCertificateAuthority.hpp"

namespace {

using vesk::platform::CancellationError;
using vesk::platform::CancellationToken;
using vesk::platform::CurlHTTPTransport;
using vesk::platform::HTTPRequest;
using vesk::platform::URL;
using vesk::testing::KeyKind;
using vesk::testing::LoopbackHTTPSServer;
using vesk::testing::StalledSend;
using vesk::testing::TestCertificateAuthority;
using vesk::testing::TransferPhase;
using Clock = std::chrono::steady_clock;

LoopbackHTTPSServer& server() {
  static LoopbackHTTPSServer* instance = new LoopbackHTTPSServer(
      TestCertificateAuthority::shared().identity(vesk::testing::originHost, KeyKind::p256));
  return *instance;
}

std::string fourLetters(std::size_t n) {
  std::string name = "Aaaa";
  for (std::size_t i = 0; i < 4; ++i, n /= 26) name[3 - i] = static_cast<char>((i == 3 ? 'A' : 'a') + n % 26);
  return name;
}

void BM_CancelLatency(benchmark::State& state) {
  StalledSend stall(static_cast<TransferPhase>(state.range(0)), TestCertificateAuthority::shared());
  if (stall.unavailable()) {
    state.SkipWithError(("no namespaces: " + *stall.unavailable()).c_str());
    return;
  }
  CurlHTTPTransport transport(stall.options());
  const HTTPRequest stalled = stall.request();

  for (auto _ : state) {
    HTTPRequest request = stalled;
    auto token = std::make_shared<CancellationToken>();
    request.cancellation = token;
    Clock::time_point endedAt;
    bool cancelled = false;
    const auto send = [&] {
      try {
        transport.send(request);
      } catch (const CancellationError&) {
        cancelled = true;
      } catch (const std::exception&) {
      }
      endedAt = Clock::now();
    };
    const int seen = stall.reached();
    std::thread sender([&] { stall.run(send); });
    const bool reached = stall.waitPast(seen);
    const Clock::time_point cancelledAt = Clock::now();
    token->cancel();
    sender.join();
    // The server's threads, held by this send, are free for the next.
    stall.release();
    if (!reached) {
      state.SkipWithError("the send never reached its phase");
      break;
    }
    if (!cancelled) {
      state.SkipWithError("the send did not end as cancelled");
      break;
    }
    state.SetIterationTime(std::chrono::duration<double>(endedAt - cancelledAt).count());
  }
}
BENCHMARK(BM_CancelLatency)
    ->ArgName("phase")
    ->DenseRange(static_cast<int>(TransferPhase::lookingUp), static_cast<int>(TransferPhase::readingBody))
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20);

void answerWithFields(benchmark::State& state, bool repeated) {
  const auto fields = static_cast<std::size_t>(state.range(0));
  const std::string path = std::string(repeated ? "/repeated/" : "/fields/") + std::to_string(fields);
  server().route("GET", path, [fields, repeated](const httplib::Request&, httplib::Response& response) {
    for (std::size_t i = 0; i < fields; ++i) response.headers.emplace(repeated ? "Abcd" : fourLetters(i), "v");
    response.status = 204;
  });
  TestCertificateAuthority& ca = TestCertificateAuthority::shared();
  CurlHTTPTransport::Options options;
  options.testSeam = vesk::testing::seamFor(server(), ca.root());
  CurlHTTPTransport transport(options);
  HTTPRequest request(*URL::parse(server().url(vesk::testing::originHost, path)));
  const std::size_t expected = repeated ? 1 : fields;
  if (transport.send(request).headers.fields().size() < expected) {
    state.SkipWithError("the answer lost fields");
    return;
  }
  for (auto _ : state) {
    const vesk::platform::HTTPResponse answer = transport.send(request);
    benchmark::DoNotOptimize(answer.headers.fields().data());
  }
}

void BM_AnswerHeaderSection(benchmark::State& state) { answerWithFields(state, false); }
BENCHMARK(BM_AnswerHeaderSection)->ArgName("fields")->Arg(4)->Arg(3000)->Arg(30000)->UseRealTime()->Unit(
    benchmark::kMillisecond);

void BM_AnswerRepeatedField(benchmark::State& state) { answerWithFields(state, true); }
BENCHMARK(BM_AnswerRepeatedField)->ArgName("fields")->Arg(30000)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
