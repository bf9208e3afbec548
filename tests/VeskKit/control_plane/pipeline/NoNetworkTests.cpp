#include "VeskKit/control_plane/pipeline/NoNetwork.hpp"

#include <gtest/gtest.h>

#include <stdexcept>

#include "VeskKit/control_plane/pipeline/ControlPlaneError.hpp"
#include "platform/net/HTTPTransportError.hpp"

namespace vesk {
namespace {

using platform::HTTPTransportError;
using Kind = HTTPTransportError::Kind;

TEST(NoNetworkTests, OnlyAnOfflineTransportFailureIsOffline) {
  const struct {
    Kind kind;
    bool offline;
  } cases[] = {{Kind::offline, true},    {Kind::unreachable, false}, {Kind::timedOut, false},
               {Kind::tls, false},       {Kind::pinRefused, false},  {Kind::invalidRequest, false}};
  for (const auto& c : cases) {
    const HTTPTransportError error(c.kind, 7, "x");
    EXPECT_EQ(NoNetwork::isOffline(error), c.offline) << static_cast<int>(c.kind);
    EXPECT_EQ(NoNetwork::isOffline(std::make_exception_ptr(error)), c.offline) << static_cast<int>(c.kind);
  }
  EXPECT_FALSE(NoNetwork::isOffline(ControlPlaneError::unexpectedStatus(503)));
  EXPECT_FALSE(NoNetwork::isOffline(std::runtime_error("offline")));
  EXPECT_FALSE(NoNetwork::isOffline(std::make_exception_ptr(42)));
  EXPECT_FALSE(NoNetwork::isOffline(std::exception_ptr()));
}

}  // namespace
}  // namespace vesk
