#pragma once

// The one record through which the app tells the widget what to show. The app
// writes it as JSON into the app group's defaults; the widget only reads it.
// It is coded with the platform's default coders: "updatedAt" is a number of
// seconds since 2001-01-01, absent optionals are left out.

#include <array>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "VeskKit/foundations/PaywallEntitlement.hpp"
#include "VeskKit/foundations/TunnelStateKind.hpp"
#include "VeskKit/foundations/VeskAccent.hpp"
#include "platform/core/Date.hpp"
#include "platform/core/JSON.hpp"

namespace vesk {

struct WidgetSnapshot {
  enum class Plan { unknown, none, subscribed };
  static constexpr std::array<Plan, 3> allPlans = {Plan::unknown, Plan::none, Plan::subscribed};
  static std::string_view rawValue(Plan plan);
  static Plan planFor(PaywallEntitlement entitlement);

  TunnelStateKind status = TunnelStateKind::disconnected;
  std::optional<std::string> city;
  std::optional<std::string> country;
  std::optional<std::string> countryCode;
  Plan plan = Plan::unknown;
  bool signedIn = false;
  Date updatedAt;
  std::optional<VeskAccent> accent;

  // A signed-out app: disconnected, no place, plan unknown.
  static WidgetSnapshot signedOut(Date at, std::optional<VeskAccent> accent);

  // Equal in everything but the time.
  bool sameContent(const WidgetSnapshot& other) const;

  friend bool operator==(const WidgetSnapshot&, const WidgetSnapshot&) = default;
};

}  // namespace vesk

// A plan hashes as its word does.
template <>
struct std::hash<vesk::WidgetSnapshot::Plan> {
  std::size_t operator()(vesk::WidgetSnapshot::Plan plan) const noexcept {
    return std::hash<std::string_view>{}(vesk::WidgetSnapshot::rawValue(plan));
  }
};

namespace vesk::platform::json {

template <>
struct Coding<WidgetSnapshot::Plan> {
  // A word outside the three reads as unknown.
  static WidgetSnapshot::Plan decode(const Decoder& d);
  static Value encode(WidgetSnapshot::Plan plan, const Encoder& e);
};

template <>
struct Coding<WidgetSnapshot> {
  static WidgetSnapshot decode(const Decoder& d);
  static Value encode(const WidgetSnapshot& snapshot, const Encoder& e);
};

}  // namespace vesk::platform::json
