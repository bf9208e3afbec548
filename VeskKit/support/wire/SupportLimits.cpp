#include "VeskKit/support/wire/SupportLimits.hpp"

namespace vesk {

const std::vector<std::string>& SupportLimits::attachmentMIMETypes() {
  static const std::vector<std::string> types = {"image/png", "image/jpeg", "image/webp"};
  return types;
}

}  // namespace vesk
