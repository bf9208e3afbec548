#include "platform/net/HTTPHeaders.hpp"

#include <algorithm>

namespace vesk::platform {

namespace {
char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
}  // namespace

bool headerNamesEqual(std::string_view a, std::string_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return lower(x) == lower(y); });
}

HTTPHeaders::HTTPHeaders(std::initializer_list<Field> fields) {
  for (const Field& f : fields) add(f.first, f.second);
}

std::vector<HTTPHeaders::Field>::iterator HTTPHeaders::find(std::string_view name) {
  return std::find_if(fields_.begin(), fields_.end(), [&](const Field& f) { return headerNamesEqual(f.first, name); });
}

std::vector<HTTPHeaders::Field>::const_iterator HTTPHeaders::find(std::string_view name) const {
  return std::find_if(fields_.begin(), fields_.end(), [&](const Field& f) { return headerNamesEqual(f.first, name); });
}

std::optional<std::string> HTTPHeaders::value(std::string_view name) const {
  const auto it = find(name);
  if (it == fields_.end()) return std::nullopt;
  return it->second;
}

void HTTPHeaders::set(std::string_view name, std::string value) {
  const auto it = find(name);
  if (it == fields_.end()) {
    fields_.emplace_back(std::string(name), std::move(value));
  } else {
    it->second = std::move(value);
  }
}

void HTTPHeaders::add(std::string_view name, std::string_view value) {
  const auto it = find(name);
  if (it == fields_.end()) {
    fields_.emplace_back(std::string(name), std::string(value));
  } else {
    it->second += ", ";
    it->second += value;
  }
}

void HTTPHeaders::remove(std::string_view name) {
  const auto it = find(name);
  if (it != fields_.end()) fields_.erase(it);
}

bool operator==(const HTTPHeaders& a, const HTTPHeaders& b) {
  if (a.fields_.size() != b.fields_.size()) return false;
  return std::all_of(a.fields_.begin(), a.fields_.end(), [&](const HTTPHeaders::Field& f) {
    const auto other = b.value(f.first);
    return other && *other == f.second;
  });
}

}  // namespace vesk::platform
