#include "platform/core/URLComponents.hpp"

#include <gtest/gtest.h>

namespace vesk::platform {
namespace {

TEST(URLComponentsTests, EncodesThePathSoItStaysAPath) {
  const struct {
    const char* path;
    const char* url;
  } cases[] = {
      {"/v1/me", "https://h.test/v1/me"},
      {"", "https://h.test"},
      {"/a b/?q=1#f", "https://h.test/a%20b/%3Fq=1%23f"},
      {"/100%/%41", "https://h.test/100%25/%2541"},
      {"/caf\xc3\xa9", "https://h.test/caf%C3%A9"},
      {"/!$&'()*+,;=:@-._~", "https://h.test/!$&'()*+,;=:@-._~"},
  };
  for (const auto& c : cases) {
    const auto url = URLComponents{"https", "h.test", c.path}.url();
    ASSERT_TRUE(url) << c.path;
    EXPECT_EQ(url->absoluteString(), c.url);
    EXPECT_EQ(url->path(), c.path);
    EXPECT_EQ(url->query(), std::nullopt) << c.path;
  }
}

TEST(URLComponentsTests, PartsThatFormNoURLGiveNothing) {
  EXPECT_EQ(URLComponents({"https", "h.test", "v1/me"}).url(), std::nullopt);
  EXPECT_EQ(URLComponents({"", "h.test", "/v1"}).url(), std::nullopt);
  // The URL parser would read "https:///v1" as the host "v1".
  EXPECT_EQ(URLComponents({"https", "", "/v1"}).url(), std::nullopt);
}

TEST(URLComponentsTests, EncodesQueryValuesSoTheyStayOneValue) {
  const struct {
    const char* value;
    const char* query;
  } cases[] = {
      {"abc-_~", "n=abc-_~"},
      {"a&b=c", "n=a%26b%3Dc"},
      {"a b#c%", "n=a%20b%23c%25"},
      {"/?+", "n=/?+"},
      {"", "n="},
  };
  for (const auto& c : cases) {
    const auto url = URLComponents{"https", "h.test", "/v1/wait"}.url({{"n", c.value}});
    ASSERT_TRUE(url) << c.value;
    EXPECT_EQ(url->query(), c.query);
    EXPECT_EQ(url->path(), "/v1/wait");
  }
  EXPECT_EQ(URLComponents({"https", "h.test", "/v1"}).url({}), URLComponents({"https", "h.test", "/v1"}).url());
  EXPECT_EQ(URLComponents({"https", "", "/v1"}).url({{"n", "1"}}), std::nullopt);
}

}  // namespace
}  // namespace vesk::platform
