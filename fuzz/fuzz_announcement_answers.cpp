// Reads arbitrary bytes as the announcement feed and as one announcement's
// detail. The decoder's error is the only refusal; whatever reads writes,
// reads back equal (dates to the millisecond) and writes again to the same
// text; the text choice and the primary button follow their rules.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "VeskKit/support/announcements/AnnouncementDetail.hpp"
#include "VeskKit/support/announcements/AnnouncementsResponse.hpp"
#include "fuzz/WireRoundTrip.hpp"

namespace {

using vesk::Date;
using vesk::fuzzing::readWire;
using vesk::fuzzing::roundTrips;

void check(bool holds) {
  if (!holds) std::abort();
}


template <class T>
void choosesTexts(const T& value) {
  check(value.localizedTitle(false) == value.title);
  check(value.localizedBody(false) == value.body);
  check(value.localizedTitle(true) == value.titleEN.value_or(value.title));
  check(value.localizedBody(true) == value.bodyEN.value_or(value.body));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  if (const auto feed = readWire<vesk::AnnouncementsResponse>(text)) {
    for (const auto& item : feed->items) choosesTexts(item);
    roundTrips(*feed, [](vesk::AnnouncementsResponse& r) {
      std::vector<Date*> out;
      for (auto& item : r.items) out.push_back(&item.createdAt);
      return out;
    });
  }
  if (const auto detail = readWire<vesk::AnnouncementDetail>(text)) {
    choosesTexts(*detail);
    const std::optional<vesk::AnnouncementButton> primary = detail->primaryButton();
    bool seen = false;
    for (const auto& button : detail->buttons) {
      if (button.style != vesk::AnnouncementButton::Style::primary) continue;
      check(primary && *primary == button);
      seen = true;
      break;
    }
    check(seen == primary.has_value());
    roundTrips(*detail, [](vesk::AnnouncementDetail& d) { return std::vector<Date*>{&d.createdAt}; });
  }
  return 0;
}
