/*
 * Builds the error's text once, at construction, so that what() can be noexcept and return a
 * pointer into the error itself.
 */
#include "VeskKit/control_plane/sign_in/AuthTransportError.hpp"

#include <fmt/format.h>

#include <utility>

#include "platform/core/Text.hpp"

namespace vesk {

AuthTransportError::AuthTransportError(std::int64_t status, std::optional<std::string> code,
                                       std::optional<std::string> recoveryNonce)
    : status_(status), code_(std::move(code)), recoveryNonce_(std::move(recoveryNonce)) {
  // Reads the members, since the parameters have already been moved from.
  description_ = fmt::format("AuthTransportError(status: {}, code: {}, recoveryNonce: {})", status_,
                             code_ ? platform::text::quotedDebug(*code_) : std::string("nil"), recoveryNonce_ ? "<present>" : "nil");
}

}  // namespace vesk
