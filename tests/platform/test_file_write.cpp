// Writes that never leave a file cut short, debug-log lines that stay whole on a full disk, and the
// private temporary folder that goes with its process. The file-size limit and the process exit are
// tried in children of this test binary, so the runner itself is never limited.

#include "platform/FileWrite.h"
#include "platform/log.h"
#include "tests/support/LogCapture.h"
#include "platform/paths.h"
#include "tests/support/SelfProcess.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

#include <sys/inotify.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>

namespace zm {
namespace {

constexpr rlim_t kLimit = 4000;

QByteArray readAll(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeAll(const QString& path, const QByteArray& data) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  ASSERT_EQ(f.write(data), data.size());
}

bool childRun(const char* var) { return std::getenv(var) != nullptr; }

void expectChildPassed(const char* test, const char* var, const std::map<std::string, std::string>& more = {}) {
  std::map<std::string, std::string> env = more;
  env[var] = "1";
  const ProcessResult r = test::runSelf(test, env, 60);
  EXPECT_TRUE(r.succeeded()) << r.out.toStdString() << r.err.right(3000).toStdString();
  EXPECT_TRUE(r.out.contains("[  PASSED  ] 1 test")) << r.out.toStdString();
}

struct Limited {
  rlimit saved{};
  Limited() {
    std::signal(SIGXFSZ, SIG_IGN);  // as the programs do at start-up
    getrlimit(RLIMIT_FSIZE, &saved);
    const rlimit small{kLimit, saved.rlim_max};
    EXPECT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  }
  void lift() { setrlimit(RLIMIT_FSIZE, &saved); }
  ~Limited() { lift(); }
};

TEST(FileWriteChild, UnderFileSizeLimit) {
  if (!childRun("ZM_FILE_WRITE_CHILD")) GTEST_SKIP() << "runs as a child";
  QTemporaryDir dir;
  const QString path = dir.filePath("operator.dat");
  const QByteArray old(1000, 'o');
  Limited limit;

  struct Case {
    const char* what;
    bool append;
    qsizetype bytes;
    bool fits;
  };
  const Case cases[] = {
      {"rewrite past the limit", false, 6000, false},
      {"rewrite exactly at the limit", false, static_cast<qsizetype>(kLimit), true},
      {"append past the limit", true, 3500, false},
      {"append to the limit", true, static_cast<qsizetype>(kLimit) - old.size(), true},
      {"empty rewrite", false, 0, true},
  };
  for (const Case& c : cases) {
    writeAll(path, old);
    const QByteArray data(c.bytes, 'n');
    const FileWriteResult r = c.append ? appendWhole(path, data) : replaceFileContents(path, data);
    EXPECT_EQ(r.ok, c.fits) << c.what;
    const QByteArray now = readAll(path);
    if (c.fits) {
      EXPECT_EQ(now, c.append ? old + data : data) << c.what;
      EXPECT_EQ(r.error, 0) << c.what;
    } else {
      EXPECT_EQ(now, old) << c.what << ": the old file stays whole";
      EXPECT_EQ(r.error, EFBIG) << c.what;
      EXPECT_EQ(r.step, "write") << c.what;
      EXPECT_EQ(describeFileWriteError(r), "write failed: File too large (27)");
    }
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"operator.dat"}) << c.what;
  }
}

TEST(FileWrite, RewritesAndAppendsStayWholeUnderFileSizeLimit) {
  expectChildPassed("FileWriteChild.UnderFileSizeLimit", "ZM_FILE_WRITE_CHILD");
}

TEST(FileWrite, RewriteKeepsPermissionsAndTheOperatorsLink) {
  QTemporaryDir dir;
  const QString target = dir.filePath("real.dat");
  const QString link = dir.filePath("link.dat");
  writeAll(target, "old");
  ASSERT_EQ(::chmod(QFile::encodeName(target).constData(), 0640), 0);
  ASSERT_TRUE(QFile::link(target, link));
  ASSERT_TRUE(replaceFileContents(link, "new contents").ok);
  EXPECT_TRUE(QFileInfo(link).isSymLink());
  EXPECT_EQ(readAll(target), "new contents");
  struct stat st {};
  ASSERT_EQ(::stat(QFile::encodeName(target).constData(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);

  // A folder that cannot take the file: reported, nothing made.
  const FileWriteResult missing = replaceFileContents(dir.filePath("no/such/folder/file"), "x");
  EXPECT_FALSE(missing.ok);
  EXPECT_EQ(missing.error, ENOENT);
  EXPECT_EQ(missing.step, "open");
}

// The debug log is standard error redirected into a file: a line that a full disk cuts short is
// ended before the next one, which starts a line of its own once there is room again.
TEST(DebugLogLinesChild, CutLineIsEndedBeforeTheNext) {
  if (!childRun("ZM_LOG_LINES_CHILD")) GTEST_SKIP() << "runs as a child";
  QTemporaryDir dir;
  const QString path = dir.filePath("debug.txt");
  writeAll(path, QByteArray(static_cast<qsizetype>(kLimit) - 30, '#') + "\n");
  const int saved = ::dup(STDERR_FILENO);
  const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_APPEND | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  ASSERT_GE(::dup2(fd, STDERR_FILENO), 0);
  ::close(fd);
  {
    Limited limit;
    logLine("stopSpeech:cut short by the full disk, much longer than the room that is left");
    logLine("the disk is still full");
    limit.lift();
    logLine("room again");
    logLine("and the next");
  }
  ::dup2(saved, STDERR_FILENO);
  ::close(saved);

  const QList<QByteArray> lines = readAll(path).split('\n');
  ASSERT_GE(lines.size(), 4);
  EXPECT_EQ(lines.last(), "");
  const QRegularExpression whole(R"(^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3} \S+\[\d+\] (room again|and the next)$)");
  EXPECT_TRUE(whole.match(QString::fromUtf8(lines[lines.size() - 3])).hasMatch()) << lines[lines.size() - 3].toStdString();
  EXPECT_TRUE(whole.match(QString::fromUtf8(lines[lines.size() - 2])).hasMatch()) << lines[lines.size() - 2].toStdString();
  EXPECT_FALSE(readAll(path).contains("still full"));
}

TEST(DebugLogLines, LineCutByFullDiskDoesNotSwallowTheNext) {
  expectChildPassed("DebugLogLinesChild.CutLineIsEndedBeforeTheNext", "ZM_LOG_LINES_CHILD");
}

// Sets the file's modification time (not a link's target's) to the given second.
void setModified(const QString& path, std::time_t when) {
  const timespec times[2] = {{when, 0}, {when, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, AT_SYMLINK_NOFOLLOW), 0)
      << path.toStdString();
}

// The names the writer really gives its temporary files, seen as it makes them.
QStringList writerTemporaryNames(const QString& folder, int writes) {
  const int fd = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
  EXPECT_GE(fd, 0);
  EXPECT_GE(::inotify_add_watch(fd, QFile::encodeName(folder).constData(), IN_CREATE), 0);
  for (int i = 0; i < writes; ++i)
    EXPECT_TRUE(replaceFileContents(folder + "/com.brambleworks.Zelmora.Modes.dat", "Satellite:\tAO-7\n").ok);
  QStringList names;
  alignas(inotify_event) char buf[64 * 1024];
  ssize_t n = 0;
  while ((n = ::read(fd, buf, sizeof buf)) > 0)
    for (char* p = buf; p < buf + n;) {
      const auto* e = reinterpret_cast<const inotify_event*>(p);
      if (e->len > 0 && QByteArray(e->name).endsWith(".tmp")) names << QFile::decodeName(e->name);
      p += sizeof(inotify_event) + e->len;
    }
  ::close(fd);
  return names;
}

// What a write left when its run ended during it: only the writer's own temporaries that are regular
// files older than the run go; links, other names, other kinds of files and fresh files stay.
TEST(StaleWriteTemporaries, OnlyTheWritersOldTemporariesGo) {
  QTemporaryDir tmp;
  const QString folder = tmp.path();
  const std::time_t started = ::time(nullptr);
  const std::time_t twoDaysAgo = started - 2 * 86400;

  // Every name the writer makes is known as its own.
  const QStringList made = writerTemporaryNames(folder, 40);
  ASSERT_EQ(made.size(), 40);
  for (const QString& name : made) {
    writeAll(folder + "/" + name, "an earlier run's half-written file");
    setModified(folder + "/" + name, twoDaysAgo);
  }
  test::LogCapture log;
  EXPECT_EQ(removeStaleWriteTemporaries(folder, started), 40);
  for (const QString& name : made) {
    EXPECT_FALSE(QFileInfo::exists(folder + "/" + name)) << name.toStdString();
    EXPECT_TRUE(log.contains(("removeStaleWriteTemporaries:removed " + folder + "/" + name +
                              ", left by a write that never ended").toStdString()));
  }

  QTemporaryDir outside;
  const QString target = outside.filePath("operator.dat");
  writeAll(target, "not ours");
  setModified(target, twoDaysAgo);
  const QString stale = ".com.brambleworks.Zelmora.Modes.dat.k3x9q2.tmp";
  const QStringList keptFiles = {
      "com.brambleworks.Zelmora.Modes.dat.k3x9q2.tmp",      // no leading dot
      ".com.brambleworks.Zelmora.Modes.dat.K3X9Q2.tmp",     // a tag the writer never makes
      ".com.brambleworks.Zelmora.Modes.dat.k3x9q2abc.tmp",  // too long a tag
      ".com.brambleworks.Zelmora.Modes.dat.k3-9q2.tmp",
      ".k3x9q2.tmp",                                        // no file name
      ".com.brambleworks.Zelmora.Modes.dat.k3x9q2.tmp.bak",
      ".com.brambleworks.Zelmora.Modes.dat.k3x9q2.tmp~",
  };
  for (const QString& name : keptFiles + QStringList{stale}) {
    writeAll(folder + "/" + name, "x");
    setModified(folder + "/" + name, twoDaysAgo);
  }
  const QString fresh = folder + "/.com.brambleworks.Zelmora.Kepler.dat.fresh1.tmp";
  writeAll(fresh, "a write of this run");
  setModified(fresh, started);
  const QString link = folder + "/.com.brambleworks.Zelmora.Kepler.dat.a1b2c3.tmp";
  ASSERT_TRUE(QFile::link(target, link));
  setModified(link, twoDaysAgo);
  const QString fifo = folder + "/.com.brambleworks.Zelmora.Kepler.dat.f1f0.tmp";
  ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
  setModified(fifo, twoDaysAgo);
  const QString dir = folder + "/.com.brambleworks.Zelmora.Kepler.dat.d1r.tmp";
  ASSERT_TRUE(QDir().mkpath(dir + "/inner"));
  setModified(dir, twoDaysAgo);

  EXPECT_EQ(removeStaleWriteTemporaries(folder, started), 1);
  EXPECT_FALSE(QFileInfo::exists(folder + "/" + stale));
  for (const QString& name : keptFiles) EXPECT_TRUE(QFileInfo::exists(folder + "/" + name)) << name.toStdString();
  EXPECT_TRUE(QFileInfo::exists(fresh));
  EXPECT_TRUE(QFileInfo(link).isSymLink());
  EXPECT_EQ(readAll(target), "not ours");
  EXPECT_TRUE(QFileInfo::exists(fifo));
  EXPECT_TRUE(QFileInfo::exists(dir + "/inner"));

  // Asked for one file's temporaries, the others' stay.
  const QString cache = folder + "/.dxcc.plist.x1.tmp";
  const QString other = folder + "/.lookups.plist.x1.tmp";
  for (const QString& path : {cache, other}) {
    writeAll(path, "x");
    setModified(path, twoDaysAgo);
  }
  EXPECT_EQ(removeStaleWriteTemporaries(folder, started, "dxcc.plist"), 1);
  EXPECT_FALSE(QFileInfo::exists(cache));
  EXPECT_TRUE(QFileInfo::exists(other));
  EXPECT_EQ(removeStaleWriteTemporaries(folder + "/missing", started), 0);
}

// A run's temporary folder: made private, holds an owner file locked by its process, and goes when
// the process ends. The child prints the folder it was given.
TEST(TempFolderChild, UsesAndLeaves) {
  if (!childRun("ZM_TEMP_FOLDER_CHILD")) GTEST_SKIP() << "runs as a child";
  paths::sweepLeftoverTempFolders();
  const QString folder = paths::privateTempFolder();
  ASSERT_FALSE(folder.isEmpty());
  writeAll(folder + "/zm_logged_qso.adi", "<CALL:5>K1ABC <EOR>\n");
  ASSERT_TRUE(QDir().mkpath(folder + "/staged/deeper"));
  writeAll(folder + "/staged/deeper/import_kepler.dat", "sets");
  std::printf("FOLDER=%s\n", folder.toLocal8Bit().constData());
  std::fflush(stdout);
}

TEST(TempFolder, RunsRemoveTheirOwnFolderAndOnlyLeftoversOfEndedRuns) {
  QTemporaryDir tmp;
  const QString base = tmp.path();
  QTemporaryDir outside;
  writeAll(outside.filePath("keep.txt"), "not ours to remove");

  const auto leftover = [&](const QString& name, const QByteArray* owner) {
    const QString folder = base + "/" + name;
    EXPECT_TRUE(QDir().mkpath(folder + "/inner"));
    writeAll(folder + "/inner/file", "x");
    if (owner) writeAll(folder + "/.owner", *owner);
    return folder;
  };
  const QByteArray deadPid = "999999\n";
  const QByteArray livePid = QByteArray::number(::getpid()) + "\n";
  const QString ended = leftover("zelmora-ended1", &deadPid);
  const QString running = leftover("zelmora-alive1", &livePid);
  const QString oldUnowned = leftover("zelmora-olden1", nullptr);
  const QString newUnowned = leftover("zelmora-fresh1", nullptr);
  const QString other = leftover("keepme-ended1", &deadPid);
  // An owner that is a FIFO would hold whoever opens it for reading: the folder is left alone.
  const QString fifoOwned = leftover("zelmora-fifo01", nullptr);
  ASSERT_EQ(::mkfifo(QFile::encodeName(fifoOwned + "/.owner").constData(), 0600), 0);
  ASSERT_EQ(::utime(QFile::encodeName(fifoOwned).constData(), nullptr), 0);
  // Links inside a leftover are removed, never followed; a link named like a folder is left alone.
  ASSERT_TRUE(QFile::link(outside.path(), ended + "/inner/to-outside"));
  ASSERT_TRUE(QFile::link(outside.path(), base + "/zelmora-linked"));
  const utimbuf twoDaysAgo{::time(nullptr) - 2 * 86400, ::time(nullptr) - 2 * 86400};
  ASSERT_EQ(::utime(QFile::encodeName(oldUnowned).constData(), &twoDaysAgo), 0);

  // This process stands for a run still going: it holds its folder's owner file locked.
  const int held = ::open(QFile::encodeName(running + "/.owner").constData(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(held, 0);
  ASSERT_EQ(::flock(held, LOCK_EX), 0);

  const ProcessResult r = test::runSelf("TempFolderChild.UsesAndLeaves",
                                        {{"ZM_TEMP_FOLDER_CHILD", "1"}, {"TMPDIR", base.toStdString()},
                                         {"XDG_RUNTIME_DIR", ""}},
                                        60);
  ::close(held);
  ASSERT_TRUE(r.succeeded()) << r.out.toStdString() << r.err.toStdString();
  const QRegularExpressionMatch m = QRegularExpression("FOLDER=(\\S+)").match(QString::fromLocal8Bit(r.out));
  ASSERT_TRUE(m.hasMatch()) << r.out.toStdString();
  const QString childFolder = m.captured(1);
  EXPECT_TRUE(childFolder.startsWith(base + "/zelmora-"));
  EXPECT_FALSE(QFileInfo::exists(childFolder)) << "the run's folder goes at exit";

  EXPECT_FALSE(QFileInfo::exists(ended));
  EXPECT_FALSE(QFileInfo::exists(oldUnowned));
  EXPECT_TRUE(QFileInfo::exists(running + "/inner/file"));
  EXPECT_TRUE(QFileInfo::exists(newUnowned + "/inner/file"));
  EXPECT_TRUE(QFileInfo::exists(other + "/inner/file"));
  EXPECT_TRUE(QFileInfo(base + "/zelmora-linked").isSymLink());
  EXPECT_TRUE(QFileInfo::exists(fifoOwned + "/inner/file"));
  EXPECT_TRUE(r.err.contains("privateTempFolder:left zelmora-fifo01 alone: its .owner is not a regular file"))
      << r.err.toStdString();
  EXPECT_EQ(readAll(outside.filePath("keep.txt")), "not ours to remove");
  EXPECT_TRUE(r.err.contains("privateTempFolder:removed 2 folders left by earlier runs in " + QFile::encodeName(base)))
      << r.err.toStdString();
}

}  // namespace
}  // namespace zm
