/*
 * Runs ordinary system programs through runProcess and checks the ProcessResult that comes back:
 * output, exit status, and whether the run started, timed out or was cancelled. The time-out and
 * cancel tests have a shell print its own process id and that of a background sleep, then pass
 * both ids to processGone, so a child that outlives the shell is noticed too.
 */
#include "platform/process.h"

#include <QList>
#include <gtest/gtest.h>

#include <signal.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <thread>

using namespace zm;

namespace {
// Polls for about a second, 100 tries 10 ms apart, since a killed process may take a moment to
// disappear. Signal 0 delivers nothing and just tests whether the id exists.
bool processGone(pid_t pid) {
  for (int i = 0; i < 100; ++i) {
    if (::kill(pid, 0) != 0) return true;
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string pidField, comm, state;
    if (stat >> pidField >> comm >> state && state == "Z") return true;  // ended, awaiting its reaper
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}
}  // namespace

TEST(RunProcess, TimeOutEndsTheWholeGroupPromptly) {
  const auto t0 = std::chrono::steady_clock::now();
  // The shell prints its own and its background child's process ids, then waits.
  const ProcessResult r = runProcess({"sh", "-c", "sleep 20 & echo $$ $!; wait"}, 1.0);
  const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  EXPECT_TRUE(r.started);
  EXPECT_TRUE(r.timedOut);
  EXPECT_FALSE(r.succeeded());
  EXPECT_LT(took, 1.5);
  const QList<QByteArray> pids = r.out.trimmed().split(' ');
  ASSERT_EQ(pids.size(), 2) << r.out.constData();
  EXPECT_TRUE(processGone(pids[0].toInt()));
  EXPECT_TRUE(processGone(pids[1].toInt()));
}

TEST(RunProcess, CancelEndsTheWholeGroupWhetherOrNotThereIsATimeOut) {
  // With 0.0 the run must last until the flag is set at 300 ms; zero may not be taken as a limit
  // that has already passed.
  for (const double timeout : {60.0, 0.0}) {
    std::atomic<bool> cancelled{false};
    std::thread canceller([&cancelled] {
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      cancelled = true;
    });
    const auto t0 = std::chrono::steady_clock::now();
    const ProcessResult r = runProcess({"sh", "-c", "sleep 20 & echo $$ $!; wait"}, timeout, {}, false, &cancelled);
    const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    // Joined before the first ASSERT, which can return early: destroying a joinable thread would
    // terminate the test binary.
    canceller.join();
    EXPECT_TRUE(r.cancelled) << timeout;
    EXPECT_FALSE(r.timedOut) << timeout;
    EXPECT_FALSE(r.succeeded()) << timeout;
    EXPECT_LT(took, 5.0) << timeout;
    const QList<QByteArray> pids = r.out.trimmed().split(' ');
    ASSERT_EQ(pids.size(), 2) << r.out.constData();
    EXPECT_TRUE(processGone(pids[0].toInt()));
    EXPECT_TRUE(processGone(pids[1].toInt()));
  }
  // A flag already set: the program is ended at once; an unset flag changes nothing.
  std::atomic<bool> set{true}, unset{false};
  EXPECT_TRUE(runProcess({"sleep", "20"}, 60, {}, false, &set).cancelled);
  EXPECT_TRUE(runProcess({"true"}, 60, {}, false, &unset).succeeded());
}

TEST(RunProcess, LargeOutputComesBackWhole) {
  const ProcessResult r = runProcess({"head", "-c", "204800", "/dev/zero"}, 10);
  ASSERT_TRUE(r.succeeded());
  // 200 KiB is more than the 64 KiB a Linux pipe holds by default, so head can finish only if its
  // output is read while it runs.
  EXPECT_EQ(r.out.size(), 204800);
}

TEST(RunProcess, ArgumentsArriveUnchanged) {
  const std::vector<std::string> args = {"a \"quoted\" word", "back\\slash", "  blanks  ", "$HOME", "'single'", ""};
  // printf repeats its format for each remaining argument, so every argument comes back on a line
  // of its own.
  std::vector<std::string> argv = {"printf", "%s\\n"};
  argv.insert(argv.end(), args.begin(), args.end());
  const ProcessResult r = runProcess(argv, 10);
  ASSERT_TRUE(r.succeeded());
  std::string expected;
  for (const auto& a : args) expected += a + "\n";
  EXPECT_EQ(r.out.toStdString(), expected);
}

TEST(RunProcess, ExitStatusStandardErrorAndMissingProgram) {
  const ProcessResult failing = runProcess({"sh", "-c", "echo oops >&2; exit 3"}, 10);
  EXPECT_TRUE(failing.started);
  EXPECT_EQ(failing.exitCode, 3);
  EXPECT_EQ(failing.err, "oops\n");
  EXPECT_FALSE(failing.succeeded());

  const ProcessResult missing = runProcess({"/nonexistent/program"}, 10);
  EXPECT_FALSE(missing.started);
  EXPECT_FALSE(missing.succeeded());
}
