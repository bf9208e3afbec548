#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <system_error>
#include <variant>
#include <vector>

#include <gtest/gtest.h>

#include "platform/core/Caught.hpp"
#include "platform/core/MainQueue.hpp"
#include "platform/core/ResumeOn.hpp"

namespace vesk::platform {
namespace {

struct KitFailure : std::exception {
  const char* what() const noexcept override { return "kit failure"; }
};

enum class Ends { value, failure, through };

struct ThrowCase {
  const char* name;
  std::function<void()> thrower;
  Ends ends;
};

const std::vector<ThrowCase>& throwCases() {
  static const std::vector<ThrowCase> cases = {
      {"nothing", [] {}, Ends::value},
      {"runtime_error", [] { throw std::runtime_error("offline"); }, Ends::failure},
      {"system_error", [] { throw std::system_error(std::make_error_code(std::errc::io_error)); }, Ends::failure},
      {"the kit's own", [] { throw KitFailure(); }, Ends::failure},
      {"CancellationError", [] { throw CancellationError(); }, Ends::through},
      {"logic_error", [] { throw std::logic_error("bug"); }, Ends::through},
      {"out_of_range", [] { (void)std::vector<int>().at(1); }, Ends::through},
      {"invalid_argument", [] { throw std::invalid_argument("bug"); }, Ends::through},
      {"bad_optional_access", [] { (void)std::optional<int>().value(); }, Ends::through},
      {"bad_variant_access", [] { (void)std::get<1>(std::variant<int, char>(1)); }, Ends::through},
      {"bad_alloc", [] { throw std::bad_alloc(); }, Ends::through},
      {"bad_function_call", [] { std::function<void()>()(); }, Ends::through},
      {"not a std::exception", [] { throw 42; }, Ends::through},
  };
  return cases;
}

Task<int> answerAfter(std::function<void()> thrower) {
  thrower();
  co_return 7;
}

Task<void> finishAfter(std::function<void()> thrower) {
  thrower();
  co_return;
}

// What caught() made of the task: its value, its failure, or nothing because
// the error went through.
Task<void> awaitCaught(std::function<void()> thrower, std::optional<Ends>* ends, std::optional<Ends>* endsVoid) {
  try {
    Task<int> answering = answerAfter(thrower);
    const Caught<int> answer = co_await caught(std::move(answering));
    if (answer) {
      EXPECT_EQ(*answer, 7);
    }
    *ends = answer ? Ends::value : Ends::failure;
  } catch (...) {
    *ends = Ends::through;
  }
  try {
    Task<void> finishing = finishAfter(thrower);
    const Caught<void> finished = co_await caught(std::move(finishing));
    *endsVoid = finished ? Ends::value : Ends::failure;
  } catch (...) {
    *endsVoid = Ends::through;
  }
}

TEST(Caught, FoldsACollaboratorsFailureAndLetsCancellationAndBugsThrough) {
  for (const ThrowCase& c : throwCases()) {
    SCOPED_TRACE(c.name);
    MainQueue queue;
    std::optional<Ends> ends;
    std::optional<Ends> endsVoid;
    spawn(queue, awaitCaught(c.thrower, &ends, &endsVoid));
    queue.runUntilIdle();
    EXPECT_EQ(ends, c.ends);
    EXPECT_EQ(endsVoid, c.ends);

    std::optional<Ends> called;
    const std::function<void()> thrower = c.thrower;
    try {
      auto call = [&thrower] {
        thrower();
        return std::string("done");
      };
      const Caught<std::string> result = caught(call);
      if (result) {
        EXPECT_EQ(*result, "done");
      }
      called = result ? Ends::value : Ends::failure;
    } catch (...) {
      called = Ends::through;
    }
    EXPECT_EQ(called, c.ends);
  }
}

TEST(Caught, TheFailureIsTheErrorThatWasThrown) {
  const Caught<void> result = caught([] { throw std::runtime_error("keychain locked"); });
  ASSERT_FALSE(result);
  try {
    std::rethrow_exception(result.error());
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "keychain locked");
  }
}

Task<int> failOn(Executor* elsewhere) {
  co_await ResumeOn(elsewhere);
  throw CancellationError();
}

Task<int> answerOn(Executor* elsewhere) {
  co_await ResumeOn(elsewhere);
  co_return 5;
}

Task<void> hopAndComeBack(Executor* elsewhere, std::vector<std::string>* log) {
  Executor* const home = Executor::current();
  Task<int> answering = answerOn(elsewhere);
  const int answer = co_await endOn(home, std::move(answering));
  log->push_back(Executor::current() == home ? "answer at home" : "answer elsewhere");
  EXPECT_EQ(answer, 5);
  try {
    Task<int> failing = failOn(elsewhere);
    (void)co_await endOn(home, std::move(failing));
  } catch (const CancellationError&) {
    log->push_back(Executor::current() == home ? "error at home" : "error elsewhere");
  }
}

TEST(EndOn, TheResultAndTheErrorBothReachTheCallerOnItsOwnExecutor) {
  MainQueue home;
  MainQueue elsewhere;
  std::vector<std::string> log;
  spawn(home, hopAndComeBack(&elsewhere, &log));
  for (int round = 0; round < 4; ++round) {
    home.runUntilIdle();
    elsewhere.runUntilIdle();
  }
  EXPECT_EQ(log, (std::vector<std::string>{"answer at home", "error at home"}));
}

}  // namespace
}  // namespace vesk::platform
