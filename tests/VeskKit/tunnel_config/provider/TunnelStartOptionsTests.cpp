/*
 * Checks the option keys used to start a tunnel and how the bulk check is read from the start
 * options. The options are an optional map from key to property list value, and requested() gives
 * a plain yes or no for whatever it finds there.
 */
#include "VeskKit/tunnel_config/provider/TunnelStartOptions.hpp"

#include <string>

#include <gtest/gtest.h>

namespace vesk {
namespace {

using platform::PropertyListValue;

// The keys are compared as literal text, so renaming one fails here even if the code using the
// constants still agrees with itself.
TEST(TunnelStartOptions, KeysAreTheSharedOnes) {
  EXPECT_EQ(TunnelHandshakeBudget::optionKey, "vesk.handshakeBudgetSeconds");
  EXPECT_EQ(TunnelBulkCheck::optionKey, "vesk.bulkCheck");
  EXPECT_EQ(TunnelStartConfig::optionKey, "vesk.startConfig");
}

TEST(TunnelBulkCheck, OnlyANonZeroNumberRequestsIt) {
  struct Case {
    const char* name;
    std::optional<TunnelStartOptions> options;
    bool expected;
  };
  const std::string key(TunnelBulkCheck::optionKey);
  // Numbers and booleans count when they are not zero, so -3 and 0.5 request the check. Text is
  // not converted: "1" gives false, as do data and an array holding 1.
  const Case cases[] = {
      {"no options", std::nullopt, false},
      {"empty", TunnelStartOptions{}, false},
      {"key missing", TunnelStartOptions{{"vesk.handshakeBudgetSeconds", 30}}, false},
      {"text true", TunnelStartOptions{{key, "true"}}, false},
      {"text 1", TunnelStartOptions{{key, "1"}}, false},
      {"data", TunnelStartOptions{{key, PropertyListValue::Data{1}}}, false},
      {"array of one", TunnelStartOptions{{key, PropertyListValue::Array{1}}}, false},
      {"integer 1", TunnelStartOptions{{key, 1}}, true},
      {"integer 0", TunnelStartOptions{{key, 0}}, false},
      {"integer -3", TunnelStartOptions{{key, -3}}, true},
      {"real 0.5", TunnelStartOptions{{key, 0.5}}, true},
      {"real 0", TunnelStartOptions{{key, 0.0}}, false},
      {"true", TunnelStartOptions{{key, true}}, true},
      {"false", TunnelStartOptions{{key, false}}, false},
      {"other keys beside", TunnelStartOptions{{key, 1}, {"vesk.startConfig", "{}"}}, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TunnelBulkCheck::requested(c.options), c.expected) << c.name;
  }
}

}  // namespace
}  // namespace vesk
