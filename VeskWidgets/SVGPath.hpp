#pragma once

// SVG path data ("M 11 2.5 L 4.5 11.5 ...") turned into a platform path in the
// data's own coordinates. The parser never fails: malformed data yields the
// path built up to the first fault. Numbers are read in the "C" locale
// whatever the process locale is (std::system_error, before anything is
// read, when that locale cannot be made).

#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

#include "platform/draw/Path.hpp"

namespace vesk::SVGPath {

// Parses without the cache.
platform::Path parse(std::string_view data);

// The parsed path of `data`, parsed once per process and served from the
// cache afterwards. Safe from any thread.
platform::Path path(std::string_view data);

// The process-wide cache behind `path`. Lookups and stores hold `lock`;
// parsing does not, so two threads missing on the same text both parse it
// and the later store wins (the results are equal). Entries are never removed.
struct Cache {
  struct TextHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
  };

  std::mutex lock;
  std::unordered_map<std::string, platform::Path, TextHash, std::equal_to<>> storage;

  // Created on first use, under one-time initialisation; lives until exit.
  static Cache& shared();
};

}  // namespace vesk::SVGPath
