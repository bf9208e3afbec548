#include "platform/core/Executor.hpp"

namespace vesk::platform {

namespace {
thread_local Executor* currentExecutor = nullptr;
}  // namespace

Executor* Executor::current() { return currentExecutor; }

Executor::CurrentScope::CurrentScope(Executor* executor) : previous_(currentExecutor) { currentExecutor = executor; }

Executor::CurrentScope::~CurrentScope() { currentExecutor = previous_; }

}  // namespace vesk::platform
