#include "VeskKit/support/presentation/SupportThreadState.hpp"

#include "platform/core/Text.hpp"

namespace vesk {

bool SupportThreadState::canSendReply(std::string_view draft) const {
  return kind_ == Kind::loaded && !platform::text::trimmingWhitespaceAndNewlines(draft).empty();
}

}  // namespace vesk
