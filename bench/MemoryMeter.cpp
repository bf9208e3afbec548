#include "bench/MemoryMeter.hpp"

#include <malloc.h>

#include <atomic>
#include <cerrno>
#include <cstdint>

extern "C" {
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* pointer, std::size_t size);
void* __libc_memalign(std::size_t alignment, std::size_t size);
void __libc_free(void* pointer);
}

namespace {

std::atomic<std::size_t> inUse{0};
std::atomic<std::size_t> peak{0};
std::atomic<std::size_t> allocations{0};

void held(void* pointer) {
  if (pointer == nullptr) return;
  allocations.fetch_add(1, std::memory_order_relaxed);
  const std::size_t now = inUse.fetch_add(malloc_usable_size(pointer), std::memory_order_relaxed) +
                          malloc_usable_size(pointer);
  std::size_t high = peak.load(std::memory_order_relaxed);
  while (now > high && !peak.compare_exchange_weak(high, now, std::memory_order_relaxed)) {
  }
}

void released(void* pointer) {
  if (pointer != nullptr) inUse.fetch_sub(malloc_usable_size(pointer), std::memory_order_relaxed);
}

}  // namespace

extern "C" {

void* malloc(std::size_t size) {
  void* pointer = __libc_malloc(size);
  held(pointer);
  return pointer;
}

void* calloc(std::size_t count, std::size_t size) {
  void* pointer = __libc_calloc(count, size);
  held(pointer);
  return pointer;
}

void* realloc(void* pointer, std::size_t size) {
  const std::size_t before = pointer == nullptr ? 0 : malloc_usable_size(pointer);
  void* moved = __libc_realloc(pointer, size);
  if (moved != nullptr || size == 0) {
    inUse.fetch_sub(before, std::memory_order_relaxed);
    held(moved);
  }
  return moved;
}

void free(void* pointer) {
  released(pointer);
  __libc_free(pointer);
}

void* memalign(std::size_t alignment, std::size_t size) {
  void* pointer = __libc_memalign(alignment, size);
  held(pointer);
  return pointer;
}

void* aligned_alloc(std::size_t alignment, std::size_t size) { return memalign(alignment, size); }

int posix_memalign(void** out, std::size_t alignment, std::size_t size) {
  void* pointer = memalign(alignment, size);
  if (pointer == nullptr) return ENOMEM;
  *out = pointer;
  return 0;
}

}  // extern "C"

namespace vesk::bench {

std::size_t heapAllocationCount() { return allocations.load(std::memory_order_relaxed); }
std::size_t heapBytesInUse() { return inUse.load(std::memory_order_relaxed); }
std::size_t heapPeakBytes() { return peak.load(std::memory_order_relaxed); }
void resetHeapPeak() { peak.store(inUse.load(std::memory_order_relaxed), std::memory_order_relaxed); }

}  // namespace vesk::bench
