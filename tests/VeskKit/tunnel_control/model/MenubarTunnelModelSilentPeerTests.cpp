// A switch-on whose configuration provider fetches over the real transport
// from a server that never answers: cancelling its task ends it as
// cancelled, with no failure mark, as soon as the transport sees the
// cancellation, never as a failed attempt.

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <thread>

#include <gtest/gtest.h>

#include "VeskKit/tunnel_control/model/MenubarTunnelModel.hpp"
#include "platform/core/Background.hpp"
#include "platform/core/Clock.hpp"
#include "platform/core/MainQueue.hpp"
#include "platform/net/CurlHTTPTransport.hpp"
#include "tests/support/ScriptedConfigProvider.hpp"
#include "tests/support/ScriptedConfigWriter.hpp"
#include "tests/support/ScriptedTunnelManager.hpp"
#include "tests/support/SilentPeer.hpp"

namespace vesk {
namespace {

using namespace std::chrono_literals;

constexpr const char* configHost = "config.vesk.test";

// The app's provider as it fetches the configuration: one request over the
// transport, on the network pool, then the blob.
class FetchingConfigProvider final : public TunnelConfigProviding {
 public:
  explicit FetchingConfigProvider(std::shared_ptr<platform::HTTPTransport> transport)
      : transport_(std::move(transport)) {}

  platform::Task<std::optional<TunnelConfigBlob>> currentBlob() override { return fetch(transport_); }

 private:
  static platform::Task<std::optional<TunnelConfigBlob>> fetch(std::shared_ptr<platform::HTTPTransport> transport) {
    auto send = [&transport] {
      platform::HTTPRequest request(*platform::URL::parse(std::string("https://") + configHost + "/v1/config"));
      request.timeout = 60s;
      return transport->send(request);
    };
    (void)co_await platform::onNetwork(send);
    co_return testing::tunnelConfigBlob("Oslo");
  }

  std::shared_ptr<platform::HTTPTransport> transport_;
};

platform::Task<void> noteCancellation(platform::Task<void> operation, bool* cancelled) {
  try {
    co_await std::move(operation);
  } catch (const platform::CancellationError&) {
    *cancelled = true;
  }
}

// True once `done` holds, checked for at most twenty seconds.
bool eventually(const std::function<bool()>& done) {
  const auto deadline = std::chrono::steady_clock::now() + 20s;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(5ms);
  }
  return true;
}

TEST(MenubarTunnelModelSilentPeer, ACancelledFetchEndsTheSwitchOnAsCancelledWithoutAFailureMark) {
  testing::SilentPeer peer;
  platform::CurlHTTPTransport::Options options;
  options.testSeam = peer.seamFor(configHost);
  const auto transport = std::make_shared<platform::CurlHTTPTransport>(options);

  platform::MainQueue queue;
  platform::ManualClock clock{&queue};
  const auto journal = std::make_shared<testing::CallJournal>();
  const auto manager = std::make_shared<testing::ScriptedTunnelManager>(journal);
  const std::shared_ptr<MenubarTunnelModel> model = MenubarTunnelModel::make(
      manager, std::make_shared<FetchingConfigProvider>(transport),
      std::make_shared<testing::ScriptedConfigWriter>(journal), [] { return std::nullopt; },
      [] { return TunnelProfileOptions::standard(std::nullopt, false, false); },
      MenubarTunnelModel::Environment{queue, clock, [] { return Date(10000); }});

  bool cancelled = false;
  const platform::TaskHandle<> task = platform::spawn(queue, noteCancellation(model->setOn(true), &cancelled));
  // The queue runs here until the switch-on ends: it waits for the fetch to
  // post back, so the cancel comes from another thread once the fetch has
  // reached the peer.
  bool reached = false;
  std::chrono::steady_clock::time_point cancelledAt;
  std::thread canceller([&] {
    reached = eventually([&] { return peer.accepted() > 0; });
    cancelledAt = std::chrono::steady_clock::now();
    task.cancel();
  });
  queue.runUntilIdle();
  const auto endedAt = std::chrono::steady_clock::now();
  canceller.join();
  ASSERT_TRUE(reached) << "the fetch never reached the peer";
  ASSERT_TRUE(task.isDone());
  // At once, with room for a loaded machine.
  EXPECT_LT(endedAt - cancelledAt, 400ms) << "the switch-on did not end at once after its cancel";

  EXPECT_TRUE(cancelled) << "the switch-on ended as cancelled";
  EXPECT_FALSE(model->failed());
  EXPECT_FALSE(model->hold());
  EXPECT_FALSE(model->isBusy());
  EXPECT_EQ(journal->calls(), std::vector<std::string>{}) << "nothing was written or started";

  manager->finishUpdates();
  queue.runUntilIdle();
}

}  // namespace
}  // namespace vesk
