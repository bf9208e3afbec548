#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <vector>

#include "platform/core/Cancellation.hpp"

namespace {

using vesk::platform::CancellationToken;

std::vector<std::unique_ptr<CancellationToken>> childrenOf(const std::shared_ptr<CancellationToken>& parent,
                                                           std::size_t count) {
  const std::vector<std::shared_ptr<const CancellationToken>> parents{parent};
  std::vector<std::unique_ptr<CancellationToken>> children;
  children.reserve(count);
  for (std::size_t i = 0; i < count; ++i) children.push_back(std::make_unique<CancellationToken>(parents));
  return children;
}

// A long-lived parent (a call group's token) letting go of n live children,
// oldest first: each child takes its relay out of the parent as it goes.
void BM_ChildTokensLetGo(benchmark::State& state) {
  const auto count = static_cast<std::size_t>(state.range(0));
  const auto parent = std::make_shared<CancellationToken>();
  for (auto _ : state) {
    std::vector<std::unique_ptr<CancellationToken>> children = childrenOf(parent, count);
    const auto start = std::chrono::steady_clock::now();
    for (auto& child : children) child.reset();
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * count));
}
BENCHMARK(BM_ChildTokensLetGo)->Arg(1000)->Arg(25000)->Arg(100000)->UseManualTime()->Unit(benchmark::kMillisecond);

// The same parent cancelled while the children live: every relay runs once.
void BM_ParentCancelledWithChildren(benchmark::State& state) {
  const auto count = static_cast<std::size_t>(state.range(0));
  for (auto _ : state) {
    const auto parent = std::make_shared<CancellationToken>();
    std::vector<std::unique_ptr<CancellationToken>> children = childrenOf(parent, count);
    const auto start = std::chrono::steady_clock::now();
    parent->cancel();
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
}
BENCHMARK(BM_ParentCancelledWithChildren)->Arg(100000)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
