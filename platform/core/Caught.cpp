#include "platform/core/Caught.hpp"

#include <any>
#include <functional>
#include <memory>
#include <new>
#include <optional>
#include <stdexcept>
#include <typeinfo>
#include <variant>

namespace vesk::platform {

bool passesThrough(const std::exception& error) {
  return isAnyOf<CancellationError, std::logic_error, std::bad_optional_access, std::bad_variant_access,
                 std::bad_alloc, std::bad_cast, std::bad_typeid, std::bad_function_call, std::bad_weak_ptr>(error);
}

}  // namespace vesk::platform
