#include "VeskKit/support/calls/SupportMultipartBody.hpp"

#include <cstdint>
#include <optional>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "platform/core/UUID.hpp"
#include "tests/support/net/MultipartForm.hpp"

namespace vesk {
namespace {

std::string bodyText(const platform::Bytes& bytes) { return platform::string(bytes); }

platform::Bytes everyByte() {
  platform::Bytes bytes;
  for (int i = 0; i < 256; ++i) bytes.push_back(static_cast<std::uint8_t>(i));
  return bytes;
}

TEST(SupportMultipartBodyTests, TheBodyIsExactlyOnePartAndIsAllocatedAtItsSize) {
  const platform::Bytes data = everyByte();
  const platform::Bytes body = supportMultipartBody("B-1", "photo \"1\"\r\n.png", "image/webp", data);
  EXPECT_EQ(bodyText(body), "--B-1\r\n"
                        "Content-Disposition: form-data; name=\"file\"; filename=\"photo 1.png\"\r\n"
                        "Content-Type: image/webp\r\n"
                        "\r\n" +
                            bodyText(data) + "\r\n--B-1--\r\n");
  EXPECT_EQ(body.capacity(), body.size()) << "one buffer of the exact size, never grown";

  const platform::Bytes empty = supportMultipartBody("B", "", "", {});
  EXPECT_EQ(bodyText(empty), "--B\r\nContent-Disposition: form-data; name=\"file\"; filename=\"\"\r\nContent-Type: \r\n"
                         "\r\n\r\n--B--\r\n");
  EXPECT_EQ(empty.capacity(), empty.size());
}

TEST(SupportMultipartBodyTests, ItsOwnReaderTakesTheBodyBackWhateverTheDataHolds) {
  const std::string boundary = supportMultipartBoundary();
  const struct {
    const char* what;
    platform::Bytes data;
  } cases[] = {
      {"every byte", everyByte()},
      {"a delimiter without the boundary", platform::bytes("\r\n--\r\n--VeskSupport-\r\n\r\n")},
      {"nothing", {}},
  };
  for (const auto& c : cases) {
    const platform::Bytes body = supportMultipartBody(boundary, "é.png", "image/png", c.data);
    const auto parts = testing::parseMultipart(bodyText(body), boundary);
    ASSERT_TRUE(parts) << c.what;
    ASSERT_EQ(parts->size(), 1u) << c.what;
    EXPECT_EQ(parts->front().name, "file");
    EXPECT_EQ(parts->front().filename, "é.png");
    EXPECT_EQ(parts->front().header("Content-Type"), "image/png");
    EXPECT_EQ(parts->front().data, bodyText(c.data)) << c.what;
  }
}

TEST(SupportMultipartBodyTests, EachBoundaryIsANewVersion4UUIDInUpperCase) {
  std::set<std::string> seen;
  for (int i = 0; i < 64; ++i) {
    const std::string boundary = supportMultipartBoundary();
    ASSERT_EQ(boundary.size(), 48u) << boundary;
    ASSERT_EQ(boundary.rfind("VeskSupport-", 0), 0u) << boundary;
    const std::string uuidText = boundary.substr(12);
    const std::optional<platform::UUID> uuid = platform::UUID::parse(uuidText);
    ASSERT_TRUE(uuid) << boundary;
    EXPECT_EQ(uuid->uuidString(), uuidText) << "upper case";
    EXPECT_EQ(uuidText[14], '4') << boundary;
    EXPECT_NE(std::string("89AB").find(uuidText[19]), std::string::npos) << boundary;
    seen.insert(boundary);
  }
  EXPECT_EQ(seen.size(), 64u);
}

}  // namespace
}  // namespace vesk
