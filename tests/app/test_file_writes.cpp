// The operator's files under a full disk: every rewrite the program makes through its composition
// (modes, elements, saved locations, settings) leaves the old file whole when not every byte could be written,
// logs why and tells the operator once; a file found cut short at start is kept in a copy.

#include "app/Composition.h"
#include "foundation/FileHelpers.h"
#include "orbit/control/OrbitController.h"
#include "orbit/model/ChannelObject.h"
#include "platform/dispatch/MainQueue.h"
#include "platform/dispatch/VirtualScheduler.h"
#include "platform/paths.h"
#include "tests/support/LogCapture.h"
#include "tests/support/SelfProcess.h"
#include "tests/support/TempHome.h"
#include "contacts/control/LogWindowController.h"
#include "foundation/ui/Alerts.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <ctime>
#include <functional>

namespace zm {
namespace {

constexpr rlim_t kFileLimit = 3000;  // smaller than each of the operator's files below

QByteArray readAll(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeAll(const QString& path, const QByteArray& data) {
  QDir().mkpath(QFileInfo(path).path());
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  ASSERT_EQ(f.write(data), data.size());
}

QByteArray resource(const char* name) { return readAll(paths::resourcesFolder() + "/" + name); }

// Files left beside the operator's files by a write that did not finish.
QStringList strayFiles(const QString& folder) {
  return QDir(folder).entryList({"*.tmp"}, QDir::Files | QDir::Hidden);
}

struct Program {
  test::TempHome home;
  VirtualScheduler clock{1'800'000'000};
  std::unique_ptr<Composition> program;
  std::vector<QString> notes;
  Program() {
    setScheduler(&clock);
    setUserNotifier([this](const QString& title, const QString& body, QString*) {
      notes.push_back(title + "|" + body);
      return true;
    });
    program = std::make_unique<Composition>();
  }
  ~Program() {
    program->shutDown();
    mainQueue().pump();
    program.reset();
    setUserNotifier({});
    setScheduler(nullptr);
  }
  const AppPaths& paths() { return program->shell().app.paths(); }
  int notesAbout(const QString& path) const {
    return static_cast<int>(std::count_if(notes.begin(), notes.end(), [&](const QString& n) {
      return n.startsWith("File Not Saved|") && n.contains(path);
    }));
  }
};

// Runs in a child started by the test below: the file-size limit must not reach the test runner.
TEST(OperatorFileWritesChild, RewritesUnderFileSizeLimit) {
  if (!std::getenv("ZM_FILE_LIMIT_CHILD")) GTEST_SKIP() << "runs as a child of OperatorFileWrites";
  Program p;
  const QString modesPath = p.paths().userModesPath;
  const QString kepsPath = p.paths().userKepsPath;
  const QString locationsPath = p.paths().dataPath + "/user_locations.dat";
  writeAll(modesPath, resource("mode.dat"));
  writeAll(kepsPath, resource("kepler.dat"));
  writeAll(locationsPath, resource("cities.dat"));
  const QString settingsPath = p.program->shell().defaults.filePath();
  for (int i = 0; i < 200; ++i)
    p.program->shell().defaults.setValue(QStringLiteral("kept_%1").arg(i), QStringLiteral("value %1").arg(i));
  ASSERT_TRUE(p.program->shell().defaults.sync());
  const QByteArray modes = readAll(modesPath), keps = readAll(kepsPath), locations = readAll(locationsPath);
  const QByteArray settings = readAll(settingsPath);
  ASSERT_GT(static_cast<rlim_t>(settings.size()), kFileLimit);
  ASSERT_GT(static_cast<rlim_t>(modes.size()), kFileLimit);
  ASSERT_GT(static_cast<rlim_t>(keps.size()), kFileLimit);
  ASSERT_GT(static_cast<rlim_t>(locations.size()), kFileLimit);

  OrbitController& orbit = p.program->orbit();
  ModesCatalogue& catalogue = p.program->shell().app.satelliteModes();
  ASSERT_EQ(catalogue.readAllModes(modesPath, p.paths().dataPath, p.paths().resourcesPath), 33);
  Locations& places = p.program->services().locations;
  ASSERT_TRUE(places.loadLocations());

  // As the program runs: SIGXFSZ ignored, so a write past the limit fails with EFBIG.
  std::signal(SIGXFSZ, SIG_IGN);
  rlimit limit{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &limit), 0);
  const rlimit small{kFileLimit, limit.rlim_max};
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);

  struct Writer {
    const char* what;
    QString path;
    QByteArray before;
    std::function<void()> rewrite;
    const char* logged;
  };
  LocationForm office;
  office.city = "Smallville";
  office.country = "USA";
  office.latitude = 39.5;
  office.longitude = -98.2;
  const Writer writers[] = {
      {"modes", modesPath, modes, [&] { orbit.modeFileChanged(); }, "writeModeFile:Error writing "},
      {"elements", kepsPath, keps, [&] { orbit.loadKeps(kepsPath, true); }, "writeKepsFile:Error writing "},
      {"locations", locationsPath, locations, [&] { places.locationOK(office); }, "rewriteLocations:Error writing "},
      {"settings", settingsPath, settings,
       [&] {
         p.program->shell().defaults.setValue("userCallSign", "W1AW");
         p.program->shell().defaults.sync();
       },
       "writeSettingsFile:Error writing "},
  };
  for (const Writer& w : writers) {
    test::LogCapture log;
    w.rewrite();
    w.rewrite();  // a second failure is logged, not told again
    mainQueue().pump();
    EXPECT_EQ(readAll(w.path), w.before) << w.what << ": the old file stays whole";
    EXPECT_TRUE(log.contains(std::string(w.logged) + w.path.toStdString() +
                             ", the previous file is kept: write failed: File too large (27)"))
        << w.what;
    EXPECT_EQ(p.notesAbout(w.path), 1) << w.what << ": told once";
    EXPECT_TRUE(strayFiles(QFileInfo(w.path).path()).isEmpty()) << w.what;
  }
  // The element load gave the satellites without modes their own lists.
  const int count = static_cast<int>(catalogue.satelliteModes().size());
  const std::string written = "writeModeFile: " + std::to_string(count) + " modes written";
  {
    test::LogCapture log;
    orbit.modeFileChanged();
    EXPECT_FALSE(log.contains(written)) << "no success is claimed";
  }

  // With room again the rewrite goes through, and a later failure is told again.
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
  test::LogCapture log;
  orbit.modeFileChanged();
  EXPECT_TRUE(log.contains(written));
  EXPECT_EQ(catalogue.readAllModes(modesPath, p.paths().dataPath, p.paths().resourcesPath), count);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  orbit.modeFileChanged();
  EXPECT_EQ(p.notesAbout(modesPath), 2);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
}

TEST(OperatorFileWrites, RewritesUnderFileSizeLimitKeepTheOldFiles) {
  const ProcessResult r = test::runSelf("OperatorFileWritesChild.RewritesUnderFileSizeLimit",
                                        {{"ZM_FILE_LIMIT_CHILD", "1"}}, 60);
  EXPECT_TRUE(r.succeeded()) << r.out.toStdString() << r.err.right(4000).toStdString();
  EXPECT_TRUE(r.out.contains("[  PASSED  ] 1 test")) << r.out.toStdString();
}

// The modes file and the element file of an earlier run that a full disk cut short.
TEST(OperatorFileWrites, FilesCutShortAtStartAreKeptInACopy) {
  Program p;
  const QString modesPath = p.paths().userModesPath;
  const QString kepsPath = p.paths().userKepsPath;
  const QByteArray modes = resource("mode.dat");
  const QByteArray keps = resource("kepler.dat");
  // Cut mid-record, as the full disk left them: the modes within an uplink value, the elements
  // within the last set's second line.
  const QByteArray cutModes = modes.left(modes.indexOf("Uplink:  \t435.10") + 14);
  ASSERT_TRUE(cutModes.endsWith("\t435."));
  const QByteArray cutKeps = keps.left(keps.size() - 20);
  writeAll(modesPath, cutModes);
  writeAll(kepsPath, cutKeps);
  const qsizetype lastBlock = cutModes.lastIndexOf("Satellite:\t") + 11;
  const QString cutName = QString::fromUtf8(cutModes.mid(lastBlock, cutModes.indexOf('\n', lastBlock) - lastBlock));

  test::LogCapture log;
  ModesCatalogue& catalogue = p.program->shell().app.satelliteModes();
  EXPECT_EQ(catalogue.readAllModes(modesPath, p.paths().dataPath, p.paths().resourcesPath),
            cutModes.count("Satellite:"));
  // The cut line is not read as a value: no uplink of 435 MHz from the half number.
  const ModePtr cut = catalogue.findSatMode(cutName);
  ASSERT_TRUE(cut) << cutName.toStdString();
  ASSERT_FALSE(cut->channels.empty());
  EXPECT_EQ(cut->channels.front()->uplink, ChannelObject("FM").uplink);
  p.program->orbit().loadKeps(kepsPath, true);

  const QStringList copies = QDir(QFileInfo(modesPath).path()).entryList({"*.cut-*"}, QDir::Files);
  ASSERT_EQ(copies.size(), 2) << copies.join(", ").toStdString();
  for (const QString& name : copies) {
    const QString copy = QFileInfo(modesPath).path() + "/" + name;
    const bool isModes = name.startsWith(QFileInfo(modesPath).fileName());
    EXPECT_EQ(readAll(copy), isModes ? cutModes : cutKeps) << name.toStdString();
    EXPECT_TRUE(log.contains((isModes ? "readAllModes:Modes File " : "loadKeps:Element File ") +
                             (isModes ? modesPath : kepsPath).toStdString() + " ends cut short; a copy is kept at " +
                             copy.toStdString()));
  }
  const auto cutNotes = std::count_if(p.notes.begin(), p.notes.end(),
                                      [](const QString& n) { return n.contains(" Cut Short|"); });
  EXPECT_EQ(cutNotes, 2);
  EXPECT_TRUE(readAll(modesPath).endsWith("\n\n"));
  EXPECT_TRUE(readAll(kepsPath).endsWith("\n"));

  // Once rewritten whole, the next start finds nothing to keep.
  test::LogCapture again;
  catalogue.readAllModes(modesPath, p.paths().dataPath, p.paths().resourcesPath);
  p.program->orbit().loadKeps(kepsPath, true);
  EXPECT_FALSE(again.contains("ends cut short"));
}

// A modes file and an element file edited by hand, through a start and a quit of the program: a
// last line without a line feed and a block without its priority are whole and kept as written; only
// a file that stops inside a field is called cut short.
TEST(OperatorFileWrites, HandEditedFilesStayWholeThroughAStartAndAQuit) {
  // The element set named LAPAN-A2 is the satellite IO-86.
  const QByteArray block = "Satellite:\tIO-86\nChannel: \tFM\tAPRS\nUplink:  \t145.880000\t145.825000\n";
  const QByteArray keps = resource("kepler.dat");
  ASSERT_TRUE(keps.endsWith('\n'));
  const QByteArray lastName = "NOAA 19\n";
  const QByteArray withoutLastSet = keps.left(keps.lastIndexOf(lastName));
  const QByteArray lastLine1 = keps.mid(withoutLastSet.size() + lastName.size(), 69);  // no line feed
  struct Case {
    const char* what;
    QByteArray modesTail;  // after the IO-86 block's uplink row
    QByteArray elements;
    int copies;
    const char* written;  // the lines of IO-86's block after the quit
  };
  const Case cases[] = {
      {"priority without line feed", "Downlink:\t435.880000\t145.825000\nPriority:\t7", keps.chopped(1), 0,
       "Enabled:\t1\nPriority:\t7\n"},
      {"no priority line", "Downlink:\t435.880000\t145.825000\nEnabled:\t0\n", keps, 0, "Enabled:\t0\nPriority:\t5\n"},
      {"cut inside a field, a set missing its line 2", "Downlink:\t435.88", withoutLastSet + lastName + lastLine1, 2,
       "Enabled:\t1\nPriority:\t5\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::TempHome home;
    std::vector<QString> notes;
    setUserNotifier([&notes](const QString& title, const QString&, QString*) {
      notes.push_back(title);
      return true;
    });
    ui::setAlertResponder([](const QString&, const QString&) { return 0; });
    const QByteArray modes = "Satellite:\tAO-7\nChannel: \tB SSB\nPriority:\t3\n\n" + block + c.modesTail;
    writeAll(paths::userModesFile(), modes);
    writeAll(paths::userKeplerFile(), c.elements);
    {
      Composition program;
      program.shell().defaults.setValue("check_for_updates", false);
      ASSERT_TRUE(program.launch({}));
      program.openWindows();
      mainQueue().pump();
      // Every set of the element file is loaded whether or not it ends in a line feed.
      EXPECT_EQ(program.shell().state.findSatellite("NOAA 19") != nullptr, c.copies == 0);
      EXPECT_TRUE(program.shell().state.findSatellite("IO-86"));
      program.shutDown();
      mainQueue().pump();
    }
    ui::setAlertResponder(nullptr);
    setUserNotifier({});

    const QByteArray written = readAll(paths::userModesFile());
    const qsizetype at = written.indexOf("Satellite:\tIO-86\n");
    ASSERT_GE(at, 0) << written.right(2000).toStdString();
    const QByteArray writtenBlock = written.mid(at, written.indexOf("\n\n", at) + 1 - at);
    EXPECT_TRUE(writtenBlock.startsWith("Satellite:\tIO-86\nChannel: \tFM        \tAPRS      \n"
                                        "Uplink:  \t145.880000\t145.825000\n"))
        << writtenBlock.toStdString();
    EXPECT_TRUE(writtenBlock.endsWith(c.written)) << writtenBlock.toStdString();
    EXPECT_EQ(writtenBlock.contains("Downlink:\t435.880000\t145.825000\n"), c.copies == 0) << writtenBlock.toStdString();

    const QDir folder(paths::settingsFolder());
    const QStringList copies = folder.entryList({"*.cut-*"}, QDir::Files);
    EXPECT_EQ(copies.size(), c.copies) << copies.join(", ").toStdString();
    for (const QString& name : copies)
      EXPECT_EQ(readAll(folder.filePath(name)), name.contains(".Modes.dat.") ? modes : c.elements) << name.toStdString();
    EXPECT_EQ(std::count_if(notes.begin(), notes.end(), [](const QString& n) { return n.endsWith(" Cut Short"); }),
              c.copies);
  }
}

// Runs in a child with a time limit: a start that would wait on a FIFO for ever must fail, not hang.
TEST(LeftoversChild, StartRemovesLeftoversWithoutWaiting) {
  if (!std::getenv("ZM_LEFTOVERS_CHILD")) GTEST_SKIP() << "runs as a child of OperatorFileWrites";
  test::TempHome home;
  const QByteArray base = qgetenv("TMPDIR");
  ASSERT_FALSE(base.isEmpty());
  // An earlier run's folder whose owner file is a FIFO, and one of an ended run.
  const QString fifoFolder = QString::fromLocal8Bit(base) + "/zelmora-fifo01";
  ASSERT_TRUE(QDir().mkpath(fifoFolder));
  ASSERT_EQ(::mkfifo(QFile::encodeName(fifoFolder + "/.owner").constData(), 0600), 0);
  const QString endedFolder = QString::fromLocal8Bit(base) + "/zelmora-ended1";
  writeAll(endedFolder + "/.owner", "999999\n");
  // A rewrite's temporary file left beside the modes file two days ago, and what is not one.
  const QString settings = paths::settingsFolder();
  const QString stale = settings + "/.com.brambleworks.Zelmora.Modes.dat.k3x9q2.tmp";
  const QString unlike = settings + "/.com.brambleworks.Zelmora.Modes.dat.K3X9Q2.tmp";
  const QString link = settings + "/.com.brambleworks.Zelmora.Kepler.dat.a1b2c3.tmp";
  writeAll(stale, resource("mode.dat").left(10783));
  writeAll(unlike, "not the writer's");
  ASSERT_TRUE(QFile::link(unlike, link));
  const std::time_t twoDaysAgo = std::time(nullptr) - 2 * 86400;
  for (const QString& path : {stale, unlike, link}) {
    const timespec times[2] = {{twoDaysAgo, 0}, {twoDaysAgo, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, AT_SYMLINK_NOFOLLOW), 0);
  }

  ui::setAlertResponder([](const QString&, const QString&) { return 0; });
  test::LogCapture log;
  {
    Composition program;
    program.shell().defaults.setValue("check_for_updates", false);
    ASSERT_TRUE(program.launch({}));
    program.openWindows();
    // Logging a contact stages it in this run's temporary folder, on the main thread.
    ASSERT_TRUE(program.contacts() && program.contacts()->logWindow);
    LogWindowController& logWindow = *program.contacts()->logWindow;
    logWindow.fields().call = "K1ABC";
    logWindow.fields().satellite = "AO-91";
    logWindow.fields().mode = "FM";
    EXPECT_TRUE(logWindow.logWindow_LogIt());
    for (int i = 0; i < 200 && (QFileInfo::exists(stale) || QFileInfo::exists(endedFolder)); ++i) {
      mainQueue().pump();
      ::usleep(50'000);
    }
    program.shutDown();
    mainQueue().pump();
  }
  ui::setAlertResponder(nullptr);
  EXPECT_FALSE(QFileInfo::exists(stale));
  EXPECT_TRUE(log.contains("removeStaleWriteTemporaries:removed " + stale.toStdString() +
                           ", left by a write that never ended"));
  EXPECT_FALSE(QFileInfo::exists(endedFolder));
  EXPECT_TRUE(QFileInfo::exists(unlike));
  EXPECT_TRUE(QFileInfo(link).isSymLink());
  EXPECT_TRUE(QFileInfo(fifoFolder + "/.owner").exists());
  EXPECT_TRUE(log.contains("privateTempFolder:left zelmora-fifo01 alone: its .owner is not a regular file"));
}

TEST(OperatorFileWrites, StartRemovesLeftoversWithoutWaiting) {
  QTemporaryDir tmp;
  const ProcessResult r = test::runSelf("LeftoversChild.StartRemovesLeftoversWithoutWaiting",
                                        {{"ZM_LEFTOVERS_CHILD", "1"}, {"TMPDIR", tmp.path().toStdString()}}, 60);
  EXPECT_TRUE(r.succeeded()) << r.out.toStdString() << r.err.right(4000).toStdString();
  EXPECT_TRUE(r.out.contains("[  PASSED  ] 1 test")) << r.out.toStdString();
}

}  // namespace
}  // namespace zm
