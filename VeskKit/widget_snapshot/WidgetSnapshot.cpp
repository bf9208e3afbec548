#include "VeskKit/widget_snapshot/WidgetSnapshot.hpp"

namespace vesk {

std::string_view WidgetSnapshot::rawValue(Plan plan) {
  switch (plan) {
    case Plan::unknown: return "unknown";
    case Plan::none: return "none";
    case Plan::subscribed: return "subscribed";
  }
  return "unknown";
}

WidgetSnapshot::Plan WidgetSnapshot::planFor(PaywallEntitlement entitlement) {
  switch (entitlement) {
    case PaywallEntitlement::unknown: return Plan::unknown;
    case PaywallEntitlement::none: return Plan::none;
    case PaywallEntitlement::subscribed: return Plan::subscribed;
  }
  return Plan::unknown;
}

WidgetSnapshot WidgetSnapshot::signedOut(Date at, std::optional<VeskAccent> accent) {
  WidgetSnapshot snapshot;
  snapshot.status = TunnelStateKind::disconnected;
  snapshot.plan = Plan::unknown;
  snapshot.signedIn = false;
  snapshot.updatedAt = at;
  snapshot.accent = accent;
  return snapshot;
}

bool WidgetSnapshot::sameContent(const WidgetSnapshot& other) const {
  WidgetSnapshot sameTime = other;
  sameTime.updatedAt = updatedAt;
  return *this == sameTime;
}

}  // namespace vesk

namespace vesk::platform::json {

WidgetSnapshot::Plan Coding<WidgetSnapshot::Plan>::decode(const Decoder& d) {
  const std::string word = d.decodeString();
  for (const WidgetSnapshot::Plan plan : WidgetSnapshot::allPlans) {
    if (WidgetSnapshot::rawValue(plan) == word) return plan;
  }
  return WidgetSnapshot::Plan::unknown;
}

Value Coding<WidgetSnapshot::Plan>::encode(WidgetSnapshot::Plan plan, const Encoder&) {
  return std::string(WidgetSnapshot::rawValue(plan));
}

WidgetSnapshot Coding<WidgetSnapshot>::decode(const Decoder& d) {
  const KeyedDecoder c = d.keyed();
  WidgetSnapshot s;
  s.status = c.decode<TunnelStateKind>("status");
  s.city = c.decodeIfPresent<std::string>("city");
  s.country = c.decodeIfPresent<std::string>("country");
  s.countryCode = c.decodeIfPresent<std::string>("countryCode");
  s.plan = c.decode<WidgetSnapshot::Plan>("plan");
  s.signedIn = c.decode<bool>("signedIn");
  s.updatedAt = c.decode<Date>("updatedAt");
  s.accent = c.decodeIfPresent<VeskAccent>("accent");
  return s;
}

Value Coding<WidgetSnapshot>::encode(const WidgetSnapshot& s, const Encoder& e) {
  KeyedEncoder c(e);
  c.encode("status", s.status);
  c.encodeIfPresent("city", s.city);
  c.encodeIfPresent("country", s.country);
  c.encodeIfPresent("countryCode", s.countryCode);
  c.encode("plan", s.plan);
  c.encode("signedIn", s.signedIn);
  c.encode("updatedAt", s.updatedAt);
  c.encodeIfPresent("accent", s.accent);
  return c.take();
}

}  // namespace vesk::platform::json
