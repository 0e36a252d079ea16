/*
 * Exercises the serial queues, the main queue, repeating timers and the pipe reader, in real and
 * in virtual time. Serial queue work runs apart from the test's thread, so results are atomics,
 * sit behind a lock, or are read after a drain or sync. Main queue work runs when the test pumps
 * it, advances the virtual clock or runs a Qt loop. The scheduler and the waker are shared by the
 * whole process, so a test that sets one resets it before its locals go.
 */
#include "platform/dispatch.h"
#include "platform/dispatch/VirtualScheduler.h"
#include "platform/program.h"

#include <QEventLoop>
#include <QTimer>
#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

using namespace std::chrono;
using namespace zm;

namespace {
double secondsSince(steady_clock::time_point t0) { return duration<double>(steady_clock::now() - t0).count(); }
}  // namespace

TEST(SerialQueue, RunsTasksOneAtATimeInOrder) {
  SerialQueue queue("com.brambleworks.test_queue");
  // Needs no lock: the tasks run one at a time, and the test reads it only after the drain.
  std::vector<int> order;
  std::atomic<int> running{0};
  std::atomic<int> maxRunning{0};
  for (int i = 0; i < 200; ++i) {
    queue.post([&, i] {
      // A second task running at the same moment would get 2 here, and maxRunning would keep it.
      const int now = ++running;
      maxRunning = std::max(maxRunning.load(), now);
      // Tasks 0, 50, 100 and 150 linger, which would give a parallel runner time to overlap or
      // overtake them.
      if (i % 50 == 0) std::this_thread::sleep_for(milliseconds(2));
      order.push_back(i);
      --running;
    });
  }
  queue.drain();
  ASSERT_EQ(order.size(), 200u);
  for (int i = 0; i < 200; ++i) EXPECT_EQ(order[i], i);
  EXPECT_EQ(maxRunning.load(), 1);
}

TEST(SerialQueue, SyncFromInsideTheQueueDoesNotDeadlock) {
  SerialQueue queue("com.brambleworks.test_sync");
  int value = 0;
  // Queued behind the outer task, the inner one would wait for a task that is itself waiting for
  // it, so it has to run in place.
  queue.sync([&] { queue.sync([&] { value = 7; }); });
  EXPECT_EQ(value, 7);
  EXPECT_FALSE(queue.isCurrent());
}

TEST(SerialQueue, DelayedTasksAimedAtAQueueThatIsGoneAreDropped) {
  // Real and virtual time alike: the delay outlives the queue, and the firing must not reach it.
  std::atomic<int> ran{0};
  {
    SerialQueue queue("com.brambleworks.test_gone");
    realScheduler().after(queue, 0.05, [&] { ++ran; });
  }
  // Three times the delay, so the firing comes due well after the queue was destroyed.
  std::this_thread::sleep_for(milliseconds(150));
  EXPECT_EQ(ran.load(), 0);

  VirtualScheduler clock;
  {
    SerialQueue queue("com.brambleworks.test_gone_virtual");
    clock.after(queue, 1.0, [&] { ++ran; });
  }
  clock.advance(2.0);
  EXPECT_EQ(ran.load(), 0);

  // The counter-check: with its queue still there, a delayed task does arrive, so the zeros above
  // mean dropped and not merely never fired.
  SerialQueue alive("com.brambleworks.test_alive");
  realScheduler().after(alive, 0.01, [&] { ++ran; });
  const auto t0 = steady_clock::now();
  while (ran == 0 && secondsSince(t0) < 2) std::this_thread::sleep_for(milliseconds(5));
  EXPECT_EQ(ran.load(), 1);
}

TEST(SerialQueue, ABoundedDrainGivesUpOnAHungTaskAndAnAbandonedQueueIsLeftBehind) {
  std::atomic<bool> release{false};
  std::atomic<int> after{0};
  auto queue = std::make_unique<SerialQueue>("com.brambleworks.test_hung");
  auto stuck = std::make_shared<std::atomic<bool>>(false);
  queue->post([stuck, &release] {
    *stuck = true;
    while (!release) std::this_thread::sleep_for(milliseconds(2));
  });
  queue->post([&after] { ++after; });
  auto t0 = steady_clock::now();
  // The hung task blocks the queue, so the drain has to use up its 0.1 s and report failure.
  EXPECT_FALSE(queue->drainFor(0.1));
  EXPECT_GE(secondsSince(t0), 0.09);
  EXPECT_TRUE(*stuck);

  // Abandoned: what is queued is dropped, drains and syncs return at once, the destructor does not wait.
  queue->abandon();
  t0 = steady_clock::now();
  queue->drain();
  // Three increments, one queued before the abandon and two offered after it, must all be dropped
  // for the count to be 0 below.
  queue->sync([&after] { ++after; });
  queue->post([&after] { ++after; });
  queue.reset();
  EXPECT_LT(secondsSince(t0), 0.5);
  release = true;  // the hung task returns; its worker ends without touching the freed queue
  // Gives the released worker time to go on to the next task, had it wrongly kept one.
  std::this_thread::sleep_for(milliseconds(20));
  EXPECT_EQ(after.load(), 0);

  SerialQueue fine("com.brambleworks.test_fine");
  fine.post([&after] { ++after; });
  EXPECT_TRUE(fine.drainFor(2.0));
  EXPECT_EQ(after.load(), 1);
}

TEST(MainQueue, PostAfterRunsOnTheMainQueueAfterTheDelayInVirtualTime) {
  VirtualScheduler clock;
  // postAfter takes its time from the scheduler set here, so clock must be taken out again before
  // it goes out of scope.
  setScheduler(&clock);
  std::thread::id ranOn;
  bool ran = false;
  mainQueue().postAfter(5.0, [&] {
    ran = true;
    ranOn = std::this_thread::get_id();
  });
  // 4.9 s falls short of the 5 s delay; the further 0.2 s makes 5.1 and passes it.
  clock.advance(4.9);
  EXPECT_FALSE(ran);
  clock.advance(0.2);
  EXPECT_TRUE(ran);
  EXPECT_EQ(ranOn, std::this_thread::get_id());
  setScheduler(nullptr);
}

TEST(MainQueue, PostAfterWithTheRealClock) {
  bool ran = false;
  const auto t0 = steady_clock::now();
  mainQueue().postAfter(0.05, [&] { ran = true; });
  ASSERT_TRUE(mainQueue().pumpUntil([&] { return ran; }, 2.0));
  EXPECT_GE(secondsSince(t0), 0.045);
}

// A task that posts itself again at once, as a flood of work handed to the main queue does; it
// stops when told, or after the backstop so a queue that never yields ends the test instead of hanging.
struct EndlessTask {
  std::atomic<bool> stop{false};
  std::atomic<long> runs{0};
  steady_clock::time_point start = steady_clock::now();
  void post() {
    // The block holds a bare this pointer, so the object must outlive its last queued run. Users
    // set stop and pump the queue before the object goes.
    mainQueue().post([this] {
      ++runs;
      if (!stop && secondsSince(start) < 3.0) post();
    });
  }
};

TEST(MainQueue, ASliceEndsWhileTasksKeepComingAndKeepsTheirOrder) {
  EndlessTask flood;
  std::vector<int> order;
  // Queued ahead of the five numbered tasks; its repeat goes in behind them, so working in order
  // reaches all five even while the flood continues.
  flood.post();
  for (int i = 0; i < 5; ++i) mainQueue().post([&order, i] { order.push_back(i); });
  mainQueue().pumpSlice(0.002);
  EXPECT_FALSE(flood.stop.load());
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4}));
  EXPECT_EQ(mainQueue().pendingCount(), 1u) << "the flood's next run waits for the next slice";
  const long before = flood.runs;
  mainQueue().pumpSlice(0.002);
  EXPECT_GT(flood.runs.load(), before);
  flood.stop = true;
  // With stop set, the waiting run does not post again, so this pump can empty the queue.
  mainQueue().pump();
  EXPECT_EQ(mainQueue().pendingCount(), 0u);
}

TEST(MainQueue, TheEventLoopIsAskedForOneTurnWhateverIsPosted) {
  std::atomic<int> wakes{0};
  mainQueue().setWaker([&wakes] { ++wakes; });
  // A thousand tasks of at least 50 microseconds need 50 ms or more, far beyond a 2 ms slice, so
  // the first slice must leave some over.
  for (int i = 0; i < 1000; ++i) mainQueue().post([] { std::this_thread::sleep_for(microseconds(50)); });
  EXPECT_EQ(wakes.load(), 1);
  // A slice that ends with tasks left asks for the next turn; an empty queue asks for nothing.
  const int ran = mainQueue().pumpSlice(0.002);
  EXPECT_GT(ran, 0);
  EXPECT_LT(ran, 1000);
  EXPECT_EQ(wakes.load(), 2);
  EXPECT_EQ(mainQueue().pendingCount(), 1000u - static_cast<size_t>(ran));
  while (mainQueue().pendingCount() > 0) mainQueue().pumpSlice(0.002);
  const int afterEmpty = wakes.load();
  mainQueue().pumpSlice(0.002);
  EXPECT_EQ(wakes.load(), afterEmpty);
  // The waker refers to the local counter and must not outlive it.
  mainQueue().setWaker({});
}

TEST(MainQueue, TheQtLoopServesItsOwnEventsWhileTheQueueFloods) {
  // The program's own binding of the main queue to the Qt loop.
  program::initialiseAfterApplication();
  EndlessTask flood;
  bool floodRanWhenTheTimerFired = false;
  QEventLoop loop;
  // The timer fires only if the queue gives the Qt loop a turn. The 3 s bound matches the flood's
  // backstop: a later firing could have come merely because the flood had ended.
  QTimer::singleShot(20, &loop, [&] {
    floodRanWhenTheTimerFired = !flood.stop && flood.runs > 0 && secondsSince(flood.start) < 3.0;
    flood.stop = true;
    loop.quit();
  });
  flood.post();
  loop.exec();
  EXPECT_TRUE(floodRanWhenTheTimerFired) << flood.runs.load() << " runs";
  // Cleared before the last pump, which runs what the flood left while flood still exists.
  mainQueue().setWaker({});
  mainQueue().pump();
}

TEST(RepeatingTimer, FirstFiringComesAtOnce) {
  SerialQueue queue("com.brambleworks.test_timer");
  std::atomic<double> first{-1};
  const auto t0 = steady_clock::now();
  // A long interval: "at once" and "after one interval" stay apart however late a busy machine
  // wakes the queue.
  auto timer = realScheduler().makeTimer(queue, 10'000'000'000, 10'000'000, [&] {
    if (first.load() < 0) first = secondsSince(t0);
  });
  ASSERT_TRUE(timer);
  while (first.load() < 0 && secondsSince(t0) < 6.0) std::this_thread::sleep_for(milliseconds(5));
  timer->cancel();
  ASSERT_GE(first.load(), 0.0);
  // The interval is 10 s, given in nanoseconds, so a first firing within 5 s cannot be one that
  // waited for it.
  EXPECT_LT(first.load(), 5.0);
}

TEST(RepeatingTimer, SlowHandlerNeverOverlapsAndLateFiringsMerge) {
  SerialQueue queue("com.brambleworks.test_slow");
  std::atomic<int> inHandler{0};
  std::atomic<int> overlaps{0};
  std::mutex m;
  std::vector<double> starts;
  const auto t0 = steady_clock::now();
  // Due every 100 ms with a handler that takes 250 ms, so two or three firings fall due during
  // each run and must merge.
  auto timer = realScheduler().makeTimer(queue, 100'000'000, 10'000'000, [&] {
    if (++inHandler > 1) ++overlaps;
    {
      std::lock_guard<std::mutex> lock(m);
      starts.push_back(secondsSince(t0));
    }
    std::this_thread::sleep_for(milliseconds(250));
    --inHandler;
  });
  ASSERT_TRUE(timer);
  std::this_thread::sleep_for(milliseconds(2100));
  timer->cancel();
  // The cancel may come in the middle of a run; this lets it finish before the results are read.
  queue.drain();
  EXPECT_EQ(overlaps.load(), 0);
  std::lock_guard<std::mutex> lock(m);
  // Back-to-back runs of 250 ms: about four a second, never a burst of queued firings.
  EXPECT_GE(starts.size(), 7u);
  // Starts 250 ms apart at 0, 250 and so on up to 2000 make nine within the 2100 ms, and ten
  // leaves one to spare.
  EXPECT_LE(starts.size(), 10u);
  for (size_t i = 1; i < starts.size(); ++i) EXPECT_GE(starts[i] - starts[i - 1], 0.24);
}

TEST(RepeatingTimer, NoRunStartsAfterCancelAndCancelInsideHandlerIsSafe) {
  SerialQueue queue("com.brambleworks.test_cancel");
  std::atomic<int> runs{0};
  std::shared_ptr<RepeatingTimer> timer;
  std::mutex m;
  {
    // The handler may already be running on the queue before the new timer is stored. It takes the
    // same lock before it uses timer, so it cannot see an empty pointer.
    std::lock_guard<std::mutex> lock(m);
    timer = realScheduler().makeTimer(queue, 10'000'000, 0, [&] {
      if (++runs == 3) {
        std::lock_guard<std::mutex> inner(m);
        timer->cancel();  // from inside the handler
      }
    });
  }
  ASSERT_TRUE(timer);
  // Room for about twenty firings at 10 ms, so a cancel without effect would take the count well
  // past 3.
  std::this_thread::sleep_for(milliseconds(200));
  queue.drain();
  EXPECT_EQ(runs.load(), 3);

  std::atomic<int> later{0};
  auto second = realScheduler().makeTimer(queue, 5'000'000, 0, [&] { ++later; });
  std::this_thread::sleep_for(milliseconds(30));
  second->cancel();
  // Lets a run already under way at the cancel finish, so the count taken next is final.
  queue.drain();
  const int atCancel = later.load();
  std::this_thread::sleep_for(milliseconds(60));
  queue.drain();
  EXPECT_EQ(later.load(), atCancel);
}

TEST(RepeatingTimer, VirtualTimeFiresAtOnceThenEveryIntervalAndReArms) {
  VirtualScheduler clock;
  SerialQueue queue("com.brambleworks.test_virtual");
  std::vector<double> at;
  auto timer = clock.makeTimer(queue, 1'000'000'000, 0, [&] { at.push_back(clock.monotonicNow()); });
  clock.runDue();
  ASSERT_EQ(at.size(), 1u);
  // Firings at 1, 2 and 3 s come due, which with the one at 0 makes four.
  clock.advance(3.5);
  EXPECT_EQ(at, (std::vector<double>{0, 1, 2, 3}));
  timer->setInterval(250'000'000, 0);  // re-armed: fires now, then every 0.25 s
  // Adds the firings at 3.5, 3.75 and 4.0 s, seven in all.
  clock.advance(0.5);
  ASSERT_EQ(at.size(), 7u);
  EXPECT_DOUBLE_EQ(at[4], 3.5);
  EXPECT_DOUBLE_EQ(at[6], 4.0);
  timer->cancel();
  clock.advance(10);
  EXPECT_EQ(at.size(), 7u);
}

TEST(ReadSource, DeliversInputAndEndsOnHangUp) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  SerialQueue queue("com.brambleworks.test_read");
  std::string received;
  std::atomic<bool> ended{false};
  auto source = ReadSource::create(
      fds[0], queue,
      [&] {
        char buf[64];
        const ssize_t n = ::read(fds[0], buf, sizeof buf);
        if (n > 0) received.append(buf, static_cast<size_t>(n));
      },
      [&] { ended = true; });
  ASSERT_TRUE(source);
  // The bytes and the hang-up may both be waiting by the time the source looks, and the end must
  // not swallow the input.
  ASSERT_EQ(::write(fds[1], "hello", 5), 5);
  ::close(fds[1]);
  const auto t0 = steady_clock::now();
  while (!ended && secondsSince(t0) < 2) std::this_thread::sleep_for(milliseconds(5));
  // received has no lock, so the queue has to be idle before it is read.
  queue.drain();
  EXPECT_TRUE(ended.load());
  EXPECT_EQ(received, "hello");
  ::close(fds[0]);
}
