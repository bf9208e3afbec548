#include "platform/core/ParsedURL.hpp"

#include <gtest/gtest.h>

namespace vesk::platform {
namespace {

const std::optional<std::string> none;
std::optional<std::string> some(const char* text) { return std::string(text); }

TEST(ParsedURLTests, SplitsAReferenceIntoItsPartsWithoutNormalisingThem) {
  const struct {
    const char* text;
    std::optional<std::string> scheme, user, password, host, port;
    const char* path;
    std::optional<std::string> query, fragment;
  } cases[] = {
      {"vesk://approve?code=x", some("vesk"), none, none, some("approve"), none, "", some("code=x"), none},
      {"VESK://Invite/a/../b?t=1#f", some("VESK"), none, none, some("Invite"), none, "/a/../b", some("t=1"), some("f")},
      {"https://u:p@h.test:8443/tv", some("https"), some("u"), some("p"), some("h.test"), some("8443"), "/tv", none,
       none},
      {"https://@h.test:/tv", some("https"), some(""), none, some("h.test"), some(""), "/tv", none, none},
      {"https://u%40x:@h.test/tv", some("https"), some("u@x"), some(""), some("h.test"), none, "/tv", none, none},
      {"https://h%2Etest/tv", some("https"), none, none, some("h.test"), none, "/tv", none, none},
      {"https://[::1]:1/", some("https"), none, none, some("[::1]"), some("1"), "/", none, none},
      {"file:///tmp", some("file"), none, none, some(""), none, "/tmp", none, none},
      {"vesk:approve?code=x", some("vesk"), none, none, none, none, "approve", some("code=x"), none},
      {"/tv?code=a?b/c", none, none, none, none, none, "/tv", some("code=a?b/c"), none},
      {"?", none, none, none, none, none, "", some(""), none},
      {"", none, none, none, none, none, "", none, none},
  };
  for (const auto& c : cases) {
    const std::optional<ParsedURL> url = ParsedURL::parse(c.text);
    ASSERT_TRUE(url) << c.text;
    EXPECT_EQ(url->scheme, c.scheme) << c.text;
    EXPECT_EQ(url->user, c.user) << c.text;
    EXPECT_EQ(url->password, c.password) << c.text;
    EXPECT_EQ(url->host, c.host) << c.text;
    EXPECT_EQ(url->port, c.port) << c.text;
    EXPECT_EQ(url->path, c.path) << c.text;
    EXPECT_EQ(url->query, c.query) << c.text;
    EXPECT_EQ(url->fragment, c.fragment) << c.text;
  }
}

TEST(ParsedURLTests, RefusesTextThatIsNoURIReference) {
  for (const char* text : {
           " vesk://approve?code=x", "vesk://approve?code=x\n", "vesk://approve?code=a b", "https://h.test/t\xc3\xa9",
           "https://h.test/%", "https://h.test/%4", "https://h.test/?code=%zz", "1vesk://approve", ":x",
           "https://h.test:80a/", "https://a@b@h.test/", "https://h test/", "https://[::1/", "https://[::1]x/",
           "https://h.test/#a#b", "https://h.test/[x]", "https://h.test/?a={}", "https://h.test/\\",
       }) {
    EXPECT_EQ(ParsedURL::parse(text), std::nullopt) << text;
  }
}

TEST(ParsedURLTests, QueryItemsAreDecodedOneByOneAndKeepTheirOrder) {
  using Items = std::vector<URLQueryItem>;
  const struct {
    const char* text;
    Items items;
  } cases[] = {
      {"x:?a=1&b&c=&a=2", {{"a", some("1")}, {"b", none}, {"c", some("")}, {"a", some("2")}}},
      {"x:?code=bcdf%20ghjk&t=a%3Db%26c", {{"code", some("bcdf ghjk")}, {"t", some("a=b&c")}}},
      // "+" is not a space in a URL's query.
      {"x:?code=a+b", {{"code", some("a+b")}}},
      {"x:?c%6Fde=1", {{"code", some("1")}}},
      {"x:?a=%C3%A9", {{"a", some("\xc3\xa9")}}},
      // Decoded bytes that are not UTF-8 are no value.
      {"x:?a=%FF&b=%C3", {{"a", none}, {"b", none}}},
      {"x:?&", {{"", none}, {"", none}}},
      {"x:?", {}},
      {"x:", {}},
      {"x:?a=1#b=2", {{"a", some("1")}}},
  };
  for (const auto& c : cases) {
    const std::optional<ParsedURL> url = ParsedURL::parse(c.text);
    ASSERT_TRUE(url) << c.text;
    EXPECT_EQ(url->queryItems(), c.items) << c.text;
  }
}

}  // namespace
}  // namespace vesk::platform
