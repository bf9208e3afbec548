/*
 * Builds the failures that carry a payload, renders a failure as text and finds the failure that
 * an arbitrary error carries. The factories fix the kind first and then fill only the fields of
 * that kind, which keeps the member-wise comparison meaningful. The lookup for a stored error
 * rethrows it and passes it to the lookup for a std::exception.
 */
#include "VeskKit/control_plane/sign_in/SignInFailure.hpp"

#include <utility>

#include <fmt/format.h>

namespace vesk {

SignInFailure SignInFailure::server(std::int64_t status, std::optional<std::string> code) {
  SignInFailure failure(Kind::server);
  failure.status_ = status;
  failure.code_ = std::move(code);
  return failure;
}

SignInFailure SignInFailure::clockSkew(std::optional<std::int64_t> offsetSeconds) {
  SignInFailure failure(Kind::clockSkew);
  failure.offsetSeconds_ = offsetSeconds;
  return failure;
}

std::string SignInFailure::description() const {
  switch (kind_) {
    case Kind::server:
      // An absent word prints as a bare nil, so it differs from an empty one, which prints as a
      // pair of quotes.
      return code_ ? fmt::format("server(status: {}, code: \"{}\")", status_, *code_)
                   : fmt::format("server(status: {}, code: nil)", status_);
    case Kind::clockSkew:
      return offsetSeconds_ ? fmt::format("clockSkew(offsetSeconds: {})", *offsetSeconds_)
                            : std::string("clockSkew(offsetSeconds: nil)");
    case Kind::unreachable:
      return "unreachable";
    case Kind::offline:
      return "offline";
    case Kind::originRefused:
      return "originRefused";
    case Kind::malformedResponse:
      return "malformedResponse";
    case Kind::deviceKeyUnavailable:
      return "deviceKeyUnavailable";
    case Kind::sessionNotStored:
      return "sessionNotStored";
    case Kind::devicePublicKeyProofRequired:
      return "devicePublicKeyProofRequired";
  }
  return "unreachable";
}

std::ostream& operator<<(std::ostream& out, const SignInFailure& failure) { return out << failure.description(); }

std::optional<SignInFailure> carriedSignInFailure(const std::exception& error) {
  // A cross-cast: the two types are unrelated bases, so only the object's dynamic type can link
  // them.
  if (const auto* carrying = dynamic_cast<const SignInFailureCarrying*>(&error)) {
    return carrying->signInFailure();
  }
  return std::nullopt;
}

std::optional<SignInFailure> carriedSignInFailure(const std::exception_ptr& error) {
  // Rethrowing an empty pointer is undefined behaviour, so it is ruled out first.
  if (!error) return std::nullopt;
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return carriedSignInFailure(e);
  } catch (...) {
    // A stored error may be of any type; only a carrying one holds a failure.
    return std::nullopt;
  }
}

}  // namespace vesk
