// Two costs of the transport that a caller cannot bound by other means:
// - BM_CancelLatency/<phase>: from a request's cancel() to the send's
//   CancellationError, with the send held in one phase of its transfer by a
//   loopback peer that never goes on (tests/support/net/StalledPeers.hpp).
//   Each iteration's time is that interval alone (manual time). The lookup
//   phase needs namespaces of its own (root) and is skipped without them.
// - BM_AnswerHeaderSection/<fields>: a whole send, on a kept-alive
//   connection, of an answer carrying that many header fields of distinct
//   four-letter names ("Abcd: v", 9 bytes a line and its CRLF; 30,000 are
//   about 300 KB, the most libcurl takes), and BM_AnswerRepeatedField/<fields>
//   the same with one name repeated (each folds into one value).

#include <benchmark/benchmark.h>
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "platform/net/CurlHTTPTransport.hpp"
#include "tests/support/SilentPeer.hpp"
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
using vesk::testing::ReachedCount;
using vesk::testing::TestCertificateAuthority;
using Clock = std::chrono::steady_clock;

enum Phase : int { lookingUp, connecting, handshaking, awaitingAnswer, readingBody };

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

// Holds a server's handlers until released: the server's few threads are
// freed after each cancelled send.
class Hold {
 public:
  void wait() {
    std::unique_lock lock(mutex_);
    const int generation = released_;
    changed_.wait(lock, [&] { return released_ > generation; });
  }
  void release() {
    {
      std::lock_guard lock(mutex_);
      ++released_;
    }
    changed_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  int released_ = 0;
};

void BM_CancelLatency(benchmark::State& state) {
  const auto phase = static_cast<Phase>(state.range(0));
  TestCertificateAuthority& ca = TestCertificateAuthority::shared();
  std::optional<vesk::testing::StalledNameLookup> lookup;
  std::optional<vesk::testing::FullBacklogPeer> backlog;
  std::optional<vesk::testing::SilentPeer> silent;
  ReachedCount held;
  Hold hold;
  CurlHTTPTransport::Options options;
  std::string url = "https://" + std::string(vesk::testing::originHost) + "/stalled";
  std::function<int()> reached;
  std::function<bool(int)> waitPast;
  switch (phase) {
    case lookingUp:
      lookup.emplace();
      if (lookup->unavailable()) {
        state.SkipWithError(("no namespaces: " + *lookup->unavailable()).c_str());
        return;
      }
      reached = [&] { return lookup->queries().value(); };
      waitPast = [&](int seen) { return lookup->queries().waitPast(seen); };
      break;
    case connecting:
      backlog.emplace();
      options.testSeam = backlog->seamFor(vesk::testing::originHost);
      reached = [&] { return backlog->connecting(); };
      waitPast = [&](int seen) { return backlog->waitForConnectingPast(seen); };
      break;
    case handshaking:
      silent.emplace();
      options.testSeam = silent->seamFor(vesk::testing::originHost);
      reached = [&] { return silent->accepted(); };
      waitPast = [&](int seen) { return silent->waitForAcceptedPast(seen); };
      break;
    case awaitingAnswer:
    case readingBody:
      server().route("GET", "/stalled/answer", [&](const httplib::Request&, httplib::Response&) {
        held.bump();
        hold.wait();
      });
      server().route("GET", "/stalled/body", [&](const httplib::Request&, httplib::Response& response) {
        response.set_content_provider(1024 * 1024, "text/plain", [&](size_t, size_t, httplib::DataSink& sink) {
          sink.write("first bytes", 11);
          held.bump();
          hold.wait();
          return false;
        });
      });
      options.testSeam = vesk::testing::seamFor(server(), ca.root());
      url = server().url(vesk::testing::originHost, phase == awaitingAnswer ? "/stalled/answer" : "/stalled/body");
      reached = [&] { return held.value(); };
      waitPast = [&](int seen) { return held.waitPast(seen); };
      break;
  }
  CurlHTTPTransport transport(options);

  for (auto _ : state) {
    HTTPRequest request(*URL::parse(url));
    request.timeout = std::chrono::seconds(60);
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
    const int seen = reached();
    std::thread sender([&] { lookup ? lookup->run(send) : send(); });
    if (!waitPast(seen)) {
      token->cancel();
      sender.join();
      hold.release();
      state.SkipWithError("the send never reached its phase");
      break;
    }
    const Clock::time_point cancelledAt = Clock::now();
    token->cancel();
    sender.join();
    hold.release();
    if (!cancelled) {
      state.SkipWithError("the send did not end as cancelled");
      break;
    }
    state.SetIterationTime(std::chrono::duration<double>(endedAt - cancelledAt).count());
  }
}
BENCHMARK(BM_CancelLatency)
    ->ArgName("phase")
    ->DenseRange(lookingUp, readingBody)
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
