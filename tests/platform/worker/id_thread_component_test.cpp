// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/worker/id_thread_component.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/fake/fake_platform.h"
#include "support/deadline.h"

namespace {

using namespace std::chrono_literals;

// Exercises a worker component whose OnRun is called again and again on its own thread until it is
// stopped or throws, after which the end handlers run on the main thread. The test thread plays
// the main thread: it starts the component and then serves the fake application's queue until the
// component is no longer active. Counters touched by both threads while a run goes on are atomic
// or locked; the others are read once the end has been waited for.
class Worker : public ::testing::Test {
 protected:
  // The end handlers need the main thread, so a plain sleep here would not let them run. The tests
  // read the handlers' results straight afterwards and so rely on Active() staying true until
  // those have run.
  void waitForEnd(const worker::TIdThreadComponent& w) {
    testsupport::serveUntil(fake.application, [&w]() { return !w.Active(); });
  }

  fake::FakePlatform fake;
  // Declared after fake, so it is destroyed first, while the fake application still exists.
  worker::TIdThreadComponent component{nullptr, "worker"};
};

TEST_F(Worker, EveryPostOfARunReachesTheMainThreadBeforeTheEndHandler) {
  std::vector<std::string> seen;  // main thread only
  int calls = 0;                  // worker only
  const auto mainThread = std::this_thread::get_id();
  component.OnRun = [&](worker::TIdThreadComponent* self) {
    const int n = calls++;
    // The post runs later on the main thread, so n is captured by value; seen needs no lock
    // because the worker never touches it directly.
    vcl::Application->post([&seen, n]() { seen.push_back(std::to_string(n)); });
    // calls is already incremented: the stop comes in the call with n = 49, giving posts 0 to 49
    // and then "end", 51 entries in all.
    if (calls == 50) self->Stop();
  };
  bool endOnMain = false;
  component.OnTerminate = [&](vcl::TObject*) {
    endOnMain = std::this_thread::get_id() == mainThread;
    seen.push_back("end");
  };
  component.Start();
  EXPECT_TRUE(component.Active());
  waitForEnd(component);

  ASSERT_EQ(seen.size(), 51u);
  for (int i = 0; i < 50; ++i) EXPECT_EQ(seen[static_cast<std::size_t>(i)], std::to_string(i));
  EXPECT_EQ(seen.back(), "end");
  EXPECT_TRUE(endOnMain);
}

TEST_F(Worker, AStopFromAnotherThreadLetsTheCallInProgressFinish) {
  std::atomic<int> started{0};
  std::atomic<int> finished{0};
  std::atomic<bool> inCall{false};
  component.OnRun = [&](worker::TIdThreadComponent*) {
    ++started;
    inCall = true;
    std::this_thread::sleep_for(2ms);
    inCall = false;
    ++finished;
  };
  std::atomic<int> ends{0};
  // Starts as true so that the check below fails if the end handler never stores a value.
  std::atomic<bool> midCallAtEnd{true};
  component.OnTerminate = [&](vcl::TObject*) {
    ++ends;
    midCallAtEnd = inCall.load();
  };
  component.Start();
  int startedAtStop = 0;
  std::thread stopper([&]() {
    const auto deadline = std::chrono::steady_clock::now() + testsupport::kWaitLimit;
    while (started < 3 && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(1ms);
    // Read before the stop, so a call that begins between these two lines is the one extra allowed
    // below: 3 read here, 4 started at most.
    startedAtStop = started;
    component.Stop();
  });
  stopper.join();
  waitForEnd(component);

  EXPECT_EQ(ends, 1);
  EXPECT_FALSE(midCallAtEnd);
  EXPECT_EQ(started.load(), finished.load());
  EXPECT_LE(started.load(), startedAtStop + 1);  // at most the call already begun
  // A further stop of an ended worker does nothing.
  component.Stop();
  // Runs whatever the extra stop might have queued, so a second end would be counted.
  fake.pump();
  EXPECT_EQ(ends, 1);
}

TEST_F(Worker, ASecondStartAfterAnEndRunsAgainAndAStartWhileRunningDoesNothing) {
  std::atomic<int> runs{0};
  std::atomic<bool> go{false};
  // The gate keeps the first run from finishing before the second Start() is made, so that call
  // surely meets a running worker.
  component.OnRun = [&](worker::TIdThreadComponent* self) {
    while (!go) std::this_thread::sleep_for(1ms);
    ++runs;
    self->Stop();
  };
  int ends = 0;
  component.OnTerminate = [&](vcl::TObject*) { ++ends; };

  component.Start();
  component.Start();  // already running
  go = true;
  waitForEnd(component);
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(ends, 1);

  // Held at its start again, so the run cannot ask to stop before it is looked at.
  go = false;
  component.Start();
  EXPECT_TRUE(component.Active());
  // The first run ended through Stop(), so this holds only if a new start clears the old request.
  EXPECT_FALSE(component.StopRequested());
  go = true;
  waitForEnd(component);
  EXPECT_EQ(runs, 2);
  EXPECT_EQ(ends, 2);
}

TEST_F(Worker, AnErrorInTheRunHandlerIsShownAndEndsTheWorker) {
  // A library error shows its text; anything else thrown still reaches the handler.
  const struct {
    std::function<void()> thrower;
    const char* shown;
  } cases[] = {
      {[]() { throw std::runtime_error("Device not ready."); }, "Device not ready."},
      {[]() { throw 42; }, "Unknown error."},
  };
  int ends = 0;
  component.OnTerminate = [&](vcl::TObject*) { ++ends; };
  for (const auto& c : cases) {
    fake.dialogs.shown.clear();
    int runs = 0;
    // The handler never calls Stop(): the exception alone must end the worker, and runs staying at
    // 1 shows that the call is not repeated after it.
    component.OnRun = [&](worker::TIdThreadComponent*) {
      ++runs;
      c.thrower();
    };
    component.Start();
    waitForEnd(component);
    EXPECT_EQ(fake.dialogs.texts(), std::vector<std::string>{c.shown});
    EXPECT_EQ(runs, 1);
  }
  EXPECT_EQ(ends, 2);
}

TEST_F(Worker, DestroyingARunningWorkerStopsItAndRunsItsEndHandler) {
  int ends = 0;
  {
    worker::TIdThreadComponent local{nullptr, "local"};
    local.OnRun = [](worker::TIdThreadComponent*) { std::this_thread::sleep_for(1ms); };
    local.OnTerminate = [&](vcl::TObject*) { ++ends; };
    local.Start();
  }
  // The queue is not served after the block, so the end handler must have run before the
  // destructor returned.
  EXPECT_EQ(ends, 1);
}

}  // namespace

// The worker's whole life, for what must last exactly as long as a job: OnStart before the first
// run, on the caller of Start; OnEnded after OnTerminate, on the main thread, even when that
// throws; and again for each later Start.
TEST_F(Worker, OnStartAndOnEndedFrameEveryRunEvenAThrowingEnd) {
  std::mutex mutex;
  std::vector<std::string> seen;
  // Called from both the main thread and the worker, hence the lock.
  const auto note = [&](const std::string& what) {
    const std::lock_guard lock(mutex);
    seen.push_back(what);
  };
  const auto mainThread = std::this_thread::get_id();
  // Evaluated inside each handler, so it names the thread that handler runs on.
  const auto where = [mainThread]() { return std::this_thread::get_id() == mainThread ? "@main" : "@worker"; };
  component.OnStart = [&](vcl::TObject*) { note(std::string("start") + where()); };
  component.OnRun = [&](worker::TIdThreadComponent* self) {
    note(std::string("run") + where());
    self->Stop();
  };
  int ends = 0;
  component.OnTerminate = [&](vcl::TObject*) {
    note(std::string("terminate") + where());
    // Only the first round throws: "ended" must still follow, the second round must run as usual,
    // and just one error box is expected.
    if (++ends == 1) throw std::runtime_error("end failed");
  };
  component.OnEnded = [&](vcl::TObject*) { note(std::string("ended") + where()); };
  for (int round = 0; round < 2; ++round) {
    component.Start();
    waitForEnd(component);
  }
  const std::vector<std::string> once{"start@main", "run@worker", "terminate@main", "ended@main"};
  std::vector<std::string> twice = once;
  twice.insert(twice.end(), once.begin(), once.end());
  EXPECT_EQ(seen, twice);
  EXPECT_EQ(fake.dialogs.texts(), std::vector<std::string>{"end failed"});
}
