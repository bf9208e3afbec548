#pragma once

// The account's credits.
//
// JSON form, read strictly: "pending_days" (64-bit integer) required.

#include <cstdint>

#include "platform/core/JSON.hpp"

namespace vesk {

class CreditsView {
 public:
  // Pending credit, in days.
  std::int64_t pendingDays() const { return pendingDays_; }

  friend bool operator==(const CreditsView&, const CreditsView&) = default;

 private:
  friend struct platform::json::Coding<CreditsView>;
  explicit CreditsView(std::int64_t pendingDays) : pendingDays_(pendingDays) {}

  std::int64_t pendingDays_;
};

}  // namespace vesk

namespace vesk::platform::json {

template <>
struct Coding<CreditsView> {
  static CreditsView decode(const Decoder& d);
  static Value encode(const CreditsView& credits, const Encoder& e);
};

}  // namespace vesk::platform::json
