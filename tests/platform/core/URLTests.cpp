#include "platform/core/URL.hpp"

#include <string>

#include <gtest/gtest.h>

namespace vesk::platform {
namespace {

TEST(URLTests, ParsesAbsoluteAddressesAndKeepsTheirText) {
  const auto url = URL::parse("https://vesk.example:8443/ru/legal/privacy?x=1%20y#top");
  ASSERT_TRUE(url);
  EXPECT_EQ(url->absoluteString(), "https://vesk.example:8443/ru/legal/privacy?x=1%20y#top");
  EXPECT_EQ(url->scheme(), "https");
  EXPECT_EQ(url->host(), "vesk.example");
  EXPECT_EQ(url->port(), 8443);
  EXPECT_EQ(url->path(), "/ru/legal/privacy");
  EXPECT_EQ(url->query(), "x=1%20y");
}

TEST(URLTests, PercentEncodedPathIsThePathAsWritten) {
  const struct {
    const char* text;
    const char* encodedPath;
  } cases[] = {
      {"https://vesk.example/a%2Fb/c%20d?x=%2F#f%20", "/a%2Fb/c%20d"},
      {"https://vesk.example/%7Euser/%e2%82%ac", "/%7Euser/%e2%82%ac"},
      {"https://vesk.example?q=/a", ""},
      {"https://vesk.example#/a", ""},
      {"http://[::1]:80/a%2Fb", "/a%2Fb"},
      {"https://vesk.example/a/./b/../c", "/a/./b/../c"},
  };
  for (const auto& c : cases) {
    const auto url = URL::parse(c.text);
    ASSERT_TRUE(url) << c.text;
    EXPECT_EQ(url->percentEncodedPath(), c.encodedPath) << c.text;
  }
}

TEST(URLTests, ComponentsOfABareOrigin) {
  const auto url = URL::parse("https://vesk.example");
  ASSERT_TRUE(url);
  EXPECT_EQ(url->absoluteString(), "https://vesk.example");
  EXPECT_EQ(url->port(), std::nullopt);
  EXPECT_EQ(url->path(), "");
  EXPECT_EQ(url->query(), std::nullopt);
  EXPECT_EQ(URL::parse("http://[::1]:80/a%2Fb")->host(), "::1");
  EXPECT_EQ(URL::parse("http://[::1]:80/a%2Fb")->path(), "/a/b");
}

TEST(URLTests, RefusesRelativeAndMalformedText) {
  for (const char* text : {"", "/relative/path", "vesk.example/x", "://x", "1http://x", "https://vesk.example/a b",
                           "https://vesk.example/\xD0\xB0", "https://vesk.example/<x>", "https://vesk.example:99999/",
                           "https://", "http://exa mple.com"}) {
    EXPECT_FALSE(URL::parse(text)) << text;
  }
}

TEST(URLTests, ReadsTheComponentsOfAddressesBeyondTheStrictGrammar) {
  // What addresses commonly carry outside RFC 3986's letter is taken as it is
  // written, and the host is read with its escapes decoded.
  struct Case {
    const char* text;
    const char* host;
    std::optional<int> port;
    const char* path;
    std::optional<std::string> query;
  } cases[] = {
      {"https://h/a[b]?q=[1]", "h", std::nullopt, "/a[b]", "q=[1]"},
      {"https://h/100%?p=5%", "h", std::nullopt, "/100%", "p=5%"},
      {"https://h/a#b#c", "h", std::nullopt, "/a", std::nullopt},
      {"https://u[x]:p%zz@h:0443/x", "h", 443, "/x", std::nullopt},
      {"https://a%41.example/", "aA.example", std::nullopt, "/", std::nullopt},
      {"https://h:/x", "h", std::nullopt, "/x", std::nullopt},
      {"https://h:65535", "h", 65535, "", std::nullopt},
      {"http://[::ffff:1.2.3.4]:8/", "::ffff:1.2.3.4", 8, "/", std::nullopt},
      {"http://192.168.0.1/", "192.168.0.1", std::nullopt, "/", std::nullopt},
      {"x-y+z.1://h_1~x", "h_1~x", std::nullopt, "", std::nullopt},
      {"file:///tmp/a%20b", "", std::nullopt, "/tmp/a b", std::nullopt},
      {"FILE://localhost/tmp", "", std::nullopt, "/tmp", std::nullopt},
  };
  for (const Case& c : cases) {
    const auto url = URL::parse(c.text);
    ASSERT_TRUE(url) << c.text;
    EXPECT_EQ(url->host(), c.host) << c.text;
    EXPECT_EQ(url->port(), c.port) << c.text;
    EXPECT_EQ(url->path(), c.path) << c.text;
    EXPECT_EQ(url->query(), c.query) << c.text;
  }
}

TEST(URLTests, RefusesHostsAndPortsNoAddressCanHave) {
  for (const char* text : {"https://a+b/", "https://a%2Bb/", "https://a%/", "https://a@b@h/", "https://h]/",
                           "http://[1:2:3:4:5:6:7:8:9]/", "http://[v1.x]/", "https://h:65536/",
                           "https://h:99999999999999999999/", "https://h:+80/", "https://h:1:2/", "https:///x",
                           "https:/x", "file://host/tmp", "file://", "mailto:someone@vesk.example",
                           "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa://h/"}) {
    EXPECT_FALSE(URL::parse(text)) << text;
  }
}

TEST(URLTests, AppendingEncodesOneSegment) {
  const URL base = *URL::parse("https://vesk.example/v1/devices");
  struct Case {
    const char* segment;
    const char* expected;
  } cases[] = {
      {"abc-123", "https://vesk.example/v1/devices/abc-123"},
      {"a/b", "https://vesk.example/v1/devices/a%2Fb"},
      {"a?b#c%d", "https://vesk.example/v1/devices/a%3Fb%23c%25d"},
      {"a b", "https://vesk.example/v1/devices/a%20b"},
      {"..", "https://vesk.example/v1/devices/%2E%2E"},
      {".", "https://vesk.example/v1/devices/%2E"},
      {"...", "https://vesk.example/v1/devices/..."},
      {"\xD1\x8F", "https://vesk.example/v1/devices/%D1%8F"},
      {"a:b@c", "https://vesk.example/v1/devices/a:b@c"},
  };
  for (const Case& c : cases) {
    const URL url = base.appendingPathComponent(c.segment);
    EXPECT_EQ(url.absoluteString(), c.expected) << c.segment;
    EXPECT_TRUE(URL::parse(url.absoluteString())) << c.segment;
  }
}

TEST(URLTests, AppendingKeepsSlashesQueryAndFragmentInPlace) {
  EXPECT_EQ(URL::parse("https://vesk.example")->appendingPathComponent("x").absoluteString(), "https://vesk.example/x");
  EXPECT_EQ(URL::parse("https://vesk.example/")->appendingPathComponent("x").absoluteString(), "https://vesk.example/x");
  EXPECT_EQ(URL::parse("https://vesk.example/a/?q=1#f")->appendingPathComponent("x").absoluteString(),
            "https://vesk.example/a/x?q=1#f");
  EXPECT_EQ(URL::parse("https://vesk.example?q=/")->appendingPathComponent("x").absoluteString(),
            "https://vesk.example/x?q=/");
}

TEST(URLTests, AppendingWithAGivenSetKeepsOnlyItsCharacters) {
  const URL base = *URL::parse("https://vesk.example/v1/items?q=1");
  const URLCharacterSet noSemicolon("abc.");
  EXPECT_EQ(base.appendingPathComponent("a;b", noSemicolon).absoluteString(), "https://vesk.example/v1/items/a%3Bb?q=1");
  EXPECT_EQ(base.appendingPathComponent("a;b").absoluteString(), "https://vesk.example/v1/items/a;b?q=1");
  EXPECT_EQ(base.appendingPathComponent("..", noSemicolon).absoluteString(), "https://vesk.example/v1/items/%2E%2E?q=1");
}

TEST(URLTests, EqualityIsByText) {
  EXPECT_EQ(*URL::parse("https://vesk.example/a"), *URL::parse("https://vesk.example/a"));
  EXPECT_NE(*URL::parse("https://vesk.example/a"), *URL::parse("https://vesk.example/a/"));
}

TEST(URLTests, PathSegmentKeepsOnlyTheGivenCharacters) {
  const URLCharacterSet letters("abc./");
  const URLCharacterSet path = URLCharacterSet::urlPathAllowed();
  struct Case {
    std::string text;
    const URLCharacterSet& allowed;
    const char* expected;
  } cases[] = {
      {"abc", letters, "abc"},
      {"abcd", letters, "abc%64"},
      // "/" never stays, even in a set that names it.
      {"a/b", letters, "a%2Fb"},
      {"a/b", path, "a%2Fb"},
      {".", letters, "%2E"},
      {"..", path, "%2E%2E"},
      {"...", path, "..."},
      {"a.b", path, "a.b"},
      {".a", path, ".a"},
      {"", path, ""},
      {"%2F", path, "%252F"},
      {"?#[] ", path, "%3F%23%5B%5D%20"},
      {"!$&'()*+,-.:;=@_~", path, "!$&'()*+,-.:;=@_~"},
      {std::string("\x00\x7f\xc3\xa9\xff", 5), path, "%00%7F%C3%A9%FF"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(percentEncodedPathSegment(c.text, c.allowed), c.expected) << c.text;
  }
}

TEST(URLTests, AnEncodedSegmentIsOneSegmentOfTheParsedPath) {
  for (const char* text : {"a/b", "..", ".", "a b?c#d", "%41", "\xD1\x8F"}) {
    const std::string segment = percentEncodedPathSegment(text, URLCharacterSet::urlPathAllowed());
    const auto url = URL::parse("https://vesk.example/v1/" + segment);
    ASSERT_TRUE(url) << text;
    EXPECT_EQ(url->percentEncodedPath(), "/v1/" + segment) << text;
    EXPECT_EQ(url->path(), std::string("/v1/") + text) << text;
  }
}

}  // namespace
}  // namespace vesk::platform
