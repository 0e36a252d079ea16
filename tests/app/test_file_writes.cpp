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

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <csignal>
#include <cstdlib>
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
  const QByteArray cutModes = modes.left(modes.indexOf("Uplink:  \t435.10") + 13);
  ASSERT_TRUE(cutModes.endsWith("\t435"));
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

}  // namespace
}  // namespace zm
