#pragma once

// The circular country flag shown beside a location. A code the flag table
// knows shows its image from the bundle ("Flags/<asset name>.svg"); an unknown
// code shows itself as text in the ring; a blank code shows nothing but keeps
// its space; the exact word "auto" shows the accent bolt instead of a flag.

#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "VeskKit/foundations/VeskAccent.hpp"
#include "platform/draw/View.hpp"

namespace vesk {

class CircleFlag {
 public:
  // What a country code stands for.
  class Resolution {
   public:
    enum class Kind { asset, code, empty };

    static Resolution asset(std::string assetName) { return {Kind::asset, std::move(assetName)}; }
    static Resolution code(std::string text) { return {Kind::code, std::move(text)}; }
    static Resolution empty() { return {Kind::empty, {}}; }

    Kind kind() const { return kind_; }
    // The asset name of `asset`, the normalised code text of `code`, and
    // empty for `empty`.
    const std::string& text() const { return text_; }

    friend bool operator==(const Resolution&, const Resolution&) = default;

   private:
    Resolution(Kind kind, std::string text) : kind_(kind), text_(std::move(text)) {}
    Kind kind_;
    std::string text_;
  };

  // One entry of the flag table's stored list.
  struct Flag {
    std::string_view code;
    std::string_view assetName;
  };

  CircleFlag(std::string countryCode, double size) : countryCode(std::move(countryCode)), size(size) {}

  // As the snapshot or a row carries it: any case, possibly padded.
  std::string countryCode;
  // Side length of the square the flag occupies, in points.
  double size;

  // The flag, exactly size × size and hidden from accessibility: for the
  // exact word "auto" the catalogue bolt in `accent`'s fill at 0.62 × size;
  // else, by resolve(), the bundle's flag image cut to a circle under the
  // ring, the code text in the ring, or a clear square.
  platform::View body(VeskAccent accent) const;

  // The hairline drawn over the image and the code text: a 1-point circle
  // stroked inside the edge of whatever size it is offered.
  static platform::View ring();

  // Upper-case code to asset name, 271 entries. Built on first use (safe from
  // any thread) and only read afterwards.
  static const std::unordered_map<std::string, std::string>& assetNames();

  // The list the table is built from, in stored order.
  static std::span<const Flag> flags();

  // Trims white space and newlines, upper-cases without regard to locale and
  // looks the result up exactly: a blank code is `empty`, a known one its
  // `asset`, any other the trimmed upper-cased text as `code`.
  static Resolution resolve(std::string_view countryCode);
};

}  // namespace vesk
