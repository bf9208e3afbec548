#pragma once

// The server a connection state refers to. Its texts compare as Unicode text:
// two names that differ only in how their characters are composed are equal
// and hash alike.

#include <cstddef>
#include <functional>
#include <string>

#include "platform/core/JSON.hpp"

namespace vesk {

struct TunnelServer {
  std::string id;
  std::string city;
  std::string countryCode;

  TunnelServer(std::string id, std::string city, std::string countryCode)
      : id(std::move(id)), city(std::move(city)), countryCode(std::move(countryCode)) {}

  friend bool operator==(const TunnelServer& a, const TunnelServer& b);
};

}  // namespace vesk

template <>
struct std::hash<vesk::TunnelServer> {
  std::size_t operator()(const vesk::TunnelServer& server) const;
};

namespace vesk::platform::json {

// {"id": ..., "city": ..., "countryCode": ...}; all three are required.
template <>
struct Coding<TunnelServer> {
  static TunnelServer decode(const Decoder& d);
  static Value encode(const TunnelServer& server, const Encoder& e);
};

}  // namespace vesk::platform::json
