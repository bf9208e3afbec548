#pragma once

// Runs `end` when the scope it guards is left, however it is left: a
// return, an exception, or a coroutine frame destroyed at one of its awaits.
//
//   const platform::ScopeEnd clear([this] { busy_ = false; });

#include <utility>

namespace vesk::platform {

template <class End>
class ScopeEnd {
 public:
  explicit ScopeEnd(End end) : end_(std::move(end)) {}
  ScopeEnd(const ScopeEnd&) = delete;
  ScopeEnd& operator=(const ScopeEnd&) = delete;
  ~ScopeEnd() { end_(); }

 private:
  End end_;
};

}  // namespace vesk::platform
