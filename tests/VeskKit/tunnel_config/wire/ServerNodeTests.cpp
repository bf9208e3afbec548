/*
 * Checks how the server list is read from JSON and written back. A document goes through
 * ServersResponse to its ServerNode entries, each with an optional proxy advert. Reading is strict
 * about presence and type but not about values, and one bad node fails the whole list. The tests
 * start from one complete node and edit single members of it, so a failure points to that member.
 * Writing is compared as exact text, which fixes the key order, and is then read back.
 */
#include "VeskKit/tunnel_config/wire/ServerNode.hpp"

#include <gtest/gtest.h>

#include "VeskKit/foundations/VeskJSON.hpp"
#include "VeskKit/tunnel_config/wire/ServersResponse.hpp"
#include "tests/support/WireDocument.hpp"

namespace vesk {
namespace {

using testing::Document;
using testing::decodeWire;
using testing::decodingFailure;
using testing::edited;

// Holds the optional members as well as the required ones, because the tests remove or replace
// members from here. Changing a value also means changing the expectations that repeat it, such as
// the city names.
Document fullNode() {
  return {
      {"node_id", "fra-01"},
      {"region", "eu-central"},
      {"country", "DE"},
      {"display_name", "Frankfurt"},
      {"city_ru", "Франкфурт"},
      {"lat", 50.1109},
      {"lon", 8.6821},
      {"endpoint_ipv4", "203.0.113.7"},
      {"wg_listen_port", 51820},
      {"probe_port", 9100},
      {"heartbeat_age_seconds", 4},
      {"protocols", {"wireguard", "amneziawg"}},
      {"proxy", {{"port", 8443}, {"cert_expires_at", "2030-01-02T03:04:05Z"}}},
  };
}

Document list(const Document& node) {
  return {{"servers", {node}}};
}

// Decodes through the whole list, so the node takes the same path as in a real response. at(0)
// throws on an empty list instead of reading past its end.
ServerNode node(const Document& document) {
  return decodeWire<ServersResponse>(list(document)).servers.at(0);
}

TEST(ServerNodeTests, ReadsEveryMemberInTheControlPlanesOrder) {
  Document second = fullNode();
  second["node_id"] = "ams-02";
  // The first and third entries are identical and the second differs, so one list shows both that
  // order is kept and that repeated nodes are not merged.
  const ServersResponse response = decodeWire<ServersResponse>({{"servers", {fullNode(), second, fullNode()}}});
  ASSERT_EQ(response.servers.size(), 3u);
  EXPECT_EQ(response.servers[1].nodeID, "ams-02");
  // Duplicates stay.
  EXPECT_EQ(response.servers[0], response.servers[2]);

  const ServerNode& n = response.servers[0];
  EXPECT_EQ(n.nodeID, "fra-01");
  EXPECT_EQ(n.region, "eu-central");
  EXPECT_EQ(n.country, "DE");
  EXPECT_EQ(n.displayName, "Frankfurt");
  EXPECT_EQ(n.cityRu, "Франкфурт");
  EXPECT_EQ(n.lat, 50.1109);
  EXPECT_EQ(n.lon, 8.6821);
  EXPECT_EQ(n.endpointIPv4, "203.0.113.7");
  EXPECT_EQ(n.wgListenPort, 51820);
  EXPECT_EQ(n.probePort, 9100);
  EXPECT_EQ(n.heartbeatAgeSeconds, 4);
  EXPECT_EQ(n.protocols, (std::vector<std::string>{"wireguard", "amneziawg"}));
  // Stops the test here if the proxy is absent, since the next lines dereference it.
  ASSERT_TRUE(n.proxy);
  EXPECT_EQ(n.proxy->port, 8443);
  EXPECT_EQ(n.proxy->certExpiresAt, *VeskJSON::rfc3339("2030-01-02T03:04:05Z"));
}

TEST(ServerNodeTests, AnEmptyListIsNoError) {
  EXPECT_TRUE(decodeWire<ServersResponse>({{"servers", Document::array()}}).servers.empty());
}

TEST(ServerNodeTests, EveryRequiredMemberMissingNullOrWrongTypedFailsTheNode) {
  // Each row pairs a member's path with a value of the wrong type; two keys reach inside the
  // proxy. 1893553445 is the fixture's own expiry in Unix seconds, so it is refused for being a
  // number and not for naming another time.
  testing::expectRequired<ServerNode>(fullNode(), {
                                                      {{"node_id"}, 7},
                                                      {{"region"}, true},
                                                      {{"country"}, Document::array()},
                                                      {{"display_name"}, Document::object()},
                                                      {{"endpoint_ipv4"}, 203},
                                                      {{"wg_listen_port"}, "51820"},
                                                      {{"probe_port"}, true},
                                                      {{"heartbeat_age_seconds"}, "4"},
                                                      {{"protocols"}, "wireguard"},
                                                      {{"proxy", "port"}, "8443"},
                                                      {{"proxy", "cert_expires_at"}, 1893553445},
                                                  });
  // The list itself is required too, and an object does not stand in for an array.
  testing::expectRequired<ServersResponse>(list(fullNode()), {{{"servers"}, Document::object()}});
}

TEST(ServerNodeTests, OneBadNodeFailsTheWholeListWithItsPath) {
  const auto failure = decodingFailure<ServersResponse>(
      {{"servers", {fullNode(), edited(fullNode(), {"wg_listen_port"}, "51820")}}});
  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->kind(), platform::json::DecodingErrorKind::typeMismatch);
  // The path counts from zero, so Index 1 is the second node, the edited one. Whoever reads the
  // error can find the bad member from this alone.
  EXPECT_EQ(platform::json::describe(failure->codingPath()), "servers.Index 1.wg_listen_port");

  // An entry that is no object fails the list, and so does one wrong element within a node's
  // protocols.
  EXPECT_TRUE(decodingFailure<ServersResponse>({{"servers", {fullNode(), 3}}}));
  EXPECT_TRUE(decodingFailure<ServersResponse>({{"servers", {edited(fullNode(), {"protocols"}, Document::array({"wireguard", 1}))}}}));
}

TEST(ServerNodeTests, ABodyThatIsNoServerListFails) {
  // The last two bodies begin like a valid list: one lacks its closing brace and the other has
  // text after it. A readable beginning is not enough.
  for (const char* body : {"", "null", "[]", "{\"servers\": []", "{\"servers\": [] } x"}) {
    EXPECT_THROW(VeskJSON::decoder().decode<ServersResponse>(body), platform::json::DecodingError) << body;
  }
}

TEST(ServerNodeTests, OptionalMembersMissingOrNullReadAsAbsent) {
  // Mixes the two forms of absence: city_ru and lon are removed, while lat and proxy are set to
  // null.
  const ServerNode bare = node(edited(edited(edited(edited(fullNode(), {"city_ru"}, std::nullopt), {"lat"}, Document(nullptr)),
                                             {"lon"}, std::nullopt),
                                      {"proxy"}, Document(nullptr)));
  EXPECT_FALSE(bare.cityRu);
  EXPECT_FALSE(bare.lat);
  EXPECT_FALSE(bare.lon);
  EXPECT_FALSE(bare.proxy);

  // A present optional of the wrong type is no absence.
  for (const char* key : {"city_ru", "lat", "lon", "proxy"}) {
    // An empty array is the wrong type for all four members, so the same edit serves for text,
    // numbers and the proxy object.
    const auto failure = decodingFailure<ServerNode>(edited(fullNode(), {key}, Document::array()));
    ASSERT_TRUE(failure) << key;
    EXPECT_EQ(failure->kind(), platform::json::DecodingErrorKind::typeMismatch) << key;
  }
  // Both proxy members are required, so an empty proxy is no proxy at all.
  EXPECT_TRUE(decodingFailure<ServerNode>(edited(fullNode(), {"proxy"}, Document::object())));
}

// Decoding checks types, not ranges. A latitude of 120, a port of -1 or 70000, a negative age and
// an empty id all pass through, so code that uses a node must check these values itself.
TEST(ServerNodeTests, ValuesAreCarriedUncheckedAndUnknownKeysIgnored) {
  Document odd = fullNode();
  odd["node_id"] = "";
  odd["wg_listen_port"] = -1;
  // The largest signed 64-bit value must arrive exactly; passing through a double would round it.
  odd["probe_port"] = 9223372036854775807LL;
  odd["heartbeat_age_seconds"] = -30;
  odd["protocols"] = {"", "WireGuard", "ipsec"};
  // Written as an integer on purpose: a whole number is accepted for a floating-point member and
  // reads as 120.0.
  odd["lat"] = 120;
  odd["proxy"]["port"] = 70000;
  odd["proxy"]["extra"] = {{"nested", true}};
  odd["capacity"] = "high";
  const ServerNode n = decodeWire<ServerNode>(odd);
  EXPECT_EQ(n.nodeID, "");
  EXPECT_EQ(n.wgListenPort, -1);
  EXPECT_EQ(n.probePort, INT64_MAX);
  EXPECT_EQ(n.heartbeatAgeSeconds, -30);
  EXPECT_EQ(n.protocols, (std::vector<std::string>{"", "WireGuard", "ipsec"}));
  EXPECT_EQ(n.lat, 120.0);
  EXPECT_EQ(n.proxy->port, 70000);
}

TEST(ServerNodeTests, CertificateExpiryIsRFC3339WithOrWithoutFraction) {
  struct Case {
    const char* text;
    bool reads;
  } cases[] = {
      {"2030-01-02T03:04:05Z", true},
      {"2030-01-02T03:04:05.250Z", true},
      {"2030-01-02T05:04:05+02:00", true},
      {"2030-01-02", false},
      {"2030-01-02 03:04:05Z", false},
  };
  for (const Case& c : cases) {
    // A null failure means the text was read. A date alone, or a blank in place of the T, is
    // refused, while a numeric offset such as +02:00 is accepted.
    const auto failure = decodingFailure<ServerNode>(edited(fullNode(), {"proxy", "cert_expires_at"}, c.text));
    EXPECT_EQ(!failure, c.reads) << c.text;
    if (failure) {
      // The value is a string, as required, but its content cannot be read, so the kind is
      // dataCorrupted and not typeMismatch. The message quotes the refused text.
      EXPECT_EQ(failure->kind(), platform::json::DecodingErrorKind::dataCorrupted) << c.text;
      EXPECT_EQ(failure->debugDescription(), std::string("expected RFC 3339 date, got \"") + c.text + "\"");
    }
  }
  // The fraction is kept and not merely tolerated: .250 must land a quarter second after the whole
  // second.
  EXPECT_EQ(node(edited(fullNode(), {"proxy", "cert_expires_at"}, "2030-01-02T03:04:05.250Z")).proxy->certExpiresAt,
            VeskJSON::rfc3339("2030-01-02T03:04:05Z")->addingTimeInterval(0.25));
}

// The language is compared exactly, so "RU" and "ru-RU" get the display name. Asking for "ru" also
// falls back to it when the Russian name is missing or empty, so the caller does not get a blank
// label.
TEST(ServerNodeTests, CityNameIsRussianOnlyForExactlyRu) {
  const ServerNode withRussian = decodeWire<ServerNode>(fullNode());
  const ServerNode emptyRussian = decodeWire<ServerNode>(edited(fullNode(), {"city_ru"}, ""));
  const ServerNode noRussian = decodeWire<ServerNode>(edited(fullNode(), {"city_ru"}, std::nullopt));
  struct Case {
    const ServerNode* node;
    std::optional<std::string> language;
    const char* expected;
  } cases[] = {
      {&withRussian, "ru", "Франкфурт"},  {&withRussian, "RU", "Frankfurt"},  {&withRussian, "ru-RU", "Frankfurt"},
      {&withRussian, "en", "Frankfurt"},  {&withRussian, std::nullopt, "Frankfurt"}, {&withRussian, "", "Frankfurt"},
      {&emptyRussian, "ru", "Frankfurt"}, {&noRussian, "ru", "Frankfurt"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.node->cityName(c.language), c.expected) << c.language.value_or("(none)");
  }
}

TEST(ServerNodeTests, WritesItsKeysInItsOwnOrderLeavingAbsentMembersOut) {
  // The expiry has half a second, which must be written with three digits, as 05.500Z.
  const ServerNode full("fra-01", "eu-central", "DE", "Frankfurt", "Франкфурт", 50.1109, 8.6821, "203.0.113.7", 51820,
                        9100, 4, {"wireguard", "xray-reality"},
                        ProxyAdvert(8443, *VeskJSON::rfc3339("2030-01-02T03:04:05.5Z")));
  // The written order differs from the fixture's order: region comes first and node_id only after
  // the proxy. Since the text is compared whole, moving a key in the encoder fails here.
  EXPECT_EQ(VeskJSON::encoder().encode(ServersResponse({full})),
            R"({"servers":[{"region":"eu-central","country":"DE","lat":50.1109,"lon":8.6821,)"
            R"("protocols":["wireguard","xray-reality"],"proxy":{"port":8443,"cert_expires_at":"2030-01-02T03:04:05.500Z"},)"
            R"("node_id":"fra-01","display_name":"Frankfurt","city_ru":"Франкфурт","endpoint_ipv4":"203.0.113.7",)"
            R"("wg_listen_port":51820,"probe_port":9100,"heartbeat_age_seconds":4}]})");

  // Leaves the four optional members empty. They vanish from the text, but the empty protocols
  // list is required and must still be written as [].
  const ServerNode bare("n", "r", "c", "d", std::nullopt, std::nullopt, std::nullopt, "192.0.2.1", 1, 2, 3, {},
                        std::nullopt);
  EXPECT_EQ(VeskJSON::encoder().encode(bare),
            R"({"region":"r","country":"c","protocols":[],"node_id":"n","display_name":"d",)"
            R"("endpoint_ipv4":"192.0.2.1","wg_listen_port":1,"probe_port":2,"heartbeat_age_seconds":3})");
  // Reading back what was written must give an equal node, both with the optional members absent
  // and with them present, including the half second of the expiry.
  EXPECT_EQ(decodeWire<ServerNode>(Document::parse(VeskJSON::encoder().encode(bare))), bare);
  EXPECT_EQ(decodeWire<ServerNode>(Document::parse(VeskJSON::encoder().encode(full))), full);
}

}  // namespace
}  // namespace vesk
