#pragma once

// Heap use of the benchmark process, counted by the bench binary's own
// malloc, free, calloc, realloc and aligned allocations (operator new and
// every library that allocates through the C heap land there), so parsers
// with their own allocators are measured alike. Every thread's heap is
// counted: a peak taken while other threads run (a loopback server) holds
// what they allocate meanwhile. Read and reset from one thread.

#include <cstddef>
#include <utility>

namespace vesk::bench {

// Allocations made since the program began (malloc, calloc, realloc and
// the aligned ones alike).
std::size_t heapAllocationCount();
// Bytes held now, by malloc_usable_size.
std::size_t heapBytesInUse();
// The highest heapBytesInUse() since the last resetHeapPeak().
std::size_t heapPeakBytes();
void resetHeapPeak();

// The peak heap `work` takes above what was held when it began.
template <class Work>
std::size_t peakHeapBytesOf(Work&& work) {
  const std::size_t before = heapBytesInUse();
  resetHeapPeak();
  std::forward<Work>(work)();
  return heapPeakBytes() - before;
}

}  // namespace vesk::bench
