#pragma once

// Named, payload-free signals between the user's own processes: a process
// posts a name, and every process of the same user that observes the name at
// that moment hears it once. A signal is not kept: a post made before an
// observer was added is never delivered to it.
//
// The processes meet in a folder only the user may enter ("notify" in
// userRuntimeDirectory() for the shared centre). Each observing process binds
// one Unix datagram socket there; a post sends the name to every socket in
// the folder. A post never blocks and never fails: an observer whose queue is
// full misses that signal, entries that are not the user's sockets are passed
// over, and a socket whose process has gone is removed on the way.
//
// Safe for concurrent use from several threads without outside locking.

#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/core/Observation.hpp"

namespace vesk::platform {

class NotifyCenter {
 public:
  // Longer names are neither sent nor heard.
  static constexpr std::size_t maxNameBytes = 1024;

  // The user's centre, made on first use from any thread and never
  // destroyed. Inert when userRuntimeDirectory() has no folder.
  static NotifyCenter& shared();

  // A centre whose processes meet in `folder`; the folder is made as
  // makePrivateDirectory() does. A folder that cannot be had as one only this
  // user may enter leaves the centre inert: posts reach no one and observers
  // hear nothing.
  explicit NotifyCenter(const std::filesystem::path& folder);
  // Stops listening, waiting for a callback that is running, and removes
  // this centre's socket. Never called from one of its own callbacks.
  ~NotifyCenter();
  NotifyCenter(const NotifyCenter&) = delete;
  NotifyCenter& operator=(const NotifyCenter&) = delete;

  // Tells every observing process of the user, this one included, that
  // `name` happened. An empty or over-long name is ignored.
  void post(std::string_view name) const;

  // Calls `callback` for every post of `name` made after this call returns,
  // until the handle goes. Callbacks run one at a time on the centre's own
  // listening thread, which the first observer starts; they must not throw.
  // Once the handle's reset returns, the callback is not running and is
  // never called again: a reset on another thread waits for a call under
  // way (see ObserverRegistry), one from inside the callback returns at once.
  [[nodiscard]] Observation addObserver(std::string name, std::function<void()> callback);

 private:
  struct State;
  std::shared_ptr<State> state_;
};

}  // namespace vesk::platform
