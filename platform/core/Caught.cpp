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

namespace {

template <class... Kinds>
bool isAny(const std::exception& error) {
  return (... || (dynamic_cast<const Kinds*>(&error) != nullptr));
}

}  // namespace

bool passesThrough(const std::exception& error) {
  return isAny<CancellationError, std::logic_error, std::bad_optional_access, std::bad_variant_access, std::bad_alloc,
               std::bad_cast, std::bad_typeid, std::bad_function_call, std::bad_weak_ptr>(error);
}

}  // namespace vesk::platform
