#pragma once

// A minted gift code, with its period and its expiry as the control plane
// wrote them.

#include <optional>
#include <string>

namespace vesk {

class GiftCode {
 public:
  GiftCode(std::string code, std::optional<std::string> period, std::optional<std::string> expiresAt)
      : code_(std::move(code)), period_(std::move(period)), expiresAt_(std::move(expiresAt)) {}

  const std::string& code() const { return code_; }
  const std::optional<std::string>& period() const { return period_; }
  const std::optional<std::string>& expiresAt() const { return expiresAt_; }

  friend bool operator==(const GiftCode&, const GiftCode&) = default;

 private:
  std::string code_;
  std::optional<std::string> period_;
  std::optional<std::string> expiresAt_;
};

}  // namespace vesk
