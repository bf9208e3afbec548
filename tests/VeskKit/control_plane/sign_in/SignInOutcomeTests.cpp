#include "VeskKit/control_plane/sign_in/SignInOutcome.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "VeskKit/control_plane/sign_in/SignInFailure.hpp"
#include "tests/support/Dates.hpp"

namespace vesk {
namespace {

using testing::t0;

SessionSecrets session() {
  return {"access-TOKEN-bytes", "refresh-TOKEN-bytes", t0, t0.addingTimeInterval(86400), "user-1", "device-1"};
}

DeviceStartResponse grant() {
  return {"nonce-1", "PAIR-1", "ABCD-EFGH", "https://vesk.example/tv", "https://vesk.example/tv?code=ABCD-EFGH",
          600,       300,      5};
}

TEST(SignInFailureTests, EqualOnlyWithTheSameCaseAndPayload) {
  const std::vector<SignInFailure> distinct = {
      SignInFailure::server(400),
      SignInFailure::server(400, "x"),
      SignInFailure::server(400, "y"),
      SignInFailure::server(401, "x"),
      SignInFailure::server(400, ""),
      SignInFailure::clockSkew(std::nullopt),
      SignInFailure::clockSkew(0),
      SignInFailure::clockSkew(-5),
      SignInFailure::unreachable(),
      SignInFailure::offline(),
      SignInFailure::originRefused(),
      SignInFailure::malformedResponse(),
      SignInFailure::deviceKeyUnavailable(),
      SignInFailure::sessionNotStored(),
      SignInFailure::devicePublicKeyProofRequired(),
  };
  for (std::size_t i = 0; i < distinct.size(); ++i) {
    for (std::size_t j = 0; j < distinct.size(); ++j) {
      EXPECT_EQ(distinct[i] == distinct[j], i == j) << distinct[i] << " vs " << distinct[j];
    }
  }
  EXPECT_EQ(SignInFailure::server(400, "x"), SignInFailure::server(400, "x"));
  EXPECT_EQ(SignInFailure::clockSkew(7), SignInFailure::clockSkew(7));
}

TEST(SignInFailureTests, Descriptions) {
  EXPECT_EQ(SignInFailure::server(400, "x").description(), "server(status: 400, code: \"x\")");
  EXPECT_EQ(SignInFailure::server(500).description(), "server(status: 500, code: nil)");
  EXPECT_EQ(SignInFailure::clockSkew(12).description(), "clockSkew(offsetSeconds: 12)");
  EXPECT_EQ(SignInFailure::clockSkew(std::nullopt).description(), "clockSkew(offsetSeconds: nil)");
  EXPECT_EQ(SignInFailure::offline().description(), "offline");
}

TEST(SignInOutcomeTests, EqualOnlyWithTheSameCaseAndPayload) {
  const std::vector<SignInOutcome> distinct = {
      SignInOutcome::signedIn(session()),
      SignInOutcome::codeRejected(2),
      SignInOutcome::codeRejected(3),
      SignInOutcome::failed(SignInFailure::unreachable()),
      SignInOutcome::failed(SignInFailure::offline()),
      SignInOutcome::restartRequired(),
      SignInOutcome::deviceLimitReached(),
      SignInOutcome::deviceAlreadyRegistered(),
      SignInOutcome::rateLimited(),
      SignInOutcome::busy(),
      SignInOutcome::pairingExpired(),
      SignInOutcome::codeNotFound(),
      SignInOutcome::unverified(),
  };
  for (std::size_t i = 0; i < distinct.size(); ++i) {
    for (std::size_t j = 0; j < distinct.size(); ++j) {
      EXPECT_EQ(distinct[i] == distinct[j], i == j) << distinct[i] << " vs " << distinct[j];
    }
  }
}

TEST(SignInOutcomeTests, SignedInOutcomesAreEqualOnlyWhenEverySessionMemberIs) {
  const std::vector<std::function<void(SessionSecrets&)>> changes = {
      [](SessionSecrets& s) { s.jwt += "!"; },
      [](SessionSecrets& s) { s.refreshToken += "!"; },
      [](SessionSecrets& s) { s.expiresAt = s.expiresAt.addingTimeInterval(0.001); },
      [](SessionSecrets& s) { s.refreshExpiresAt = s.refreshExpiresAt.addingTimeInterval(-1); },
      [](SessionSecrets& s) { s.userID = "user-2"; },
      [](SessionSecrets& s) { s.deviceID = "device-2"; },
  };
  EXPECT_EQ(SignInOutcome::signedIn(session()), SignInOutcome::signedIn(session()));
  for (std::size_t i = 0; i < changes.size(); ++i) {
    SessionSecrets other = session();
    changes[i](other);
    EXPECT_NE(SignInOutcome::signedIn(session()), SignInOutcome::signedIn(other)) << "member " << i;
  }
}

TEST(SignInOutcomeTests, StartedGrantsAreEqualOnlyWhenEveryResponseMemberIs) {
  const std::vector<std::function<void(DeviceStartResponse&)>> changes = {
      [](DeviceStartResponse& g) { g.nonce = "nonce-2"; },
      [](DeviceStartResponse& g) { g.pairingCode = "PAIR-2"; },
      [](DeviceStartResponse& g) { g.userCode = "WXYZ-WXYZ"; },
      [](DeviceStartResponse& g) { g.verificationURI += "/"; },
      [](DeviceStartResponse& g) { g.verificationURIComplete += "&"; },
      [](DeviceStartResponse& g) { g.expiresIn += 1; },
      [](DeviceStartResponse& g) { g.rotateIn += 1; },
      [](DeviceStartResponse& g) { g.interval += 1; },
  };
  EXPECT_EQ(DeviceGrantOutcome::started(grant()), DeviceGrantOutcome::started(grant()));
  for (std::size_t i = 0; i < changes.size(); ++i) {
    DeviceStartResponse other = grant();
    changes[i](other);
    EXPECT_NE(DeviceGrantOutcome::started(grant()), DeviceGrantOutcome::started(other)) << "member " << i;
  }
  EXPECT_NE(DeviceGrantOutcome::expired(), DeviceGrantOutcome::busy());
  EXPECT_NE(DeviceGrantOutcome::failed(SignInFailure::server(403)), DeviceGrantOutcome::expired());
}

TEST(SignInOutcomeTests, CodeAndLinkOutcomesCompareTheirPayloads) {
  EXPECT_EQ(RequestCodeOutcome::sent(t0), RequestCodeOutcome::sent(t0));
  EXPECT_NE(RequestCodeOutcome::sent(t0), RequestCodeOutcome::sent(t0.addingTimeInterval(1)));
  EXPECT_NE(RequestCodeOutcome::undeliverable(), RequestCodeOutcome::undeliverableEmail());
  EXPECT_NE(RequestCodeOutcome::failed(SignInFailure::server(400)),
            RequestCodeOutcome::failed(SignInFailure::server(400, "x")));

  EXPECT_EQ(DeviceLinkOutcome::started("123456", t0), DeviceLinkOutcome::started("123456", t0));
  EXPECT_NE(DeviceLinkOutcome::started("123456", t0), DeviceLinkOutcome::started("123457", t0));
  EXPECT_NE(DeviceLinkOutcome::started("123456", t0), DeviceLinkOutcome::started("123456", t0.addingTimeInterval(1)));
  EXPECT_NE(DeviceLinkOutcome::busy(), DeviceLinkOutcome::rateLimited());
}

TEST(SignInOutcomeTests, NoDescriptionShowsAToken) {
  std::ostringstream out;
  out << SignInOutcome::signedIn(session()) << DeviceGrantOutcome::started(grant());
  EXPECT_EQ(out.str().find("TOKEN"), std::string::npos) << out.str();
  EXPECT_EQ(out.str().find("nonce-1"), std::string::npos) << out.str();
  EXPECT_NE(out.str().find("user-1"), std::string::npos);
  EXPECT_NE(out.str().find("ABCD-EFGH"), std::string::npos);
}

struct PlainError : std::runtime_error {
  PlainError() : std::runtime_error("plain") {}
};

struct CarryingError : std::runtime_error, SignInFailureCarrying {
  explicit CarryingError(std::optional<SignInFailure> carried)
      : std::runtime_error("carrying"), carried(std::move(carried)) {}
  std::optional<SignInFailure> signInFailure() const override { return carried; }
  std::optional<SignInFailure> carried;
};

TEST(SignInFailureCarryingTests, OnlyAnErrorThatCarriesAFailureGivesOne) {
  EXPECT_EQ(carriedSignInFailure(PlainError()), std::nullopt);
  EXPECT_EQ(carriedSignInFailure(CarryingError(std::nullopt)), std::nullopt);
  EXPECT_EQ(carriedSignInFailure(CarryingError(SignInFailure::offline())), SignInFailure::offline());

  // Through a caught error of unknown type, as a caller holding only an
  // exception pointer asks.
  EXPECT_EQ(carriedSignInFailure(std::make_exception_ptr(CarryingError(SignInFailure::server(409, "wg")))),
            SignInFailure::server(409, "wg"));
  EXPECT_EQ(carriedSignInFailure(std::make_exception_ptr(PlainError())), std::nullopt);
  EXPECT_EQ(carriedSignInFailure(std::make_exception_ptr(42)), std::nullopt);
  EXPECT_EQ(carriedSignInFailure(std::exception_ptr()), std::nullopt);
}

}  // namespace
}  // namespace vesk
