#include "VeskKit/support/wire/SupportFailure.hpp"

#include "VeskKit/control_plane/pipeline/ControlPlaneError.hpp"
#include "VeskKit/control_plane/pipeline/NoNetwork.hpp"

namespace vesk {

namespace {

std::string describe(SupportFailure::Kind kind, std::optional<SupportErrorToken> token) {
  switch (kind) {
    case SupportFailure::Kind::refused: return "refused(" + std::string(rawValue(*token)) + ")";
    case SupportFailure::Kind::unreachable: return "unreachable";
    case SupportFailure::Kind::offline: return "offline";
    case SupportFailure::Kind::signedOut: return "signedOut";
  }
  __builtin_unreachable();
}

}  // namespace

SupportFailure::SupportFailure(Kind kind, std::optional<SupportErrorToken> token)
    : kind_(kind), token_(token), description_(describe(kind, token)) {}

SupportFailure SupportFailure::refused(SupportErrorToken token) { return SupportFailure(Kind::refused, token); }
SupportFailure SupportFailure::unreachable() { return SupportFailure(Kind::unreachable, std::nullopt); }
SupportFailure SupportFailure::offline() { return SupportFailure(Kind::offline, std::nullopt); }
SupportFailure SupportFailure::signedOut() { return SupportFailure(Kind::signedOut, std::nullopt); }

SupportFailure SupportFailure::classify(const std::exception_ptr& error) {
  if (!error) return unreachable();
  try {
    std::rethrow_exception(error);
  } catch (const ControlPlaneError& e) {
    if (e.kind() == ControlPlaneError::Kind::unexpectedStatus) return refused(SupportErrorToken::unknown);
    return unreachable();
  } catch (const std::exception& e) {
    return NoNetwork::isOffline(e) ? offline() : unreachable();
  } catch (...) {
    // A stored error may be of any type; every other one is unreachable.
    return unreachable();
  }
}

VeskStringKey SupportFailure::copyKey() const {
  switch (kind_) {
    case Kind::refused:
      switch (*token_) {
        case SupportErrorToken::contactEmailRequired: return VeskStringKey::support_error_contact_email_required;
        case SupportErrorToken::invalidContactEmail:
        case SupportErrorToken::invalidEmail: return VeskStringKey::support_error_invalid_email;
        case SupportErrorToken::invalidBody:
        case SupportErrorToken::invalidSubject:
        case SupportErrorToken::bodyRequired:
        case SupportErrorToken::bodyTooLong: return VeskStringKey::support_error_invalid_body;
        case SupportErrorToken::rateLimited: return VeskStringKey::support_error_rate_limited;
        default: return VeskStringKey::support_error_generic;
      }
    case Kind::unreachable: return VeskStringKey::support_error_network;
    case Kind::offline: return VeskStringKey::common_offline_title;
    case Kind::signedOut: return VeskStringKey::support_error_generic;
  }
  __builtin_unreachable();
}

bool SupportFailure::blamesEmailField() const {
  if (kind_ != Kind::refused) return false;
  return *token_ == SupportErrorToken::contactEmailRequired || *token_ == SupportErrorToken::invalidContactEmail ||
         *token_ == SupportErrorToken::invalidEmail;
}

}  // namespace vesk
