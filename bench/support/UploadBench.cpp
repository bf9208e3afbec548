// The attachment upload of a 3 MiB image over a transport that answers at
// once and keeps nothing, beside the body builder alone and their floor: a
// bare copy of a body of the same size into memory already touched, plus the
// signing the pipeline does over it (SHA-256 of the body, one P-256
// signature). The upload's run also reports, from one measured call before
// the timing:
//   builder_allocations  allocations made by supportMultipartBody
//   builder_bytes        heap bytes those allocations hold
//   body_bytes           the body's size (data plus delimiters and headers)
//   builder_peak_x       supportMultipartBody's peak heap beyond the data, in
//                        body sizes
//   upload_peak_x        the whole upload's peak heap beyond the data, in
//                        body sizes (the pipeline's and the transport's
//                        copies of the body included)
//
//   build/bench/vesk_support_upload_bench --benchmark_min_time=2

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "VeskKit/control_plane/pipeline/ControlPlaneClient.hpp"
#include "VeskKit/control_plane/pipeline/DPoP.hpp"
#include "VeskKit/support/calls/SupportCalls.hpp"
#include "VeskKit/support/calls/SupportMultipartBody.hpp"
#include "VeskKit/support/wire/SupportLimits.hpp"
#include "bench/MemoryMeter.hpp"
#include "platform/net/P256.hpp"

namespace {

using vesk::platform::Bytes;

constexpr const char* host = "api.vesk.example";
constexpr const char* nonce = "bm9uY2Utb2YtdGhlLWNvbnRyb2wtcGxhbmU";
constexpr std::int64_t seconds = 1788220800;

// A device key in memory that only signs.
class MemoryDeviceKey final : public vesk::DeviceKey {
 public:
  Bytes publicKey() const override {
    const auto point = key_.publicKey().compressedRepresentation();
    return Bytes(point.begin(), point.end());
  }
  Bytes sign(vesk::platform::ByteView canonical) const override { return key_.signature(canonical); }
  bool exists() const override { return true; }

 private:
  vesk::platform::P256SigningKey key_ = vesk::platform::P256SigningKey::generate();
};

// Answers 204 to everything and drops the request.
class DiscardingTransport final : public vesk::platform::HTTPTransport {
 public:
  vesk::platform::HTTPResponse send(const vesk::platform::HTTPRequest&) override {
    vesk::platform::HTTPResponse response;
    response.statusCode = 204;
    return response;
  }
};

Bytes image() {
  Bytes bytes(vesk::SupportLimits::attachmentBytes);
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 31 + 7);
  return bytes;
}

vesk::ControlPlaneClient discardingClient() {
  return vesk::ControlPlaneClient(vesk::ControlPlaneOrigin::development("https", host),
                                  vesk::ControlPlanePins({"AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA="}),
                                  std::make_shared<DiscardingTransport>(), nullptr,
                                  vesk::ServerClock::shared());
}

bool upload(const vesk::ControlPlaneClient& client, const Bytes& data, const MemoryDeviceKey& key) {
  return static_cast<bool>(vesk::uploadSupportAttachment(client, "ticket-1", data, "screenshot.png", "image/png",
                                                         "access-token", key, nonce, seconds));
}

void BM_UploadSupportAttachment(benchmark::State& state) {
  const MemoryDeviceKey key;
  const vesk::ControlPlaneClient client = discardingClient();
  const Bytes data = image();
  const std::string boundary = vesk::supportMultipartBoundary();

  const std::size_t allocationsBefore = vesk::bench::heapAllocationCount();
  const std::size_t heldBefore = vesk::bench::heapBytesInUse();
  const Bytes body = vesk::supportMultipartBody(boundary, "screenshot.png", "image/png", data);
  const std::size_t allocations = vesk::bench::heapAllocationCount() - allocationsBefore;
  const std::size_t held = vesk::bench::heapBytesInUse() - heldBefore;
  const std::size_t builderPeak = vesk::bench::peakHeapBytesOf(
      [&] { benchmark::DoNotOptimize(vesk::supportMultipartBody(boundary, "screenshot.png", "image/png", data)); });
  bool sent = false;
  const std::size_t uploadPeak = vesk::bench::peakHeapBytesOf([&] { sent = upload(client, data, key); });
  if (!sent) {
    state.SkipWithError("the upload failed");
    return;
  }

  for (auto _ : state) benchmark::DoNotOptimize(upload(client, data, key));

  const double bodySize = static_cast<double>(body.size());
  state.counters["builder_allocations"] = static_cast<double>(allocations);
  state.counters["builder_bytes"] = static_cast<double>(held);
  state.counters["body_bytes"] = bodySize;
  state.counters["builder_peak_x"] = static_cast<double>(builderPeak) / bodySize;
  state.counters["upload_peak_x"] = static_cast<double>(uploadPeak) / bodySize;
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(body.size()));
}
BENCHMARK(BM_UploadSupportAttachment)->Unit(benchmark::kMicrosecond);

// The body builder alone: one allocation of the body's size, written once.
void BM_SupportMultipartBody(benchmark::State& state) {
  const Bytes data = image();
  const std::string boundary = vesk::supportMultipartBoundary();
  for (auto _ : state) {
    benchmark::DoNotOptimize(vesk::supportMultipartBody(boundary, "screenshot.png", "image/png", data));
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(data.size()));
}
BENCHMARK(BM_SupportMultipartBody)->Unit(benchmark::kMicrosecond);

// The floor: one copy of a body of the upload's size and the pipeline's
// signature over it.
void BM_BareCopyAndSign(benchmark::State& state) {
  const MemoryDeviceKey key;
  const Bytes data = image();
  const Bytes body = vesk::supportMultipartBody(vesk::supportMultipartBoundary(), "screenshot.png", "image/png", data);
  Bytes copy(body.size());
  for (auto _ : state) {
    std::memcpy(copy.data(), body.data(), body.size());
    benchmark::DoNotOptimize(copy.data());
    benchmark::DoNotOptimize(
        vesk::DPoP::sign(key, "POST", host, "/v1/me/support/tickets/ticket-1/attachment", nonce, seconds, copy));
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(body.size()));
}
BENCHMARK(BM_BareCopyAndSign)->Unit(benchmark::kMicrosecond);

}  // namespace
