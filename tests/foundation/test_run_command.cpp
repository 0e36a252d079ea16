/*
 * Runs real shell commands through runAsCommand and its argument-list form, checking merged
 * output, time limits and text decoding. The time-out tests measure elapsed time, and one also
 * uses processGone to confirm that the shell and its background child have both ended.
 */
#include "foundation/StringAdditions.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <fstream>
#include <thread>

using namespace zm;

namespace {
// Polls for about two seconds (200 x 10 ms). Signal 0 only asks whether the process exists; a
// zombie still answers, so state Z in /proc also counts as gone.
bool processGone(pid_t pid) {
  for (int i = 0; i < 200; ++i) {
    if (::kill(pid, 0) != 0) return true;
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string pidField, comm, state;
    if (stat >> pidField >> comm >> state && state == "Z") return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}
}  // namespace

TEST(RunAsCommand, OutputAndErrorTogetherInOrder) {
  EXPECT_EQ(runAsCommand("echo one; echo two >&2; echo three", 10), "one\ntwo\nthree\n");
  EXPECT_EQ(runAsCommand("true", 10), "");
  // No shell interprets these arguments: the blank, the dollar sign and the semicolon arrive
  // literally, and printf repeats its format for each argument.
  EXPECT_EQ(runAsCommandWithArguments({"printf", "%s|", "a b", "$HOME;rm"}, 10), "a b|$HOME;rm|");
  EXPECT_EQ(runAsCommandWithArguments({}, 10), "");
}

TEST(RunAsCommand, TimeOutEndsTheGroupAndSaysSo) {
  QTemporaryDir dir;
  const QString pidFile = dir.filePath("pids");
  // The shell leaves a background sleeper behind and waits itself.
  const QString command = QString("sleep 20 & echo $$ $! > '%1'; wait").arg(pidFile);
  const auto t0 = std::chrono::steady_clock::now();
  const QString out = runAsCommand(command, 1.0);
  const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  EXPECT_TRUE(out.startsWith("runAsCommand timed out after 1.")) << out.toStdString();
  EXPECT_TRUE(out.endsWith("[" + command + "]"));
  // Five seconds lies between the 1-second limit and the 20-second sleep, so waiting for the
  // sleeper would fail.
  EXPECT_LT(elapsed, 5.0);
  std::ifstream pids(pidFile.toStdString());
  pid_t shell = 0, sleeper = 0;
  ASSERT_TRUE(pids >> shell >> sleeper);
  EXPECT_TRUE(processGone(shell));
  // Ending only the shell would leave this process running.
  EXPECT_TRUE(processGone(sleeper));
}

TEST(RunAsCommand, ChildThatClosesItsOutputStillTimesOut) {
  const auto t0 = std::chrono::steady_clock::now();
  // Closing both streams gives the reader end-of-file at once, so the limit must also cover the
  // wait for exit.
  const QString out = runAsCommand("exec >&- 2>&-; sleep 20", 1.0);
  const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  EXPECT_TRUE(out.startsWith("runAsCommand timed out after")) << out.toStdString();
  EXPECT_LT(elapsed, 5.0);
}

TEST(RunAsCommand, LargeOutputArrivesWhole) {
  // 200 KiB: more than a pipe holds, so it must be read while the child runs.
  const QString out = runAsCommand("head -c 204800 /dev/zero | tr '\\0' 'x'", 10);
  EXPECT_EQ(out.size(), 204800);
  EXPECT_EQ(out.count('x'), 204800);
}

TEST(RunAsCommand, OutputThatIsNotUtf8IsReadAsLatin1) {
  // Octal 351 is the Latin-1 byte for é but is malformed UTF-8 here; the last case shows that
  // valid UTF-8 is read as such.
  EXPECT_EQ(runAsCommand("printf '\\351t\\351'", 10), QString::fromUtf8("été"));
  EXPECT_EQ(runAsCommand("printf 'plain ascii'", 10), "plain ascii");
  EXPECT_EQ(runAsCommand("printf '\\303\\251t\\303\\251'", 10), QString::fromUtf8("été"));
}
