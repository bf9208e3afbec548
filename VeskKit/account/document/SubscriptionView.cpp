#include "VeskKit/account/document/SubscriptionView.hpp"

#include <utility>

#include "VeskKit/account/document/ViewEquality.hpp"
#include "VeskKit/foundations/VeskJSON.hpp"
#include "platform/core/Text.hpp"

namespace vesk {

SubscriptionView::SubscriptionView(std::string id, std::string status, std::string plan,
                                   std::optional<std::string> period, std::optional<std::string> provider,
                                   std::int64_t maxDevices, Date startedAt, std::optional<Date> expiresAt,
                                   std::optional<Date> currentPeriodEnd, bool active, bool autoRenew,
                                   bool cancelAtPeriodEnd, std::optional<std::int64_t> nextChargeMinor,
                                   std::optional<std::string> nextChargeCurrency)
    : id_(std::move(id)),
      status_(std::move(status)),
      plan_(std::move(plan)),
      period_(std::move(period)),
      provider_(std::move(provider)),
      maxDevices_(maxDevices),
      startedAt_(startedAt),
      expiresAt_(expiresAt),
      currentPeriodEnd_(currentPeriodEnd),
      active_(active),
      autoRenew_(autoRenew),
      cancelAtPeriodEnd_(cancelAtPeriodEnd),
      nextChargeMinor_(nextChargeMinor),
      nextChargeCurrency_(std::move(nextChargeCurrency)) {}

bool operator==(const SubscriptionView& a, const SubscriptionView& b) {
  using views::sameText;
  return sameText(a.id_, b.id_) && sameText(a.status_, b.status_) && sameText(a.plan_, b.plan_) &&
         sameText(a.period_, b.period_) && sameText(a.provider_, b.provider_) && a.maxDevices_ == b.maxDevices_ &&
         a.startedAt_ == b.startedAt_ && a.expiresAt_ == b.expiresAt_ &&
         a.currentPeriodEnd_ == b.currentPeriodEnd_ && a.active_ == b.active_ && a.autoRenew_ == b.autoRenew_ &&
         a.cancelAtPeriodEnd_ == b.cancelAtPeriodEnd_ && a.nextChargeMinor_ == b.nextChargeMinor_ &&
         sameText(a.nextChargeCurrency_, b.nextChargeCurrency_);
}

}  // namespace vesk

namespace vesk::platform::json {

namespace {

// The two subscription dates the control plane may send as empty text for
// "no date"; every other date of the document refuses empty text.
std::optional<Date> decodeTextDate(const KeyedDecoder& k, std::string_view key) {
  const std::optional<std::string> text = k.decodeIfPresent<std::string>(key);
  if (!text || text->empty()) return std::nullopt;
  if (const std::optional<Date> date = VeskJSON::rfc3339(*text)) return date;
  throw k.nested(key).dataCorrupted("expected RFC 3339 date, got " + text::quotedDebug(*text));
}

}  // namespace

SubscriptionView Coding<SubscriptionView>::decode(const Decoder& d) {
  const KeyedDecoder k = d.keyed();
  auto id = k.decode<std::string>("id");
  auto status = k.decode<std::string>("status");
  auto plan = k.decode<std::string>("plan");
  auto period = k.decodeIfPresent<std::string>("period");
  auto provider = k.decodeIfPresent<std::string>("provider");
  const auto maxDevices = k.decode<std::int64_t>("max_devices");
  const auto startedAt = k.decode<Date>("started_at");
  const auto expiresAt = decodeTextDate(k, "expires_at");
  const auto currentPeriodEnd = decodeTextDate(k, "current_period_end");
  const auto active = k.decode<bool>("active");
  const auto autoRenew = k.decode<bool>("auto_renew");
  const auto cancelAtPeriodEnd = k.decode<bool>("cancel_at_period_end");
  const auto nextChargeMinor = k.decodeIfPresent<std::int64_t>("next_charge_minor");
  auto nextChargeCurrency = k.decodeIfPresent<std::string>("next_charge_currency");
  return SubscriptionView(std::move(id), std::move(status), std::move(plan), std::move(period), std::move(provider),
                          maxDevices, startedAt, expiresAt, currentPeriodEnd, active, autoRenew, cancelAtPeriodEnd,
                          nextChargeMinor, std::move(nextChargeCurrency));
}

Value Coding<SubscriptionView>::encode(const SubscriptionView& s, const Encoder& e) {
  KeyedEncoder k(e);
  k.encode("id", s.id());
  k.encode("status", s.status());
  k.encode("plan", s.plan());
  k.encodeIfPresent("period", s.period());
  k.encodeIfPresent("provider", s.provider());
  k.encode("max_devices", s.maxDevices());
  k.encode("started_at", s.startedAt());
  k.encodeIfPresent("expires_at", s.expiresAt());
  k.encodeIfPresent("current_period_end", s.currentPeriodEnd());
  k.encode("active", s.active());
  k.encode("auto_renew", s.autoRenew());
  k.encode("cancel_at_period_end", s.cancelAtPeriodEnd());
  k.encodeIfPresent("next_charge_minor", s.nextChargeMinor());
  k.encodeIfPresent("next_charge_currency", s.nextChargeCurrency());
  return k.take();
}

}  // namespace vesk::platform::json
