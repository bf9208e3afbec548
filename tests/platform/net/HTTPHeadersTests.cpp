#include "platform/net/HTTPHeaders.hpp"

#include <gtest/gtest.h>


namespace vesk::platform {
namespace {

TEST(HTTPHeadersTests, NamesMatchInAnyLetterCaseAndKeepTheirFirstSpelling) {
  HTTPHeaders headers;
  headers.set("X-Vesk-Nonce", "a");
  headers.set("x-vesk-nonce", "b");
  headers.set("Content-Type", "application/json");
  EXPECT_EQ(headers.value("X-VESK-NONCE"), "b");
  EXPECT_EQ(headers.value("content-type"), "application/json");
  EXPECT_EQ(headers.value("Date"), std::nullopt);
  EXPECT_EQ(headers.fields(),
            (std::vector<HTTPHeaders::Field>{{"X-Vesk-Nonce", "b"}, {"Content-Type", "application/json"}}));

  headers.remove("CONTENT-TYPE");
  EXPECT_EQ(headers.value("Content-Type"), std::nullopt);
  EXPECT_EQ(headers.fields().size(), 1u);
}

TEST(HTTPHeadersTests, RepeatedFieldsFoldIntoOneValue) {
  const HTTPHeaders headers{{"Vary", "Accept"}, {"vary", "Origin"}, {"Date", "x"}};
  EXPECT_EQ(headers.value("VARY"), "Accept, Origin");
  EXPECT_EQ(headers.fields().size(), 2u);
}

TEST(HTTPHeadersTests, NamesDifferingBeyondLetterCaseStayApart) {
  EXPECT_TRUE(headerNamesEqual("Date", "dATE"));
  EXPECT_FALSE(headerNamesEqual("Date", "Dates"));
  EXPECT_FALSE(headerNamesEqual("X-Vesk-Nonce", "X_Vesk_Nonce"));
  // Only ASCII letters fold: "[" and "{" sit 32 apart like "A" and "a".
  EXPECT_FALSE(headerNamesEqual("[", "{"));
}

TEST(HTTPHeadersTests, EqualityIgnoresOrderAndNameCase) {
  EXPECT_EQ((HTTPHeaders{{"A", "1"}, {"b", "2"}}), (HTTPHeaders{{"B", "2"}, {"a", "1"}}));
  EXPECT_NE((HTTPHeaders{{"A", "1"}}), (HTTPHeaders{{"A", "2"}}));
  EXPECT_NE((HTTPHeaders{{"A", "1"}}), (HTTPHeaders{{"A", "1"}, {"B", "1"}}));
}

}  // namespace
}  // namespace vesk::platform
