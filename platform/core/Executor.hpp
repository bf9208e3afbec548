#pragma once

// Where coroutines run. An executor takes jobs from any thread and runs them
// later on its own thread or threads; it never runs a job inline in post().
// Every job runs with Executor::current() naming the executor, which is how
// an awaited operation (a background job, a sleep, a join) knows where to
// resume the coroutine that awaited it.

#include <functional>
#include <utility>

namespace vesk::platform {

class Executor {
 public:
  Executor() = default;
  Executor(const Executor&) = delete;
  Executor& operator=(const Executor&) = delete;
  virtual ~Executor() = default;

  // Queues `job` to run later on this executor. Safe from any thread. One
  // that throws (memory ran out) has queued nothing: the job never runs.
  virtual void post(std::function<void()> job) = 0;

  // Brackets work running elsewhere that will certainly post back here when
  // it ends (a background job). The end posts that last job and ends the
  // work in one step: once the job is queued the coroutine it resumes may
  // finish and its executor be destroyed, so nothing may touch the executor
  // after. A queue that a test steps waits for such work before it calls
  // itself idle; other executors only post the job.
  virtual void beginOutsideWork() {}
  virtual void postEndingOutsideWork(std::function<void()> job) { post(std::move(job)); }

  // The executor whose job is running on this thread; null outside any job.
  static Executor* current();

 protected:
  // Marks the calling thread as running jobs of `executor` for its lifetime.
  class CurrentScope {
   public:
    explicit CurrentScope(Executor* executor);
    CurrentScope(const CurrentScope&) = delete;
    CurrentScope& operator=(const CurrentScope&) = delete;
    ~CurrentScope();

   private:
    Executor* previous_;
  };
};

}  // namespace vesk::platform
