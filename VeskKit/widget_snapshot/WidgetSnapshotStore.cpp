#include "VeskKit/widget_snapshot/WidgetSnapshotStore.hpp"

#include <string>

#include "platform/core/Text.hpp"

namespace vesk::WidgetSnapshotStore {

std::shared_ptr<platform::UserDefaults> shared() {
  if (!platform::FileUserDefaults::isUsableSuiteName(appGroup)) return nullptr;
  return std::make_shared<platform::FileUserDefaults>(std::string(appGroup));
}

void write(const WidgetSnapshot& snapshot, platform::UserDefaults& defaults) {
  WidgetSnapshot stored = snapshot;
  for (std::optional<std::string>* text : {&stored.city, &stored.country, &stored.countryCode}) {
    if (*text) **text = platform::text::repairedUTF8(**text);
  }
  std::string text;
  try {
    text = platform::json::encode(stored);
  } catch (const platform::json::EncodingError&) {
    defaults.remove(key);
    return;
  }
  defaults.set(key, platform::PropertyListValue::Data(text.begin(), text.end()));
}

std::optional<WidgetSnapshot> read(const platform::UserDefaults& defaults) {
  const auto value = defaults.object(key);
  if (!value) return std::nullopt;
  const auto* data = value->asData();
  if (!data) return std::nullopt;
  // A snapshot is a few hundred bytes: parse() reads it, not the fast reader
  // kept for the large answers, so nothing the widget host runs needs simdjson.
  try {
    return platform::json::decodeValue<WidgetSnapshot>(
        platform::json::parse(std::string_view(reinterpret_cast<const char*>(data->data()), data->size())));
  } catch (const platform::json::DecodingError&) {
    return std::nullopt;
  }
}

}  // namespace vesk::WidgetSnapshotStore
