#include "VeskKit/support/wire/DeflectionContent.hpp"

#include <algorithm>
#include <utility>

#include "platform/core/Text.hpp"

namespace vesk {

namespace {

// The categories keyed by the normalized form of their names, so that two
// documents naming a topic in different compositions compare alike.
std::vector<std::pair<std::string, const DeflectionCategory*>> normalized(
    const std::map<std::string, DeflectionCategory>& categories) {
  std::vector<std::pair<std::string, const DeflectionCategory*>> out;
  out.reserve(categories.size());
  for (const auto& [name, category] : categories) out.emplace_back(platform::text::nfc(name), &category);
  std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  return out;
}

}  // namespace

DeflectionSuggestion::DeflectionSuggestion(std::string titleKey, std::string bodyKey, std::string icon)
    : titleKey(std::move(titleKey)), bodyKey(std::move(bodyKey)), icon(std::move(icon)) {}

bool operator==(const DeflectionSuggestion& a, const DeflectionSuggestion& b) {
  using platform::text::sameText;
  return sameText(a.titleKey, b.titleKey) && sameText(a.bodyKey, b.bodyKey) && sameText(a.icon, b.icon);
}

DeflectionContent::DeflectionContent(std::int64_t version, std::map<std::string, DeflectionCategory> categories)
    : version(version), categories(std::move(categories)) {}

const DeflectionCategory* DeflectionContent::category(SupportDeflectionCategory topic) const {
  const auto it = categories.find(std::string(rawValue(topic)));
  return it == categories.end() ? nullptr : &it->second;
}

bool operator==(const DeflectionContent& a, const DeflectionContent& b) {
  if (a.version != b.version || a.categories.size() != b.categories.size()) return false;
  const auto left = normalized(a.categories);
  const auto right = normalized(b.categories);
  for (std::size_t i = 0; i < left.size(); ++i) {
    if (left[i].first != right[i].first || !(*left[i].second == *right[i].second)) return false;
  }
  return true;
}

}  // namespace vesk

namespace vesk::platform::json {

DeflectionSuggestion Coding<DeflectionSuggestion>::decode(const Decoder& d) {
  const KeyedDecoder c = d.keyed();
  return DeflectionSuggestion(c.decode<std::string>("title_key"), c.decode<std::string>("body_key"),
                              c.decode<std::string>("icon"));
}

Value Coding<DeflectionSuggestion>::encode(const DeflectionSuggestion& suggestion, const Encoder& e) {
  KeyedEncoder c(e);
  c.encode("title_key", suggestion.titleKey);
  c.encode("body_key", suggestion.bodyKey);
  c.encode("icon", suggestion.icon);
  return c.take();
}

DeflectionCategory Coding<DeflectionCategory>::decode(const Decoder& d) {
  return DeflectionCategory(d.keyed().decode<std::vector<DeflectionSuggestion>>("suggestions"));
}

Value Coding<DeflectionCategory>::encode(const DeflectionCategory& category, const Encoder& e) {
  KeyedEncoder c(e);
  c.encode("suggestions", category.suggestions);
  return c.take();
}

DeflectionContent Coding<DeflectionContent>::decode(const Decoder& d) {
  const KeyedDecoder c = d.keyed();
  return DeflectionContent(c.decode<std::int64_t>("version"),
                           c.decode<std::map<std::string, DeflectionCategory>>("categories"));
}

Value Coding<DeflectionContent>::encode(const DeflectionContent& content, const Encoder& e) {
  KeyedEncoder c(e);
  c.encode("version", content.version);
  c.encode("categories", content.categories);
  return c.take();
}

}  // namespace vesk::platform::json
