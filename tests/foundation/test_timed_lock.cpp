/*
 * Exercises a lock with a bounded wait, its scope guard, a repeating timer and two calling-thread
 * checks. The lock tests measure real time on the steady clock, while the timer test installs a
 * virtual clock as scheduler and moves it by hand, then takes it out again. Several outcomes are
 * read from captured log text, so the wording and padding of the expected strings are part of what
 * is tested.
 */
#include "foundation/TimedLock.h"
#include "platform/dispatch/VirtualScheduler.h"
#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

#include <future>
#include <thread>

using namespace zm;
using namespace std::chrono;

TEST(TimedLock, HeldElsewhereGivesUpAfterHalfASecondWithPaddedLabels) {
  test::LogCapture log;
  Lock lock;
  std::promise<void> taken, release;
  std::thread holder([&] {
    lock.lock();
    taken.set_value();
    release.get_future().wait();
    lock.unlock();
  });
  // Without this wait timedLock could get the lock before the holder thread does, and succeed.
  taken.get_future().wait();
  const auto t0 = steady_clock::now();
  const auto result = timedLock(&lock, "updateTrackedArray", "satArray");
  const double waited = duration<double>(steady_clock::now() - t0).count();
  // Must come before join(): the holder blocks on this future and would never end.
  release.set_value();
  holder.join();
  EXPECT_FALSE(result.has_value());
  EXPECT_GE(waited, 0.45);
  EXPECT_LE(waited, 0.7);
  EXPECT_TRUE(log.contains("timedLock:updateTrackedArray      :satArray     lock failed"));
}

TEST(TimedLock, AbsentLockReturnsAtOnce) {
  test::LogCapture log;
  const auto t0 = steady_clock::now();
  EXPECT_FALSE(timedLock(nullptr, "updateRotors", "satDict").has_value());
  EXPECT_LT(duration<double>(steady_clock::now() - t0).count(), 0.05);
  // The caller label is padded to 24 characters and the lock label to 12, then one blank follows:
  // "satDict" (7) gets 5 + 1 blanks.
  EXPECT_TRUE(log.contains("timedLock:updateRotors            :satDict      lock is nil"));
}

TEST(TimedLock, FreeLockIsHeldAfterwardsAndTimedNoEarlierThanTheCall) {
  Lock lock;
  const auto before = system_clock::now();
  const auto result = timedLock(&lock, "satelliteCalculations 1", "AO-91");
  ASSERT_TRUE(result.has_value());
  EXPECT_GE(*result, before);
  EXPECT_FALSE(lock.try_lock());  // still ours
  lock.unlock();
}

TEST(TimedLock, LongLabelsAreWrittenWholeWithoutPadding) {
  test::LogCapture log;
  EXPECT_FALSE(timedLock(nullptr, "a caller label of thirty chars", "a long lock label").has_value());
  EXPECT_TRUE(log.contains("timedLock:a caller label of thirty chars:a long lock label lock is nil"));
}

TEST(TimedLock, GuardReleasesOnScopeExit) {
  Lock lock;
  {
    TimedLockGuard guard(&lock, "test", "lock");
    EXPECT_TRUE(guard);
  }
  EXPECT_TRUE(lock.try_lock());
  lock.unlock();
}

TEST(DispatchTimer, FirstRunAtOnceThenEveryInterval) {
  VirtualScheduler clock;
  setScheduler(&clock);
  SerialQueue queue("com.brambleworks.zm_test_queue");
  std::vector<double> runs;
  // The interval is in nanoseconds, here one virtual second, so advance(2.0) adds the runs at 1
  // and 2 to the one at 0.
  auto timer = bw_create_dispatch_timer(1'000'000'000ULL, 0, queue, [&] { runs.push_back(clock.monotonicNow()); });
  ASSERT_TRUE(timer);
  clock.runDue();
  EXPECT_EQ(runs, (std::vector<double>{0}));
  clock.advance(2.0);
  EXPECT_EQ(runs, (std::vector<double>{0, 1, 2}));
  timer->cancel();
  setScheduler(nullptr);
}

TEST(ThreadWarnings, LogOnlyOnTheWrongKindOfThread) {
  test::LogCapture log;
  threadCheckWarning();  // main thread: silent
  threadMainWarning();   // main thread: warns
  std::thread([] {
    threadCheckWarning();  // background: warns
    threadMainWarning();   // background: silent
  }).join();
  // Both expected messages start with threadCheckWarning; the line from threadMainWarning is the
  // one that says "main thread".
  EXPECT_EQ(log.count("threadCheckWarning: called on main thread:\n"), 1);
  EXPECT_EQ(log.count("threadCheckWarning: called on background thread:\n"), 1);
  EXPECT_EQ(log.lines().size(), 2u);
}
