#include "VeskKit/foundations/TunnelState.hpp"

#include <climits>
#include <string>
#include <unordered_set>
#include <vector>

#include <gtest/gtest.h>

namespace vesk {
namespace {

namespace json = platform::json;

const TunnelServer berlinServer{"de-1", "Berlin", "DE"};
const std::string berlinJSON = R"({"id":"de-1","city":"Berlin","countryCode":"DE"})";

// A document with the Berlin server spliced in where "S" stands.
std::string withServer(std::string text) {
  const auto at = text.find("S,");
  if (at != std::string::npos) text.replace(at, 1, berlinJSON);
  const auto last = text.find("S}");
  if (last != std::string::npos) text.replace(last, 1, berlinJSON);
  return text;
}

json::DecodingError decodeError(const std::string& text) {
  try {
    json::decode<TunnelState>(text);
  } catch (const json::DecodingError& e) {
    return e;
  }
  ADD_FAILURE() << "decoded: " << text;
  return json::DecodingError(json::DecodingErrorKind::dataCorrupted, {}, "");
}

TEST(TunnelStateKind, RawWordsAreExactAndInOrder) {
  const char* words[] = {"disconnected", "connecting", "connected", "reconnecting", "disconnecting", "failed"};
  ASSERT_EQ(allTunnelStateKinds.size(), 6u);
  for (std::size_t i = 0; i < 6; ++i) {
    EXPECT_EQ(rawValue(allTunnelStateKinds[i]), words[i]);
    EXPECT_EQ(tunnelStateKindFromRawValue(words[i]), allTunnelStateKinds[i]);
    EXPECT_EQ(std::hash<TunnelStateKind>{}(allTunnelStateKinds[i]), std::hash<std::string_view>{}(words[i]));
  }
  for (const char* word : {"Connected", "CONNECTED", "", " failed", "failed "}) {
    EXPECT_FALSE(tunnelStateKindFromRawValue(word).has_value()) << word;
  }
}

TEST(TunnelState, FlagsFollowTheKind) {
  struct Case {
    TunnelState state;
    bool isProtected, isTerminal, isBusy;
  };
  const Case cases[] = {
      {TunnelState::disconnected, false, true, false},
      {TunnelState::connecting(berlinServer), false, false, true},
      {TunnelState::connected(berlinServer, 1), true, false, true},
      {TunnelState::reconnecting(berlinServer, 2), true, false, true},
      {TunnelState::disconnecting(berlinServer), false, false, true},
      {TunnelState::failed(std::nullopt), false, true, false},
  };
  for (const Case& c : cases) {
    const auto word = rawValue(c.state.kind());
    EXPECT_EQ(c.state.isProtected(), c.isProtected) << word;
    EXPECT_EQ(c.state.isTerminal(), c.isTerminal) << word;
    EXPECT_EQ(c.state.isBusy(), c.isBusy) << word;
  }
}

TEST(TunnelFailureReason, KnownReasonsInOrderAndCaseSensitive) {
  const char* words[] = {"generic",    "subscription_required", "no_server_available", "session_expired",
                         "blocked",    "permission_denied",     "tun_failed",          "clock_skew"};
  ASSERT_EQ(TunnelFailureReason::known.size(), 8u);
  for (std::size_t i = 0; i < 8; ++i) {
    EXPECT_EQ(TunnelFailureReason::known[i].rawValue, words[i]);
    EXPECT_TRUE(TunnelFailureReason::known[i].isKnown());
  }
  EXPECT_EQ(TunnelFailureReason::known.front(), TunnelFailureReason::generic);
  EXPECT_EQ(TunnelFailureReason::known.back(), TunnelFailureReason::clockSkew);
  EXPECT_FALSE(TunnelFailureReason("Blocked").isKnown());
  EXPECT_FALSE(TunnelFailureReason("blocked ").isKnown());
  EXPECT_FALSE(TunnelFailureReason("").isKnown());
  EXPECT_TRUE(TunnelFailureReason("Blocked").rendersAsVisibleText());
}

TEST(TunnelFailureReason, VisibleText) {
  struct Case {
    const char* text;
    bool visible;
  };
  const Case cases[] = {
      {"", false},
      {" \t\n\r", false},
      {"\u00A0\u3000\u2028\u2029", false},  // no-break, ideographic, line and paragraph separators
      {"\u200B", false},                    // zero-width space
      {"\uFEFF\u00AD\u2060", false},        // format characters
      {"\u115F", false},                    // a letter, but default-ignorable (Hangul filler)
      {"\u0301\u0308\u034F", false},        // non-spacing marks alone
      {"\u20DD", false},                    // enclosing mark
      {"\u0378", false},                    // unassigned
      {"\x01\x7F", false},                  // controls
      {"\uE000", true},                     // private use
      {"\u0903", true},                     // spacing mark
      {"a", true},
      {"7", true},
      {".", true},
      {"\U0001F600", true},
      {" \u200B x", true},  // the first visible scalar decides, wherever it is
      {"\xFF", true},       // not UTF-8: shown as a replacement character
  };
  for (const Case& c : cases) {
    EXPECT_EQ(rendersAsVisibleText(c.text), c.visible) << c.text;
    EXPECT_EQ(TunnelFailureReason(c.text).rendersAsVisibleText(), c.visible) << c.text;
  }
}

TEST(TunnelState, ConstructorsClampTheAttemptAndReplaceInvisibleReasons) {
  const std::pair<std::int64_t, std::int64_t> attempts[] = {
      {INT64_MIN, 1}, {-5, 1}, {0, 1}, {1, 1}, {2, 2}, {9998, 9998}, {9999, 9999}, {10000, 9999}, {INT64_MAX, 9999},
  };
  for (const auto& [given, kept] : attempts) {
    const TunnelState state = TunnelState::reconnecting(berlinServer, given);
    EXPECT_EQ(state.attempt(), kept) << given;
    EXPECT_EQ(state.server(), berlinServer);
    EXPECT_FALSE(state.sinceUnixMillis().has_value());
  }
  EXPECT_EQ(TunnelState::maxReconnectAttempt, 9999);

  const std::pair<std::optional<TunnelFailureReason>, TunnelFailureReason> reasons[] = {
      {std::nullopt, TunnelFailureReason::generic},
      {TunnelFailureReason(""), TunnelFailureReason::generic},
      {TunnelFailureReason("  \n"), TunnelFailureReason::generic},
      {TunnelFailureReason("\u200B"), TunnelFailureReason::generic},
      {TunnelFailureReason("session_expired"), TunnelFailureReason::sessionExpired},
      {TunnelFailureReason("Blocked"), TunnelFailureReason("Blocked")},
      {TunnelFailureReason("\uE000"), TunnelFailureReason("\uE000")},
  };
  for (const auto& [given, kept] : reasons) {
    const TunnelState state = TunnelState::failed(given);
    EXPECT_EQ(state.failureReason(), kept) << kept.rawValue;
    EXPECT_EQ(state.kind(), TunnelStateKind::failed);
  }
}

TEST(TunnelState, TextsCompareAndHashAsUnicodeText) {
  const TunnelServer composed{"ch-1", "Z\u00FCrich", "CH"};
  const TunnelServer decomposed{"ch-1", "Zu\u0308rich", "CH"};
  EXPECT_EQ(composed, decomposed);
  EXPECT_EQ(std::hash<TunnelServer>{}(composed), std::hash<TunnelServer>{}(decomposed));
  EXPECT_NE(composed, (TunnelServer{"ch-1", "Zurich", "CH"}));
  // Members are not interchangeable.
  EXPECT_NE((TunnelServer{"a", "b", "c"}), (TunnelServer{"b", "a", "c"}));

  const TunnelFailureReason composedReason("caf\u00E9");
  const TunnelFailureReason decomposedReason("cafe\u0301");
  EXPECT_EQ(composedReason, decomposedReason);
  EXPECT_EQ(std::hash<TunnelFailureReason>{}(composedReason), std::hash<TunnelFailureReason>{}(decomposedReason));

  EXPECT_EQ(TunnelState::connecting(composed), TunnelState::connecting(decomposed));
  EXPECT_EQ(TunnelState::failed(composedReason), TunnelState::failed(decomposedReason));
  std::unordered_set<TunnelState> states{TunnelState::connecting(composed), TunnelState::connecting(decomposed),
                                         TunnelState::failed(composedReason), TunnelState::failed(decomposedReason),
                                         TunnelState::disconnected};
  EXPECT_EQ(states.size(), 3u);

  EXPECT_NE(TunnelState::connecting(berlinServer), TunnelState::disconnecting(berlinServer));
  EXPECT_NE(TunnelState::connected(berlinServer, 1), TunnelState::connected(berlinServer, 2));
  EXPECT_NE(TunnelState::reconnecting(berlinServer, 1), TunnelState::reconnecting(berlinServer, 2));
}

TEST(TunnelStateJSON, WritesMembersInOrderAndLeavesAbsentOnesOut) {
  const std::pair<TunnelState, std::string> cases[] = {
      {TunnelState::disconnected, R"({"kind":"disconnected"})"},
      {TunnelState::connecting(berlinServer), R"({"kind":"connecting","server":S})"},
      {TunnelState::connected(berlinServer, 1700000000123), R"({"kind":"connected","server":S,"sinceUnixMillis":1700000000123})"},
      {TunnelState::connected(berlinServer, INT64_MIN), R"({"kind":"connected","server":S,"sinceUnixMillis":-9223372036854775808})"},
      {TunnelState::reconnecting(berlinServer, 3), R"({"kind":"reconnecting","server":S,"attempt":3})"},
      {TunnelState::disconnecting(berlinServer), R"({"kind":"disconnecting","server":S})"},
      {TunnelState::failed(std::nullopt), R"({"kind":"failed","failureReason":"generic"})"},
      {TunnelState::failed(TunnelFailureReason("a/\"b\"")), R"({"kind":"failed","failureReason":"a\/\"b\""})"},
  };
  for (const auto& [state, expected] : cases) {
    const std::string written = json::encode(state);
    EXPECT_EQ(written, withServer(expected));
    EXPECT_EQ(json::decode<TunnelState>(written), state) << written;
  }
}

TEST(TunnelStateJSON, ReadsValidCombinations) {
  const std::pair<std::string, TunnelState> cases[] = {
      {R"({"kind":"disconnected"})", TunnelState::disconnected},
      {R"({"kind":"disconnected","server":null,"sinceUnixMillis":null,"attempt":null,"failureReason":null})",
       TunnelState::disconnected},
      {R"({"kind":"connecting","server":S,"extra":{"kind":"failed"},"Attempt":3})", TunnelState::connecting(berlinServer)},
      {R"({"sinceUnixMillis":1500.0,"server":S,"kind":"connected"})", TunnelState::connected(berlinServer, 1500)},
      {R"({"kind":"disconnecting","server":S})", TunnelState::disconnecting(berlinServer)},
      // The attempt is clamped, not refused.
      {R"({"kind":"reconnecting","server":S,"attempt":0})", TunnelState::reconnecting(berlinServer, 1)},
      {R"({"kind":"reconnecting","server":S,"attempt":-4})", TunnelState::reconnecting(berlinServer, 1)},
      {R"({"kind":"reconnecting","server":S,"attempt":9999})", TunnelState::reconnecting(berlinServer, 9999)},
      {R"({"kind":"reconnecting","server":S,"attempt":12000})", TunnelState::reconnecting(berlinServer, 9999)},
      // A missing or invisible reason reads as generic.
      {R"({"kind":"failed"})", TunnelState::failed(TunnelFailureReason::generic)},
      {R"({"kind":"failed","failureReason":null})", TunnelState::failed(TunnelFailureReason::generic)},
      {R"({"kind":"failed","failureReason":""})", TunnelState::failed(TunnelFailureReason::generic)},
      {R"({"kind":"failed","failureReason":" \n  "})", TunnelState::failed(TunnelFailureReason::generic)},
      {R"({"kind":"failed","failureReason":"\u200b"})", TunnelState::failed(TunnelFailureReason::generic)},
      {R"({"kind":"failed","failureReason":"\u0301\u0302"})", TunnelState::failed(TunnelFailureReason::generic)},
      {R"({"kind":"failed","failureReason":"\ue000"})", TunnelState::failed(TunnelFailureReason("\uE000"))},
      {R"({"kind":"failed","failureReason":"rate_limited"})", TunnelState::failed(TunnelFailureReason("rate_limited"))},
  };
  for (const auto& [text, expected] : cases) {
    const std::string document = withServer(text);
    EXPECT_EQ(json::decode<TunnelState>(document), expected) << document;
  }
  const TunnelState clamped = json::decode<TunnelState>(withServer(R"({"kind":"reconnecting","server":S,"attempt":12000})"));
  EXPECT_EQ(clamped.attempt(), 9999);
  EXPECT_EQ(json::decode<TunnelState>(R"({"kind":"failed","failureReason":"  "})").failureReason()->rawValue, "generic");
}

TEST(TunnelStateJSON, RefusesInvalidCombinationsWithTheirTexts) {
  struct Case {
    const char* json;
    const char* description;
  };
  const Case cases[] = {
      {R"({"kind":"disconnected","failureReason":"blocked"})",
       R"(invalid TunnelState: disconnected carries no server, start time, attempt or reason. kind=disconnected server=nil sinceUnixMillis=nil attempt=nil failureReason="blocked")"},
      {R"({"kind":"disconnected","server":S})",
       "invalid TunnelState: disconnected carries no server, start time, attempt or reason. kind=disconnected server=set sinceUnixMillis=nil attempt=nil failureReason=nil"},
      {R"({"kind":"disconnected","failureReason":""})",
       R"(invalid TunnelState: disconnected carries no server, start time, attempt or reason. kind=disconnected server=nil sinceUnixMillis=nil attempt=nil failureReason="")"},
      {R"({"kind":"connecting"})",
       "invalid TunnelState: connecting requires a server. kind=connecting server=nil sinceUnixMillis=nil attempt=nil failureReason=nil"},
      {R"({"kind":"connecting","sinceUnixMillis":7})",
       "invalid TunnelState: connecting requires a server. kind=connecting server=nil sinceUnixMillis=7 attempt=nil failureReason=nil"},
      {R"({"kind":"connecting","server":S,"sinceUnixMillis":1500,"attempt":2})",
       "invalid TunnelState: connecting carries only a server. kind=connecting server=set sinceUnixMillis=1500 attempt=2 failureReason=nil"},
      {R"({"kind":"connected","sinceUnixMillis":5})",
       "invalid TunnelState: connected requires a server. kind=connected server=nil sinceUnixMillis=5 attempt=nil failureReason=nil"},
      {R"({"kind":"connected","server":S})",
       "invalid TunnelState: connected requires sinceUnixMillis. kind=connected server=set sinceUnixMillis=nil attempt=nil failureReason=nil"},
      // The checks run in order: the missing start time is reported, not the extra attempt.
      {R"({"kind":"connected","server":S,"attempt":2})",
       "invalid TunnelState: connected requires sinceUnixMillis. kind=connected server=set sinceUnixMillis=nil attempt=2 failureReason=nil"},
      {R"({"kind":"connected","server":S,"sinceUnixMillis":-7,"failureReason":"x"})",
       R"(invalid TunnelState: connected carries only a server and a start time. kind=connected server=set sinceUnixMillis=-7 attempt=nil failureReason="x")"},
      {R"({"kind":"reconnecting","attempt":1})",
       "invalid TunnelState: reconnecting requires a server. kind=reconnecting server=nil sinceUnixMillis=nil attempt=1 failureReason=nil"},
      {R"({"kind":"reconnecting","server":S,"sinceUnixMillis":3})",
       "invalid TunnelState: reconnecting requires an attempt. kind=reconnecting server=set sinceUnixMillis=3 attempt=nil failureReason=nil"},
      // The attempt is shown as read, before clamping.
      {R"({"kind":"reconnecting","server":S,"attempt":12000,"sinceUnixMillis":1})",
       "invalid TunnelState: reconnecting carries only a server and an attempt. kind=reconnecting server=set sinceUnixMillis=1 attempt=12000 failureReason=nil"},
      {R"({"kind":"reconnecting","server":S,"attempt":0,"failureReason":"generic"})",
       R"(invalid TunnelState: reconnecting carries only a server and an attempt. kind=reconnecting server=set sinceUnixMillis=nil attempt=0 failureReason="generic")"},
      {R"({"kind":"disconnecting"})",
       "invalid TunnelState: disconnecting requires a server. kind=disconnecting server=nil sinceUnixMillis=nil attempt=nil failureReason=nil"},
      {R"({"kind":"disconnecting","server":S,"attempt":-3})",
       "invalid TunnelState: disconnecting carries only a server. kind=disconnecting server=set sinceUnixMillis=nil attempt=-3 failureReason=nil"},
      {R"({"kind":"failed","server":S,"failureReason":"tun_failed"})",
       R"(invalid TunnelState: failed carries only a reason. kind=failed server=set sinceUnixMillis=nil attempt=nil failureReason="tun_failed")"},
      {R"({"kind":"failed","sinceUnixMillis":1})",
       "invalid TunnelState: failed carries only a reason. kind=failed server=nil sinceUnixMillis=1 attempt=nil failureReason=nil"},
      {R"({"kind":"failed","attempt":9223372036854775807})",
       "invalid TunnelState: failed carries only a reason. kind=failed server=nil sinceUnixMillis=nil attempt=9223372036854775807 failureReason=nil"},
      // The reason is shown in its quoted debug form.
      {R"({"kind":"disconnected","failureReason":"a\"b\\c\n'\u0001\tZ\u00fcrich"})",
       "invalid TunnelState: disconnected carries no server, start time, attempt or reason. kind=disconnected server=nil sinceUnixMillis=nil attempt=nil failureReason=\"a\\\"b\\\\c\\n\\'\\u{1}\\tZ\u00FCrich\""},
  };
  for (const Case& c : cases) {
    const std::string document = withServer(c.json);
    const json::DecodingError e = decodeError(document);
    EXPECT_EQ(e.kind(), json::DecodingErrorKind::dataCorrupted) << document;
    EXPECT_TRUE(e.codingPath().empty()) << document;
    EXPECT_EQ(e.debugDescription(), c.description) << document;
  }
}

TEST(TunnelStateJSON, CombinationErrorSitsAtTheStateObjectsOwnPath) {
  try {
    json::decode<std::vector<TunnelState>>(R"([{"kind":"disconnected"},{"kind":"connecting"}])");
    FAIL() << "decoded";
  } catch (const json::DecodingError& e) {
    EXPECT_EQ(e.kind(), json::DecodingErrorKind::dataCorrupted);
    EXPECT_EQ(json::describe(e.codingPath()), "Index 1");
  }
}

TEST(TunnelStateJSON, ReaderErrorsComeBeforeCombinationChecks) {
  struct Case {
    const char* json;
    json::DecodingErrorKind kind;
    const char* path;
  };
  using K = json::DecodingErrorKind;
  const Case cases[] = {
      {R"({})", K::keyNotFound, ""},
      {R"({"server":S})", K::keyNotFound, ""},
      {R"([])", K::typeMismatch, ""},
      {R"({"kind":null})", K::valueNotFound, "kind"},
      {R"({"kind":1})", K::typeMismatch, "kind"},
      {R"({"kind":"Connected","server":S,"sinceUnixMillis":1})", K::dataCorrupted, "kind"},
      {R"({"kind":"connecting","server":"de-1"})", K::typeMismatch, "server"},
      {R"({"kind":"connecting","server":{"id":"de-1","city":"Berlin"}})", K::keyNotFound, "server"},
      {R"({"kind":"connecting","server":{"id":"de-1","city":null,"countryCode":"DE"}})", K::valueNotFound, "server.city"},
      {R"({"kind":"connected","server":S,"sinceUnixMillis":"1500"})", K::typeMismatch, "sinceUnixMillis"},
      {R"({"kind":"connected","server":S,"sinceUnixMillis":1.5})", K::dataCorrupted, "sinceUnixMillis"},
      {R"({"kind":"reconnecting","server":S,"attempt":1e30})", K::dataCorrupted, "attempt"},
      {R"({"kind":"reconnecting","server":S,"attempt":true})", K::typeMismatch, "attempt"},
      // Valid kinds whose combination is wrong still report the bad member first.
      {R"({"kind":"disconnected","attempt":"x"})", K::typeMismatch, "attempt"},
      {R"({"kind":"failed","failureReason":5})", K::typeMismatch, "failureReason"},
      {R"({"kind":"failed")", K::dataCorrupted, ""},
  };
  for (const Case& c : cases) {
    const std::string document = withServer(c.json);
    const json::DecodingError e = decodeError(document);
    EXPECT_EQ(e.kind(), c.kind) << document << ": " << e.debugDescription();
    EXPECT_EQ(json::describe(e.codingPath()), c.path) << document;
    EXPECT_EQ(e.debugDescription().find("invalid TunnelState"), std::string::npos) << document;
  }
  EXPECT_EQ(decodeError(R"({"kind":"Connected"})").debugDescription(),
            "Cannot initialize TunnelStateKind from invalid String value Connected");
}

}  // namespace
}  // namespace vesk
