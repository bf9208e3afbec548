#pragma once

// Whether a thread of this process sleeps in the kernel (waiting on a lock
// or a condition), read from /proc: how a test tells that a call is held
// waiting for another, without a sleep or a timeout.

#include <sys/types.h>

#include <fstream>
#include <string>

namespace vesk::testing {

inline bool isBlocked(pid_t thread) {
  std::ifstream stat("/proc/self/task/" + std::to_string(thread) + "/stat");
  std::string line;
  if (!std::getline(stat, line)) return false;
  const auto close = line.rfind(')');
  return close != std::string::npos && close + 2 < line.size() && (line[close + 2] == 'S' || line[close + 2] == 'D');
}

}  // namespace vesk::testing
