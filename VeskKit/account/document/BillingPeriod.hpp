#pragma once

// The billing period words of plans and subscriptions. Periods travel as
// text, so a word outside these is carried as it came.

#include <string_view>

namespace vesk {

struct BillingPeriod {
  BillingPeriod() = delete;

  static constexpr std::string_view monthly = "monthly";
  static constexpr std::string_view yearly = "yearly";
  static constexpr std::string_view twoYear = "two_year";
};

}  // namespace vesk
