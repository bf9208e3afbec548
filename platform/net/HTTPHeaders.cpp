/*
 * Keeps header fields in insertion order and looks names up without regard to ASCII case. Lookups
 * go through find, which returns the number of fields when the name is absent. Few fields are
 * scanned in place; past searchedInPlace an ordered map from name to position takes over, and
 * append and remove keep it in step.
 */
#include "platform/net/HTTPHeaders.hpp"

#include <algorithm>

namespace vesk::platform {

namespace {

char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Up to this many fields a name is found by comparing it with each.
constexpr std::size_t searchedInPlace = 8;

}  // namespace

bool headerNamesEqual(std::string_view a, std::string_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return lower(x) == lower(y); });
}

bool HTTPHeaders::NameLess::operator()(std::string_view a, std::string_view b) const noexcept {
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return static_cast<unsigned char>(lower(x)) < static_cast<unsigned char>(lower(y));
  });
}

HTTPHeaders::HTTPHeaders(std::initializer_list<Field> fields) {
  for (const Field& f : fields) add(f.first, f.second);
}

std::size_t HTTPHeaders::find(std::string_view name) const {
  if (index_.empty()) {
    const auto it =
        std::find_if(fields_.begin(), fields_.end(), [&](const Field& f) { return headerNamesEqual(f.first, name); });
    return static_cast<std::size_t>(it - fields_.begin());
  }
  const auto it = index_.find(name);
  return it == index_.end() ? fields_.size() : it->second;
}

// The name must be absent, as set and add check first: emplace would keep an existing entry's old
// position. The ninth field builds the index over all nine; the tenth only adds its own entry.
void HTTPHeaders::append(std::string_view name, std::string value) {
  fields_.emplace_back(std::string(name), std::move(value));
  try {
    if (!index_.empty()) {
      index_.emplace(fields_.back().first, fields_.size() - 1);
    } else if (fields_.size() > searchedInPlace) {
      reindex();
    }
  } catch (...) {
    // Left in place, a field missing from a live index would be stored but never found.
    fields_.pop_back();
    throw;
  }
}

// The map is built aside and swapped in last, so running out of memory leaves index_ as it was.
void HTTPHeaders::reindex() {
  std::map<std::string, std::size_t, NameLess> made;
  if (fields_.size() > searchedInPlace) {
    for (std::size_t i = 0; i < fields_.size(); ++i) made.emplace(fields_[i].first, i);
  }
  index_.swap(made);
}

std::optional<std::string> HTTPHeaders::value(std::string_view name) const {
  const std::size_t at = find(name);
  if (at == fields_.size()) return std::nullopt;
  return fields_[at].second;
}

void HTTPHeaders::set(std::string_view name, std::string value) {
  const std::size_t at = find(name);
  if (at == fields_.size()) {
    append(name, std::move(value));
  } else {
    fields_[at].second = std::move(value);
  }
}

void HTTPHeaders::add(std::string_view name, std::string_view value) {
  const std::size_t at = find(name);
  if (at == fields_.size()) {
    append(name, std::string(value));
  } else {
    // Adding "b" to a field that holds "a" gives "a, b", under the name as first spelled.
    std::string& folded = fields_[at].second;
    folded += ", ";
    folded += value;
  }
}

void HTTPHeaders::remove(std::string_view name) {
  const std::size_t at = find(name);
  if (at == fields_.size()) return;
  // Later fields move down one place: removing position 2 turns position 5 into 4, so the index is
  // stale from here.
  fields_.erase(fields_.begin() + static_cast<std::ptrdiff_t>(at));
  if (!index_.empty()) {
    // Without the index, names are searched in place: a failed rebuild
    // leaves every field findable.
    index_.clear();
    reindex();
  }
}

// Field order doesn't matter. As names don't repeat, equal sizes and a match for each field of one
// side are enough.
bool operator==(const HTTPHeaders& a, const HTTPHeaders& b) {
  if (a.fields_.size() != b.fields_.size()) return false;
  return std::all_of(a.fields_.begin(), a.fields_.end(), [&](const HTTPHeaders::Field& f) {
    const std::size_t at = b.find(f.first);
    return at != b.fields_.size() && b.fields_[at].second == f.second;
  });
}

}  // namespace vesk::platform
