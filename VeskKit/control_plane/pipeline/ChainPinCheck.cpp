#include "VeskKit/control_plane/pipeline/ChainPinCheck.hpp"

#include <algorithm>
#include <array>

#include "platform/net/Base64.hpp"
#include "platform/net/Hex.hpp"
#include "platform/net/SHA256.hpp"

namespace vesk {

namespace {

// The header texts are written as the key table lists them, always digits.
platform::Bytes fromHex(std::string_view text) { return *platform::bytesFromHex(text); }

struct KeyHeader {
  std::size_t keyLength;
  platform::Bytes header;
};

const std::array<KeyHeader, 4>& keyHeaders() {
  static const std::array<KeyHeader, 4> headers = {
      KeyHeader{65, fromHex("3059301306072a8648ce3d020106082a8648ce3d030107034200")},
      KeyHeader{97, fromHex("3076301006072a8648ce3d020106052b81040022036200")},
      KeyHeader{270, fromHex("30820122300d06092a864886f70d01010105000382010f00")},
      KeyHeader{526, fromHex("30820222300d06092a864886f70d01010105000382020f00")},
  };
  return headers;
}

std::string asciiLowercased(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(),
                 [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; });
  return out;
}

}  // namespace

ChainPinCheck::ChainPinCheck(std::string originHost, ControlPlanePins pins, bool requireRotationMargin)
    : originHost_(std::move(originHost)), pins_(std::move(pins)), requireRotationMargin_(requireRotationMargin) {}

std::optional<std::string> ChainPinCheck::keyHash(platform::ByteView spki) {
  for (const KeyHeader& kind : keyHeaders()) {
    if (spki.size() == kind.header.size() + kind.keyLength &&
        std::equal(kind.header.begin(), kind.header.end(), spki.begin())) {
      return platform::base64::encode(platform::SHA256::hash(spki));
    }
  }
  return std::nullopt;
}

std::vector<std::string> ChainPinCheck::chainKeyHashes(const std::vector<platform::Bytes>& chainSPKIs) {
  std::vector<std::string> hashes;
  for (const platform::Bytes& spki : chainSPKIs) {
    if (std::optional<std::string> hash = keyHash(spki)) hashes.push_back(std::move(*hash));
  }
  return hashes;
}

bool ChainPinCheck::accepts(std::string_view host, const std::vector<platform::Bytes>& chainSPKIs) const {
  if (asciiLowercased(host) != asciiLowercased(originHost_)) return false;
  const std::vector<std::string> hashes = chainKeyHashes(chainSPKIs);
  const auto pinned = std::count_if(hashes.begin(), hashes.end(), [this](const std::string& h) { return pins_.contains(h); });
  return pinned >= (requireRotationMargin_ ? 2 : 1);
}

}  // namespace vesk
