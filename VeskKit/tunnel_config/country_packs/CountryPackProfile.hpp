#pragma once

// How to connect from one country, as a signed country pack gives it.

#include <string>
#include <vector>

namespace vesk {

struct CountryPackProfile {
  // Tunnel protocols to try, in order: known names only, each at most once,
  // never empty.
  std::vector<std::string> ladder;
  // Seconds to wait for a handshake, 5 to 30.
  int handshakeWaitS = 0;
  // 1 to 8 HTTPS origins (scheme, host, optional port; no path).
  std::vector<std::string> apiFronts;
  // 1 to 8 HTTPS addresses to fetch packs from (path allowed).
  std::vector<std::string> packURLs;
  bool entryRequired = false;

  friend bool operator==(const CountryPackProfile&, const CountryPackProfile&) = default;
};

}  // namespace vesk
