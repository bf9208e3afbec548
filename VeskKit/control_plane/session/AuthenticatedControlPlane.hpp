#pragma once

// Runs a signed-in call with a valid access token and takes its failures as
// values. The wrapper asks the session refresher for the current session,
// runs the caller's operation with its access token, and when the control
// plane refuses that token (unexpectedStatus(401)) forces one refresh and
// runs the operation once more; never a second refresh. A failure the
// operation throws becomes unavailable with the failure classify() gives;
// what passes through by the kit's one rule (platform::passesThrough: a
// cancellation, a send its task's cancellation ended included, and a
// programming error) propagates. The refresher's own verdicts pass through
// unchanged, but for an unavailable session that reaches a caller whose task
// has been cancelled meanwhile: that caller ends with CancellationError, as it
// does when it is cancelled while it waits for a refresh. Operations that
// report their own failure values instead of throwing get neither the
// refresh nor the mapping: what they return is the success value.
//
// A wrapper is a value sharing one refresher; copies, and callers on any
// thread, share its one refresh in flight. The wrapper may be let go at any
// time, even before a task perform() handed out has started: the task holds
// the refresher and the operation itself, never the wrapper, so it runs to
// its end as said above.

#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "VeskKit/control_plane/session/AuthenticatedOutcome.hpp"
#include "VeskKit/control_plane/session/SessionOutcome.hpp"
#include "VeskKit/control_plane/session/SessionRefresher.hpp"
#include "VeskKit/control_plane/pipeline/ControlPlaneError.hpp"
#include "VeskKit/control_plane/sign_in/SignInFailure.hpp"
#include "platform/core/Caught.hpp"
#include "platform/core/Task.hpp"

namespace vesk {

class AuthenticatedControlPlane {
 public:
  // The operation: given the access token, a task giving the call's result
  // or throwing. It is called at most twice and not kept after perform().
  template <class T>
  using Operation = std::function<platform::Task<T>(std::string accessToken)>;

  explicit AuthenticatedControlPlane(std::shared_ptr<SessionRefresher> refresher)
      : refresher_(std::move(refresher)) {}

  const std::shared_ptr<SessionRefresher>& refresher() const { return refresher_; }

  // Throws only what passes through (a cancellation, a programming error).
  template <class T>
  platform::Task<AuthenticatedOutcome<T>> perform(Operation<T> operation) const {
    return run<T>(refresher_, std::move(operation));
  }

  // The failure a thrown error stands for, in this order:
  // unexpectedStatus(s) is server(s, nil); nodeUnavailable(s, c) server(s,
  // c); clockSkew(o) clockSkew(o); the two key-not-registered errors
  // server(400) with "wg_key_not_registered" or "reality_key_not_registered";
  // an origin's missingURL originRefused; a transport error NoNetwork calls
  // offline offline; every other error (the other origin errors, signing and
  // key errors, an answer that does not decode, every other transport
  // failure) unreachable.
  static SignInFailure classify(const std::exception_ptr& error);

 private:
  // A coroutine of its own that holds the refresher, so a temporary wrapper
  // may start it.
  template <class T>
  static platform::Task<AuthenticatedOutcome<T>> run(std::shared_ptr<SessionRefresher> refresher,
                                                     Operation<T> operation);

  // Whether the error is the control plane's refusal of the access token.
  static bool isUnauthorized(const std::exception_ptr& error);

  std::shared_ptr<SessionRefresher> refresher_;
};

template <class T>
platform::Task<AuthenticatedOutcome<T>> AuthenticatedControlPlane::run(std::shared_ptr<SessionRefresher> refresher,
                                                                       Operation<T> operation) {
  using Outcome = AuthenticatedOutcome<T>;
  const SessionOutcome current = co_await refresher->currentSession();
  if (current.kind() == SessionOutcome::Kind::unavailable) {
    co_await platform::checkCancellation();
    co_return Outcome::unavailable(*current.failure());
  }
  if (current.kind() == SessionOutcome::Kind::signedOut) co_return Outcome::signedOut();

  auto first = [&operation, &current] { return operation(current.session()->jwt); };
  platform::Caught<T> answer = co_await platform::caughtStarting(first);
  if (answer) co_return Outcome::success(std::move(*answer));
  if (!isUnauthorized(answer.error())) co_return Outcome::unavailable(classify(answer.error()));

  const SessionOutcome forced = co_await refresher->forceRefresh();
  if (forced.kind() == SessionOutcome::Kind::unavailable) {
    co_await platform::checkCancellation();
    co_return Outcome::unavailable(*forced.failure());
  }
  if (forced.kind() == SessionOutcome::Kind::signedOut) co_return Outcome::signedOut();
  auto second = [&operation, &forced] { return operation(forced.session()->jwt); };
  answer = co_await platform::caughtStarting(second);
  if (answer) co_return Outcome::success(std::move(*answer));
  co_return Outcome::unavailable(classify(answer.error()));
}

}  // namespace vesk
