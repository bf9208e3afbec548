#pragma once

// The protocol ladder (tunnel protocol names, best first) that the control
// plane last sent while the tunnel was down, kept in memory for 24 hours.
// The account call records it; the app says when the tunnel goes up or down
// and reads the ladder when it needs one. Nothing is persisted: a new process
// has no ladder and takes the tunnel to be down.
//
// Every operation holds the lock for its few reads and writes only and calls
// nothing outside; any thread may call any of them.

#include <chrono>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/Date.hpp"

namespace vesk {

class TunnelLadderHint final {
 public:
  // How long a recorded ladder is returned.
  static constexpr std::chrono::seconds timeToLive{86400};

  // The process's hint, made on first use from any thread.
  static TunnelLadderHint& shared();

  // A hint of its own, as a new process starts: no ladder, tunnel down.
  TunnelLadderHint() = default;
  TunnelLadderHint(const TunnelLadderHint&) = delete;
  TunnelLadderHint& operator=(const TunnelLadderHint&) = delete;

  // Keeps `names` with the time they arrived, only while the tunnel is down.
  // An absent or empty list changes nothing, so it never erases a ladder.
  void record(const std::optional<std::vector<std::string>>& names, Date now);

  // The kept ladder while it is younger than timeToLive at `now`; an empty
  // list when there is none, when it has aged out, or when it was recorded
  // after `now` (a clock set back). An aged ladder stays kept, unread.
  std::vector<std::string> current(Date now) const;

  void setTunnelDown(bool down);
  bool isTunnelDown() const;

  // Forgets the ladder and its time; the tunnel stays as it was marked.
  void clear();

 private:
  mutable std::mutex lock_;
  std::vector<std::string> names_;
  std::optional<Date> receivedAt_;
  bool tunnelDown_ = true;
};

}  // namespace vesk
