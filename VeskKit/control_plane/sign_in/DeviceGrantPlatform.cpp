/*
 * Gathers the platform words into one shared set, whose transparent comparator allows lookup by
 * string_view without building a string.
 */
#include "VeskKit/control_plane/sign_in/DeviceGrantPlatform.hpp"

namespace vesk::DeviceGrantPlatform {

const std::set<std::string, std::less<>>& all() {
  static const std::set<std::string, std::less<>> words{std::string(tvAndroid), std::string(tvFireTV),
                                                        std::string(tvOS)};
  return words;
}

}  // namespace vesk::DeviceGrantPlatform
