#pragma once

// An allocation that fails on purpose, for tests of what code does when
// memory runs out where it cannot be made to run out otherwise. While a
// FailingAllocation lives, the next operator new on the thread that made it,
// after `allowed` more, throws std::bad_alloc; later ones succeed again.
//
//   const testing::FailingAllocation failing;
//   EXPECT_THROW(store.write(), std::bad_alloc);
//
// The test binary that links it has its operator new and delete replaced
// (over malloc and free; the aligned forms excepted) for the whole run: the
// array and nothrow forms count as allocations too, and a nothrow one that
// fails gives null. ThreadSanitizer's runtime owns those functions, so in
// that build nothing is replaced and available() is false: tests skip there.

#include <cstddef>

namespace vesk::testing {

class FailingAllocation {
 public:
  static bool available();

  explicit FailingAllocation(std::size_t allowed = 0);
  ~FailingAllocation();
  FailingAllocation(const FailingAllocation&) = delete;
  FailingAllocation& operator=(const FailingAllocation&) = delete;

  // Whether the failure has happened.
  bool failed() const;
};

// Runs `prepare()` and then `run(failing)` again and again, the run's first
// allocation failing, then its second, and so on, until a run meets no
// failure; gives the number of runs that met one. `run` checks what it made
// of its failure. Only for code that may throw wherever it allocates: a
// failure where a function may not throw (nlohmann's value destructor,
// simdjson's first choice of implementation) ends the process.
template <class Prepare, class Run>
std::size_t eachAllocationFailing(Prepare prepare, Run run) {
  constexpr std::size_t mostRuns = 100000;
  for (std::size_t allowed = 0; allowed < mostRuns; ++allowed) {
    prepare();
    const FailingAllocation failing(allowed);
    run(failing);
    if (!failing.failed()) return allowed;
  }
  return mostRuns;
}

}  // namespace vesk::testing
