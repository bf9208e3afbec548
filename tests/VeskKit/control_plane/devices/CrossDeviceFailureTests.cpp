#include <gtest/gtest.h>

#include "VeskKit/control_plane/devices/CrossDeviceFailure.hpp"
#include "VeskKit/control_plane/devices/CrossDeviceInviteFailure.hpp"
#include "platform/net/Bytes.hpp"

namespace vesk {
namespace {

using Failure = CrossDeviceFailure;
using InviteFailure = CrossDeviceInviteFailure;

TEST(CrossDeviceFailureTests, TheInvitationIsClassifiedByItsStatusAlone) {
  const struct {
    int status;
    InviteFailure failure;
  } cases[] = {
      {401, InviteFailure::signedOut}, {409, InviteFailure::limit},   {429, InviteFailure::rateLimited},
      {503, InviteFailure::refused},   {400, InviteFailure::refused}, {404, InviteFailure::refused},
      {500, InviteFailure::refused},   {302, InviteFailure::refused},
  };
  for (const auto& c : cases) EXPECT_EQ(classifyCrossDeviceInviteFailure(c.status), c.failure) << c.status;
}

TEST(CrossDeviceFailureTests, ARefusalIsClassifiedByStatusAndFor409OnlyByItsWord) {
  const struct {
    int status;
    const char* body;
    Failure failure;
  } cases[] = {
      {409, R"({"error":"already_paired"})", Failure::alreadyUsed},
      {409, R"({"error":"device_limit_reached","detail":1})", Failure::deviceLimit},
      {409, R"({"error":"other"})", Failure::alreadyRegistered},
      {409, R"({"error":"Already_Paired"})", Failure::alreadyRegistered},
      {409, R"({"error":"already_paired "})", Failure::alreadyRegistered},
      {409, "", Failure::alreadyRegistered},
      {409, "<html>conflict</html>", Failure::alreadyRegistered},
      {409, R"({"error":7})", Failure::alreadyRegistered},
      {409, R"(["already_paired"])", Failure::alreadyRegistered},
      // Other statuses never look at the word.
      {400, R"({"error":"already_paired"})", Failure::invalidCode},
      {400, "", Failure::invalidCode},
      {400, "not json", Failure::invalidCode},
      {401, R"({"error":"device_limit_reached"})", Failure::signedOut},
      {404, "", Failure::notFound},
      {410, R"({"error":"already_paired"})", Failure::expired},
      {429, "", Failure::rateLimited},
      {403, R"({"error":"already_paired"})", Failure::refused},
      {500, "", Failure::refused},
      {503, "", Failure::refused},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(classifyCrossDeviceFailure(c.status, platform::asBytes(c.body)), c.failure)
        << c.status << " " << c.body;
  }
}

}  // namespace
}  // namespace vesk
