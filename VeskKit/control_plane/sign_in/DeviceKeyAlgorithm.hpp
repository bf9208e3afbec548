#pragma once

// The algorithm word of the device key: sent when a pairing starts, part of
// the proof of possession, and required of the pairing answer.

#include <string_view>

namespace vesk {

struct DeviceKeyAlgorithm {
  DeviceKeyAlgorithm() = delete;

  static constexpr std::string_view ecdsaP256 = "ecdsa-p256";
};

}  // namespace vesk
