#include <latch>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "VeskKit/tunnel_config/wire/RealityConnectBlock.hpp"
#include "platform/net/Base64.hpp"
#include "tests/support/TunnelSecrets.hpp"

namespace vesk {
namespace {

const std::string goodKey = platform::base64::encodeURLNoPad(testing::realityKeyBytes);

RealityConnectBlock valid(std::optional<RealityXhttpBlock> xhttp = std::nullopt) {
  return RealityConnectBlock(443, testing::realitySNI, goodKey, testing::realityUUID, std::nullopt, std::move(xhttp));
}

std::string repeated(std::string_view unit, std::size_t times) {
  std::string out;
  for (std::size_t i = 0; i < times; ++i) out += unit;
  return out;
}

struct Case {
  const char* name;
  RealityConnectBlock block;
  std::optional<RealityValidationError> expected;
};

template <class Edit>
RealityConnectBlock with(Edit edit) {
  RealityConnectBlock block = valid();
  edit(block);
  return block;
}

RealityConnectBlock withSNI(std::string sni) {
  return with([&](RealityConnectBlock& b) { b.sni = std::move(sni); });
}

RealityConnectBlock withKey(std::string key) {
  return with([&](RealityConnectBlock& b) { b.serverPubkey = std::move(key); });
}

RealityConnectBlock withUUID(std::string uuid) {
  return with([&](RealityConnectBlock& b) { b.uuid = std::move(uuid); });
}

RealityConnectBlock withXhttp(std::string path, std::string mode) {
  return valid(RealityXhttpBlock(std::move(path), std::move(mode)));
}

std::optional<RealityValidationError> error(const char* field, const char* why) {
  return RealityValidationError(field, why);
}

TEST(RealityParamsValidationTests, ListenPortAndServerName) {
  // 63-character labels are the longest the hostname pattern takes.
  const std::string label63 = repeated("a", 63);
  const std::string name253 = label63 + "." + label63 + "." + label63 + "." + repeated("b", 61);
  ASSERT_EQ(name253.size(), 253u);
  const Case cases[] = {
      {"valid", valid(), std::nullopt},
      {"port 0", with([](RealityConnectBlock& b) { b.listenPort = 0; }), error("ListenPort", "below min")},
      {"port -443", with([](RealityConnectBlock& b) { b.listenPort = -443; }), error("ListenPort", "below min")},
      {"port 65535", with([](RealityConnectBlock& b) { b.listenPort = 65535; }), std::nullopt},
      {"port 65536", with([](RealityConnectBlock& b) { b.listenPort = 65536; }), error("ListenPort", "above max")},
      {"port before name", with([](RealityConnectBlock& b) { b.listenPort = 0; b.sni = ""; }),
       error("ListenPort", "below min")},
      {"empty name", withSNI(""), error("SNI", "empty")},
      {"one label", withSNI("localhost"), error("SNI", "not a valid hostname")},
      {"two labels", withSNI("a.b"), std::nullopt},
      {"mixed case and digits", withSNI("CDN-1.Example.COM"), std::nullopt},
      {"253 characters", withSNI(name253), std::nullopt},
      {"254 characters", withSNI(name253 + "b"), error("SNI", "too long")},
      {"too long before pattern", withSNI(repeated("_", 254)), error("SNI", "too long")},
      {"64-character label", withSNI(repeated("a", 64) + ".example"), error("SNI", "not a valid hostname")},
      {"label starting with -", withSNI("-a.example"), error("SNI", "not a valid hostname")},
      {"label ending with -", withSNI("a-.example"), error("SNI", "not a valid hostname")},
      {"trailing dot", withSNI("a.example."), error("SNI", "not a valid hostname")},
      {"empty label", withSNI("a..example"), error("SNI", "not a valid hostname")},
      {"underscore", withSNI("a_b.example"), error("SNI", "not a valid hostname")},
      {"port in name", withSNI("a.example:443"), error("SNI", "not a valid hostname")},
      {"trailing line break", withSNI("a.example\n"), error("SNI", "not a valid hostname")},
      {"leading line break", withSNI("\na.example"), error("SNI", "not a valid hostname")},
      {"inner line break", withSNI("a.example\nb.example"), error("SNI", "not a valid hostname")},
      {"trailing NUL", withSNI(std::string("a.example\0", 10)), error("SNI", "not a valid hostname")},
      {"non-ASCII name", withSNI("пример.рф"), error("SNI", "not a valid hostname")},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.block.validate(), c.expected) << c.name;
  }
}

TEST(RealityParamsValidationTests, ServerNameLengthCountsUserPerceivedCharacters) {
  // 200 "é" as "e" and a combining accent: 600 bytes, 200 characters, so not
  // too long, merely no hostname.
  const std::string decomposed = repeated("e\xCC\x81", 100) + "." + repeated("e\xCC\x81", 99);
  ASSERT_GT(decomposed.size(), 253u);
  EXPECT_EQ(withSNI(decomposed).validate(), error("SNI", "not a valid hostname"));
  EXPECT_EQ(withSNI(repeated("e\xCC\x81", 254)).validate(), error("SNI", "too long"));
}

TEST(RealityParamsValidationTests, ServerKeyIsOnly32BytesOfUnpaddedURLSafeBase64) {
  const std::string standard = platform::base64::encode(testing::keyBytes(0xfb));
  ASSERT_NE(standard.substr(0, 43).find_first_of("+/"), std::string::npos);
  // The last character carries two bits beyond the 32 bytes; set one.
  const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
  std::string strayBits = goodKey;
  strayBits.back() = alphabet[alphabet.find(strayBits.back()) | 1];
  const Case cases[] = {
      {"43 URL-safe characters", valid(), std::nullopt},
      {"44 with one pad", withKey(goodKey + "="), error("ServerPubkey", "not valid base64")},
      {"standard padded", withKey(standard), error("ServerPubkey", "not valid base64")},
      {"44 without pad", withKey(goodKey + "A"), error("ServerPubkey", "wrong length")},
      {"\"+\" or \"/\"", withKey(standard.substr(0, 43)), error("ServerPubkey", "not valid base64")},
      {"empty", withKey(""), error("ServerPubkey", "wrong length")},
      {"42 characters", withKey(goodKey.substr(0, 42)), error("ServerPubkey", "wrong length")},
      {"41 characters", withKey(goodKey.substr(0, 41)), error("ServerPubkey", "not valid base64")},
      {"two pads on 42", withKey(goodKey.substr(0, 42) + "=="), error("ServerPubkey", "wrong length")},
      {"three pads", withKey(goodKey + "==="), error("ServerPubkey", "not valid base64")},
      {"blank inside", withKey(goodKey.substr(0, 20) + " " + goodKey.substr(21)),
       error("ServerPubkey", "not valid base64")},
      {"stray bits", withKey(strayBits), error("ServerPubkey", "not valid base64")},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.block.validate(), c.expected) << c.name;
  }
}

TEST(RealityParamsValidationTests, UserIdAndXhttpPart) {
  const Case cases[] = {
      {"upper-case uuid", withUUID("6F1C2A3B-4D5E-4F60-8A7B-9C0D1E2F3A4B"), std::nullopt},
      {"uuid without dashes", withUUID("6f1c2a3b4d5e4f608a7b9c0d1e2f3a4b"), error("UUID", "not a valid uuid")},
      {"uuid in braces", withUUID("{6f1c2a3b-4d5e-4f60-8a7b-9c0d1e2f3a4b}"), error("UUID", "not a valid uuid")},
      {"uuid with g", withUUID("6f1c2a3b-4d5e-4f60-8a7b-9c0d1e2f3a4g"), error("UUID", "not a valid uuid")},
      {"uuid with line break", withUUID(testing::realityUUID + "\n"), error("UUID", "not a valid uuid")},
      {"empty uuid", withUUID(""), error("UUID", "not a valid uuid")},
      {"uuid before xhttp", RealityConnectBlock(443, "a.example", goodKey, "x", std::nullopt,
                                                RealityXhttpBlock("", "")),
       error("UUID", "not a valid uuid")},
      {"xhttp valid", withXhttp("/0123456789abcdef", "packet-up"), std::nullopt},
      {"stream-up", withXhttp("/0123456789abcdef", "stream-up"), std::nullopt},
      {"stream-one", withXhttp("/0123456789abcdef", "stream-one"), std::nullopt},
      {"upper-case hex in path", withXhttp("/0123456789ABCDEF", "packet-up"), error("XhttpPath", "not /<16 hex>")},
      {"15 hex digits", withXhttp("/0123456789abcde", "packet-up"), error("XhttpPath", "not /<16 hex>")},
      {"17 hex digits", withXhttp("/0123456789abcdef0", "packet-up"), error("XhttpPath", "not /<16 hex>")},
      {"no slash", withXhttp("0123456789abcdef", "packet-up"), error("XhttpPath", "not /<16 hex>")},
      {"path with line break", withXhttp("/0123456789abcdef\n", "packet-up"), error("XhttpPath", "not /<16 hex>")},
      {"path before mode", withXhttp("/x", "auto"), error("XhttpPath", "not /<16 hex>")},
      {"unknown mode", withXhttp("/0123456789abcdef", "auto"), error("XhttpMode", "not a known mode")},
      {"mode in upper case", withXhttp("/0123456789abcdef", "Packet-Up"), error("XhttpMode", "not a known mode")},
      {"empty mode", withXhttp("/0123456789abcdef", ""), error("XhttpMode", "not a known mode")},
      {"fingerprint unchecked", with([](RealityConnectBlock& b) { b.fingerprint = "netscape"; }), std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.block.validate(), c.expected) << c.name;
  }
}

TEST(RealityParamsValidationTests, ErrorsNameTheFieldButNeverItsValue) {
  EXPECT_EQ(RealityValidationError("SNI", "empty").description(), "realityparams: SNI empty");
  const auto secrets = testing::connectAnswerSecrets();
  const RealityConnectBlock blocks[] = {
      withSNI(testing::realitySNI + "."),
      withKey(goodKey + "="),
      withUUID(testing::realityUUID + "0"),
      withXhttp(testing::xhttpPath + "0", "auto"),
  };
  for (const RealityConnectBlock& block : blocks) {
    const std::optional<RealityValidationError> e = block.validate();
    ASSERT_TRUE(e);
    testing::expectNoSecretIn({e->description(), e->field, e->why, ::testing::PrintToString(*e)}, secrets);
  }
}

TEST(RealityParamsValidationTests, ChecksRunFromManyThreadsAtOnce) {
  // The patterns are built by whichever thread comes first; every thread
  // must see them whole and get the same answers.
  constexpr int threads = 8;
  std::latch start(threads);
  std::vector<std::thread> workers;
  std::vector<int> failures(threads, 0);
  for (int t = 0; t < threads; ++t) {
    workers.emplace_back([&, t] {
      start.arrive_and_wait();
      for (int i = 0; i < 200; ++i) {
        if (valid(RealityXhttpBlock("/0123456789abcdef", "stream-up")).validate()) ++failures[t];
        if (withSNI("nohost").validate() != error("SNI", "not a valid hostname")) ++failures[t];
        if (withUUID("x").validate() != error("UUID", "not a valid uuid")) ++failures[t];
      }
    });
  }
  for (std::thread& worker : workers) worker.join();
  for (int t = 0; t < threads; ++t) EXPECT_EQ(failures[t], 0) << "thread " << t;
}

}  // namespace
}  // namespace vesk
