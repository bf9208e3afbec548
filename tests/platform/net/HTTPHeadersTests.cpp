#include "platform/net/HTTPHeaders.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>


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

// Past a few fields names are found through an index: every operation must
// agree with a plain search over the fields, across that line both ways, in
// any letter case, through removals in the middle.
TEST(HTTPHeadersTests, ManyFieldsAgreeWithAPlainSearch) {
  struct Plain {
    std::vector<HTTPHeaders::Field> fields;
    std::vector<HTTPHeaders::Field>::iterator find(const std::string& name) {
      return std::find_if(fields.begin(), fields.end(), [&](const auto& f) { return headerNamesEqual(f.first, name); });
    }
  };
  HTTPHeaders headers;
  Plain plain;
  std::uint32_t state = 12345;
  const auto next = [&](std::uint32_t below) {
    state = state * 1103515245u + 12345u;
    return (state >> 8) % below;
  };
  std::size_t largest = 0;
  std::size_t smallestAfter = 100;
  for (int step = 0; step < 4000; ++step) {
    // Names from a pool of 40, spelt in a random letter case; the pool grows
    // the fields past the index's line, removals shrink them below it.
    std::string name = "field-" + std::to_string(next(40));
    for (char& c : name) {
      if (next(2) != 0) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    const std::string value = std::to_string(step);
    const auto found = plain.find(name);
    // Steps of a thousand, growing and shrinking in turn.
    const bool shrinking = (step / 1000) % 2 == 1;
    const std::uint32_t pick = next(10);
    switch (shrinking ? (pick < 9 ? 3 : pick % 3) : (pick < 3 ? 3 : pick % 3)) {
      case 0:
        headers.set(name, value);
        if (found == plain.fields.end()) {
          plain.fields.emplace_back(name, value);
        } else {
          found->second = value;
        }
        break;
      case 1:
      case 2:
        headers.add(name, value);
        if (found == plain.fields.end()) {
          plain.fields.emplace_back(name, value);
        } else {
          found->second += ", " + value;
        }
        break;
      default:
        headers.remove(name);
        if (found != plain.fields.end()) plain.fields.erase(found);
        break;
    }
    ASSERT_EQ(headers.fields(), plain.fields) << "after step " << step;
    largest = std::max(largest, plain.fields.size());
    if (largest > 8) smallestAfter = std::min(smallestAfter, plain.fields.size());
    const std::string probe = "FIELD-" + std::to_string(next(40));
    const auto expected = plain.find(probe);
    ASSERT_EQ(headers.value(probe),
              expected == plain.fields.end() ? std::nullopt : std::optional<std::string>(expected->second))
        << "after step " << step;
  }
  // Both ways across the line.
  EXPECT_GT(largest, 16u);
  EXPECT_LT(smallestAfter, 8u);
}

}  // namespace
}  // namespace vesk::platform
