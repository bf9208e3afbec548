// Reads arbitrary bytes as scanned text, as the approval screen's scanner
// does: the reference parser, the invitation test and the code reader. None
// may fail loudly; a code comes only from text that parses, holds 1 to 32
// characters, and from a television link is always the display form of a
// user code, which reads back as itself.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "VeskKit/control_plane/devices/CrossDeviceQR.hpp"
#include "VeskKit/control_plane/sign_in/DeviceGrantUserCode.hpp"
#include "platform/core/ParsedURL.hpp"
#include "platform/core/Text.hpp"

namespace {

void check(bool holds) {
  if (!holds) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  const auto url = vesk::platform::ParsedURL::parse(text);
  if (url) {
    for (const auto& item : url->queryItems()) {
      if (item.value) check(vesk::platform::text::repairedUTF8(*item.value) == *item.value);
    }
  }

  const bool invite = vesk::CrossDeviceQR::isInvite(text);
  const auto code = vesk::CrossDeviceQR::approveCode(text);
  check(url || (!invite && !code));
  if (!code) return 0;

  check(!code->empty() && vesk::platform::text::graphemeCount(*code) <= vesk::CrossDeviceQR::maximumCodeLength);
  if (url->scheme == vesk::CrossDeviceQR::tvScheme) {
    check(code->size() == 9 && (*code)[4] == '-' && vesk::DeviceGrantUserCode::isValid(*code));
    const std::string again =
        "https://" + std::string(vesk::CrossDeviceQR::tvHost) + "/tv?code=" + *code;
    check(vesk::CrossDeviceQR::approveCode(again) == code);
  }
  return 0;
}
