/*
 * Checks the text form of a keychain item from both sides: records are encoded and decoded again,
 * and hand-written JSON that strays from the format must be refused. The record() helper gives its
 * records one fixed id, and most of the hand-written texts spell out an id of the same repeated
 * byte. The tests only pass text in and out and open no item file themselves.
 */
#include "platform/keychain/KeychainItemFile.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vesk::platform {
namespace {

// The encoded buffer is a temporary, so its view has to be turned into a string within this one
// expression.
std::string encoded(const KeychainItemRecord& record) { return string(KeychainItemFile::encode(record).view()); }

KeychainItemRecord record(KeychainQuery query, std::string secret) {
  return {std::move(query), Bytes(KeychainReference::idSize, 0xab), SecureBytes(bytes(secret))};
}

TEST(KeychainItemFileTests, EveryRecordReadsBackAsWritten) {
  // The factory is given no accessibility, so it is set on the query afterwards; this is the one
  // record here that sets it.
  auto accessible = KeychainQuery::genericPassword("svc", "acct");
  accessible.accessible = KeychainAccessibility::afterFirstUnlockThisDeviceOnly;
  // The rows cover what JSON text handles badly: quotes, backslashes and a newline in the address,
  // a secret and a tag with bytes that are not valid UTF-8, and fields that are empty but present.
  const std::vector<KeychainItemRecord> records = {
      record(KeychainQuery::genericPassword("app.vesk.session.v1", "control-plane"), R"({"jwt":"x"})"),
      record(KeychainQuery::genericPassword("quote \" back \\ slash /", "line\nfeed", ""), std::string("\0\xff", 2)),
      record(KeychainQuery::genericPassword("", "", "K3PQ8W2ZRN.app.vesk"), ""),
      record(KeychainQuery::key(Bytes{0x00, 0xff, 0x10}, "group"), "der"),
      record(accessible, "s"),
  };
  for (const auto& original : records) {
    const auto text = encoded(original);
    const auto decoded = KeychainItemFile::decode(text);
    ASSERT_TRUE(decoded) << text;
    EXPECT_EQ(decoded->query.identity(), original.query.identity()) << text;
    EXPECT_EQ(decoded->query.accessible, original.query.accessible) << text;
    EXPECT_EQ(decoded->id, original.id);
    EXPECT_EQ(decoded->secret, original.secret) << text;
  }
}

TEST(KeychainItemFileTests, TheAccessGroupIsLeftOutOnlyWhenAbsent) {
  // Presence of the member is what tells no group from the empty group. Writing "" for both, or
  // leaving both out, would merge two different addresses when the file is read back.
  EXPECT_EQ(encoded(record(KeychainQuery::genericPassword("s", "a"), "x")).find("accessGroup"), std::string::npos);
  EXPECT_NE(encoded(record(KeychainQuery::genericPassword("s", "a", ""), "x")).find(R"("accessGroup":"")"),
            std::string::npos);
}

TEST(KeychainItemFileTests, AnythingButAnItemFileIsRefused) {
  const std::string id = R"("id":"abababababababababababababababab")";
  // A good beginning that stops after a comma. Rows add an id and data to it, so that what they
  // change is the only thing wrong with the text.
  const std::string head = R"({"version":1,"class":"generic-password","service":"s","account":"a",)";
  const std::vector<std::pair<std::string, std::string>> texts = {
      {"empty", ""},
      {"not JSON", "item"},
      {"an array", "[1]"},
      {"truncated", head + id},
      {"version 2", R"({"version":2,"class":"generic-password","service":"s","account":"a",)" + id + R"(,"data":""})"},
      {"version as text", R"({"version":"1","class":"key","tag":"00",)" + id + R"(,"data":""})"},
      {"unknown class", R"({"version":1,"class":"certificate","service":"s","account":"a",)" + id + R"(,"data":""})"},
      {"no account", R"({"version":1,"class":"generic-password","service":"s",)" + id + R"(,"data":""})"},
      {"a key with a service", R"({"version":1,"class":"key","tag":"00","service":"s",)" + id + R"(,"data":""})"},
      {"a tag that is not hex", R"({"version":1,"class":"key","tag":"0g",)" + id + R"(,"data":""})"},
      {"a null group", head + R"("accessGroup":null,)" + id + R"(,"data":""})"},
      {"a number as group", head + R"("accessGroup":5,)" + id + R"(,"data":""})"},
      {"an unknown accessibility", head + R"("accessible":"always",)" + id + R"(,"data":""})"},
      {"a short id", head + R"("id":"abab","data":""})"},
      {"an upper-case id", head + R"("id":"ABABABABABABABABABABABABABABABAB","data":""})"},
      {"data that is not base64", head + id + R"(,"data":"a b="})"},
      {"data without padding", head + id + R"(,"data":"YQ"})"},
      {"a nested member", head + id + R"(,"data":"","extra":{"a":1}})"},
      {"a repeated member", head + id + R"(,"data":"","data":""})"},
      {"a service with NUL", R"({"version":1,"class":"generic-password","service":"a\u0000b","account":"a",)" + id +
                                 R"(,"data":""})"},
      {"trailing text", head + id + R"(,"data":""} x)"},
  };
  // Refusal is an empty result, not an exception, and the row's name tells which departure was let
  // through.
  for (const auto& [what, text] : texts) EXPECT_FALSE(KeychainItemFile::decode(text)) << what;
  // The counterpart to the rows above: with its padding, "YQ==" is accepted where "YQ" was not,
  // and an unknown member holding plain text is passed over where a nested one was refused.
  EXPECT_TRUE(KeychainItemFile::decode(head + id + R"(,"data":"YQ==","note":"ignored"})")) << "unknown members";
  // One character over the limit, the smallest size that must be turned away for length.
  EXPECT_FALSE(KeychainItemFile::decode(std::string(KeychainItemFile::maxSize + 1, ' ')));
}

}  // namespace
}  // namespace vesk::platform
