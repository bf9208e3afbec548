#pragma once

// A collaborator's failure as a value.
//
//   platform::Task<Bytes> writing = background(write);
//   const Caught<Bytes> written = co_await caught(std::move(writing));
//   if (!written) return markFailed(written.error());
//
// caught() awaits a task, or calls a plain callable, and hands back its
// result, or the std::exception it threw as a std::exception_ptr.
//
// What a failure is. The kit has one rule, passesThrough below, and every
// place that turns a thrown error into a value asks it (caught() here, and
// through it the control-plane calls, the authenticated wrapper, the
// session refresher, the billing rails and the tunnel model): every
// std::exception is a failure of the collaborator that threw it, whatever
// its type, except what passes through as thrown: a CancellationError (the
// work was cancelled, and the caller ends as cancelled too, never as a
// failure) and a programming error. Whatever is not a std::exception passes
// through too.

#include <concepts>
#include <exception>
#include <functional>
#include <type_traits>
#include <utility>

#include "platform/core/Expected.hpp"
#include "platform/core/Task.hpp"

namespace vesk::platform {

template <class T>
using Caught = Expected<T, std::exception_ptr>;

// True when `error` is of one of `Kinds` or derives from one.
template <class... Kinds>
bool isAnyOf(const std::exception& error) {
  return (... || (dynamic_cast<const Kinds*>(&error) != nullptr));
}

// True for what no caller folds into a failure value: CancellationError, and
// the programming errors std::logic_error and its kind, bad_optional_access,
// bad_variant_access, bad_alloc, bad_cast, bad_typeid, bad_function_call
// and bad_weak_ptr. Every other std::exception is a failure.
bool passesThrough(const std::exception& error);

template <class T>
Task<Caught<T>> caught(Task<T> task) {
  std::exception_ptr failure;
  try {
    if constexpr (std::is_void_v<T>) {
      co_await std::move(task);
      co_return Caught<void>{};
    } else {
      co_return co_await std::move(task);
    }
  } catch (const std::exception& error) {
    if (passesThrough(error)) throw;
    failure = std::current_exception();
  }
  co_return Unexpected{std::move(failure)};
}

// The same for a plain call, blocking work included.
template <class F>
  requires std::invocable<F&>
Caught<std::invoke_result_t<F&>> caught(F&& call) {
  try {
    if constexpr (std::is_void_v<std::invoke_result_t<F&>>) {
      call();
      return {};
    } else {
      return call();
    }
  } catch (const std::exception& error) {
    if (passesThrough(error)) throw;
    return Unexpected{std::current_exception()};
  }
}

namespace detail {
template <class>
struct TaskValue;
template <class T>
struct TaskValue<Task<T>> {
  using type = T;
};
}  // namespace detail

// The task that `start` makes, awaited as caught() awaits a task; what
// `start` throws while making it counts as thrown by the task.
template <class Start, class T = typename detail::TaskValue<std::invoke_result_t<Start&>>::type>
Task<Caught<T>> caughtStarting(Start start) {
  Caught<Task<T>> made = caught(start);
  if (!made) co_return Unexpected{made.error()};
  co_return co_await caught(std::move(*made));
}

}  // namespace vesk::platform
