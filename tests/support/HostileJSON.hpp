#pragma once

// Large answers of the shape that once made reading JSON quadratic in its
// member count, and the processor time a read of one may take.
//
// A read of a few megabytes takes a fraction of a second here (a few seconds
// under the sanitizers); read quadratically, the same answer took minutes.
// The budget is a guard against that blow-up, with a wide margin, not a
// measure of speed: the benchmarks measure that.

#include <algorithm>
#include <ctime>
#include <functional>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

namespace vesk::testing {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define VESK_HOSTILE_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define VESK_HOSTILE_SANITIZED 1
#endif
#endif

// Sizes of answer the cases read; the larger is the most a transport takes.
// The sanitizers read JSON ten to fifty times slower (the AddressSanitizer
// build is not optimised at all): there the cases read a sixteenth of the
// sizes, enough to run every path under their checks, and the plain
// optimised build holds the budget at full size.
#ifdef VESK_HOSTILE_SANITIZED
inline constexpr std::size_t hostileSmall = 400 * 1024 / 16;
inline constexpr std::size_t hostileLarge = 4 * 1024 * 1024 / 16;
#else
inline constexpr std::size_t hostileSmall = 400 * 1024;
inline constexpr std::size_t hostileLarge = 4 * 1024 * 1024;
#endif

// Processor seconds a read of a hostile answer may take, the answer's
// transport included.
inline constexpr double hostileReadBudgetSeconds = 30;

// `object` (the text of a JSON object) with padding members
// ("pad0":0,"pad1":0,…) inserted after its opening brace, as many as keep the
// whole within `bytes` (none when it is not longer than the object), and
// `lastMember` (a member's text, such as "\"x\":1e400"), when given, added
// as its last member.
inline std::string paddedObject(std::string_view object, std::size_t bytes, std::string_view lastMember = "") {
  const std::size_t open = object.find('{');
  const std::size_t close = object.rfind('}');
  const std::string_view inside = object.substr(open + 1, close - open - 1);
  const bool empty = inside.find_first_not_of(" \t\r\n") == std::string_view::npos;
  std::string tail;
  if (!empty) tail += inside;
  if (!empty && !lastMember.empty()) tail += ',';
  tail += lastMember;
  tail += object.substr(close);
  std::string out(object.substr(0, open + 1));
  out.reserve(std::max(bytes, out.size() + tail.size()));
  const bool separated = tail.front() != '}';
  for (std::size_t i = 0;; ++i) {
    const std::string pad = "\"pad" + std::to_string(i) + "\":0";
    if (out.size() + (i > 0 ? 1 : 0) + pad.size() + 1 + tail.size() > bytes) break;
    if (i > 0) out += ',';
    out += pad;
  }
  if (out.back() != '{' && separated) out += ',';
  out += tail;
  return out;
}

// The processor time of the whole process, all its threads, while `run` runs.
inline double processorSecondsOf(const std::function<void()>& run) {
  const auto now = [] {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
  };
  const double start = now();
  run();
  return now() - start;
}

// Reads `object` padded with members to hostileSmall and to hostileLarge,
// ending in no extra member, in an integer past 64 bits and in a number past
// a double, through `read` (which says what the read ended in), and expects
// each to end as the unpadded object with the same last member does, within
// the budget.
inline void expectLargeFormsReadAsShortForms(std::string_view object,
                                             const std::function<std::string(const std::string&)>& read) {
  for (const char* last : {"", "\"x\":123456789012345678901234567890", "\"x\":1e400"}) {
    const std::string expected = read(paddedObject(object, 0, last));
    for (const std::size_t size : {hostileSmall, hostileLarge}) {
      const std::string text = paddedObject(object, size, last);
      std::string got;
      const double seconds = processorSecondsOf([&] { got = read(text); });
      EXPECT_EQ(got, expected) << last << " " << size;
      EXPECT_LT(seconds, hostileReadBudgetSeconds) << last << " " << size;
    }
  }
}

}  // namespace vesk::testing
