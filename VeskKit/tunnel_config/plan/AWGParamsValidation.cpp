// The bounds check of the AmneziaWG obfuscation parameters.

#include <array>
#include <string>
#include <utility>

#include "VeskKit/tunnel_config/plan/AWGRange.hpp"
#include "VeskKit/tunnel_config/wire/AWGParams.hpp"

namespace vesk {

namespace {

// Both bounds are allowed values: for Jc, 1 and 128 pass, 0 gives "below min" and 129 gives "above
// max".
std::optional<AWGValidationError> outOfRange(const char* field, std::int64_t value, std::int64_t min,
                                             std::int64_t max) {
  if (value < min) return AWGValidationError(field, "below min");
  if (value > max) return AWGValidationError(field, "above max");
  return std::nullopt;
}

}  // namespace

// Returns the first failure in the order of the checks, so later faults stay unreported until the
// earlier ones are gone.
std::optional<AWGValidationError> AWGParams::validate() const {
  if (auto e = outOfRange("Jc", jc, AWGRange::jcMin, AWGRange::jcMax)) return e;
  if (auto e = outOfRange("Jmin", jmin, AWGRange::jminMin, AWGRange::jminMax)) return e;
  if (auto e = outOfRange("Jmax", jmax, AWGRange::jmaxMin, AWGRange::jmaxMax)) return e;
  // Equal sizes pass. Jmin 50 with Jmax 40 are each in range but fail here, and the error names
  // Jmax.
  if (jmax < jmin) return AWGValidationError("Jmax", "less than Jmin");
  if (auto e = outOfRange("S1", s1, AWGRange::s1Min, AWGRange::s1Max)) return e;
  if (auto e = outOfRange("S2", s2, AWGRange::s2Min, AWGRange::s2Max)) return e;

  const std::array<std::pair<const char*, std::int64_t>, 4> headers{{{"H1", h1}, {"H2", h2}, {"H3", h3}, {"H4", h4}}};
  for (const auto& [name, value] : headers) {
    if (auto e = outOfRange(name, value, AWGRange::hMin, AWGRange::hMax)) return e;
  }
  // Only once every header is in range: the later header of the first equal pair.
  for (std::size_t i = 0; i < headers.size(); ++i) {
    // With H1 to H4 as 5, 7, 7, 5 the pairs of H1 are tried first, so the result is H4 "duplicates
    // H1", and the equal H2 and H3 are not reached.
    for (std::size_t j = i + 1; j < headers.size(); ++j) {
      if (headers[i].second == headers[j].second) {
        return AWGValidationError(headers[j].first, std::string("duplicates ") + headers[i].first);
      }
    }
  }
  return std::nullopt;
}

}  // namespace vesk
