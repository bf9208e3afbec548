/*
 * Checks how KeyVerdict decides whether an error says that a given key is not registered. The same
 * question is put to control plane errors, sign-in failures, errors carrying such a failure, and
 * caught exception pointers. The answer rests on the kind of error and its exact word, not on
 * message text.
 */
#include "VeskKit/tunnel_config/wire/KeyVerdict.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <string>

#include "VeskKit/control_plane/pipeline/APIErrorEnvelope.hpp"
#include "VeskKit/control_plane/pipeline/ControlPlaneError.hpp"

namespace vesk {
namespace {

constexpr std::string_view wg = APIErrorCode::wgKeyNotRegistered;
constexpr std::string_view reality = APIErrorCode::realityKeyNotRegistered;

// An error of the app that may carry a sign-in failure, as the authenticated
// wrapper's callers wrap it.
class AppError final : public std::runtime_error, public SignInFailureCarrying {
 public:
  explicit AppError(std::optional<SignInFailure> failure) : std::runtime_error("app"), failure_(std::move(failure)) {}
  // This is the way the carried failure is reached; the what() text is just "app" and holds no key
  // word.
  std::optional<SignInFailure> signInFailure() const override { return failure_; }

 private:
  std::optional<SignInFailure> failure_;
};

// Each key error answers to one word, compared with case, so the upper-case spelling fails. A
// plain runtime_error whose message is the very word also fails, since the message is not
// evidence.
TEST(KeyVerdictTests, AKeyErrorMatchesItsOwnWordOnly) {
  EXPECT_TRUE(KeyVerdict::matches(ControlPlaneError::wgKeyNotRegistered(), wg));
  EXPECT_FALSE(KeyVerdict::matches(ControlPlaneError::wgKeyNotRegistered(), reality));
  EXPECT_TRUE(KeyVerdict::matches(ControlPlaneError::realityKeyNotRegistered(), reality));
  EXPECT_FALSE(KeyVerdict::matches(ControlPlaneError::realityKeyNotRegistered(), wg));
  EXPECT_FALSE(KeyVerdict::matches(ControlPlaneError::wgKeyNotRegistered(), "WG_KEY_NOT_REGISTERED"));
  EXPECT_FALSE(KeyVerdict::matches(ControlPlaneError::nodeUnavailable(400, std::string(wg)), wg))
      << "another case with the word is no key error";
  EXPECT_FALSE(KeyVerdict::matches(ControlPlaneError::unexpectedStatus(400), wg));
  EXPECT_FALSE(KeyVerdict::matches(std::runtime_error("wg_key_not_registered"), wg));
}

// Both the status 400 and the exact word are needed: 401 with the word fails, and so does 400 with
// no word, the other key's word or a trailing blank. A 400 held by the clock skew case does not
// count either.
TEST(KeyVerdictTests, ASignInFailureMatchesAsServer400WithTheWord) {
  const struct {
    SignInFailure failure;
    bool matches;
  } cases[] = {
      {SignInFailure::server(400, std::string(wg)), true},
      {SignInFailure::server(401, std::string(wg)), false},
      {SignInFailure::server(400, std::nullopt), false},
      {SignInFailure::server(400, std::string(reality)), false},
      {SignInFailure::server(400, "wg_key_not_registered "), false},
      {SignInFailure::clockSkew(400), false},
      {SignInFailure::unreachable(), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.failure.description());
    // The verdict must be the same whether the failure is passed directly, carried by an error, or
    // carried by an error inside an exception pointer.
    EXPECT_EQ(KeyVerdict::matches(c.failure, wg), c.matches);
    EXPECT_EQ(KeyVerdict::matches(AppError(c.failure), wg), c.matches) << "carried by an error";
    EXPECT_EQ(KeyVerdict::matches(std::make_exception_ptr(AppError(c.failure)), wg), c.matches) << "caught";
  }
  EXPECT_FALSE(KeyVerdict::matches(AppError(std::nullopt), wg)) << "carrying none";
}

TEST(KeyVerdictTests, ACaughtErrorOfAnyType) {
  EXPECT_TRUE(KeyVerdict::matches(std::make_exception_ptr(ControlPlaneError::realityKeyNotRegistered()), reality));
  // An int can be thrown too and is not a std::exception, so it must give false instead of
  // escaping.
  EXPECT_FALSE(KeyVerdict::matches(std::make_exception_ptr(42), wg));
  // Rethrowing a null exception_ptr is undefined, so an empty one has to be answered without that
  // step.
  EXPECT_FALSE(KeyVerdict::matches(std::exception_ptr(), wg));
}

}  // namespace
}  // namespace vesk
