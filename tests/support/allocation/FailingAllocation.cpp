#include "tests/support/allocation/FailingAllocation.hpp"

#include <cstdlib>
#include <new>

#if defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define VESK_ALLOCATOR_OWNED_BY_SANITIZER 1
#endif
#endif

namespace vesk::testing {

namespace {

// Allocations to let through before the one that fails; negative: none fails.
thread_local long allocationsBeforeFailure = -1;
thread_local bool allocationFailed = false;

}  // namespace

bool FailingAllocation::available() {
#ifdef VESK_ALLOCATOR_OWNED_BY_SANITIZER
  return false;
#else
  return true;
#endif
}

FailingAllocation::FailingAllocation(std::size_t allowed) {
  allocationFailed = false;
  allocationsBeforeFailure = static_cast<long>(allowed);
}

FailingAllocation::~FailingAllocation() { allocationsBeforeFailure = -1; }

bool FailingAllocation::failed() const { return allocationFailed; }

}  // namespace vesk::testing

#ifndef VESK_ALLOCATOR_OWNED_BY_SANITIZER

// Every plain form, arrays and nothrow included, comes here and pairs with
// the deletions below, so none is freed by a runtime that did not allocate
// it (the AddressSanitizer runtime would report the mismatch). The aligned
// forms stay the runtime's, allocation and deletion alike.
void* operator new(std::size_t size) {
  using vesk::testing::allocationsBeforeFailure;
  if (allocationsBeforeFailure >= 0 && allocationsBeforeFailure-- == 0) {
    vesk::testing::allocationFailed = true;
    throw std::bad_alloc();
  }
  if (void* memory = std::malloc(size == 0 ? 1 : size)) return memory;
  throw std::bad_alloc();
}

void* operator new[](std::size_t size) { return ::operator new(size); }

void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return ::operator new(size);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  return ::operator new(size, std::nothrow);
}

void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete(void* memory, const std::nothrow_t&) noexcept { std::free(memory); }
void operator delete[](void* memory) noexcept { std::free(memory); }
void operator delete[](void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete[](void* memory, const std::nothrow_t&) noexcept { std::free(memory); }

#endif
