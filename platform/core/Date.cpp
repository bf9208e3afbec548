#include "platform/core/Date.hpp"

#include <chrono>

namespace vesk {

Date Date::now() {
  using namespace std::chrono;
  const auto since1970 = duration<double>(system_clock::now().time_since_epoch()).count();
  return fromUnixSeconds(since1970);
}

}  // namespace vesk
