#include "orbit/catalogue/ModesFile.h"
#include "foundation/FileHelpers.h"
#include "tests/support/LogCapture.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <limits>

namespace zm {
namespace {

void writeFile(const QString& path, const QByteArray& text) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(text);
}

QByteArray readFile(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

TEST(ModesFile, WriteThenReadGivesTheSameModes) {
  auto mode = std::make_shared<ModeObject>(QStringLiteral("AO-7"));
  mode->channels.clear();
  auto a = std::make_shared<ChannelObject>(QStringLiteral("B SSB"));
  a->uplink = 432.1501234;
  a->downlink = 145.95;
  a->beacon = 145.9775;
  a->cMode = QStringLiteral("B_SSB");
  a->tone = 67.04;
  a->cTone = 88.5;
  a->txVrtrUp = 1.25;
  a->txVrtrDn = -0.5;
  a->beamUp = 30.126;
  a->beamDwn = 15;
  auto b = std::make_shared<ChannelObject>(QStringLiteral("A"));
  b->cMode = QStringLiteral("A_SSB");
  mode->channels = {a, b};
  mode->trackHours = QStringLiteral("000000111111111111000000");
  mode->speakName = QStringLiteral("A O 7");
  mode->blat = 12.5;
  mode->blon = -3;
  mode->startMA = 10;
  mode->endMA = 0;  // one end 0: the window is not written
  mode->enabled = false;
  mode->priority = 2;

  const ModePtr back = parseModeBlock(splitModeBlocks(writeMode(*mode)).at(1));
  ASSERT_TRUE(back);
  EXPECT_EQ(back->satellite_name, "AO-7");
  ASSERT_EQ(back->channels.size(), 2u);
  const ChannelObject& c = *back->channels[0];
  EXPECT_EQ(c.channelName.get(), "B SSB");
  EXPECT_EQ(c.cMode.get(), "B_SSB");
  EXPECT_DOUBLE_EQ(c.uplink, 432.150123);
  EXPECT_DOUBLE_EQ(c.downlink, 145.95);
  EXPECT_DOUBLE_EQ(c.beacon, 145.9775);
  EXPECT_DOUBLE_EQ(c.tone, 67.0);
  EXPECT_DOUBLE_EQ(c.cTone, 88.5);
  EXPECT_DOUBLE_EQ(c.txVrtrUp, 1.25);
  EXPECT_DOUBLE_EQ(c.txVrtrDn, -0.5);
  EXPECT_DOUBLE_EQ(c.beamUp, 30.13);
  EXPECT_DOUBLE_EQ(c.beamDwn, 15);
  EXPECT_EQ(back->channels[1]->cMode.get(), "A_SSB");
  EXPECT_EQ(back->trackHours, mode->trackHours);
  EXPECT_EQ(back->speakName, "A O 7");
  EXPECT_DOUBLE_EQ(back->blat, 12.5);
  EXPECT_DOUBLE_EQ(back->blon, -3);
  EXPECT_EQ(back->startMA, 0);
  EXPECT_EQ(back->endMA, 0);
  EXPECT_FALSE(back->enabled);
  EXPECT_EQ(back->priority, 2);
}

TEST(ModesFile, BlockParsingRules) {
  // Uplink before Channel sets the default channel, which Channel then throws away.
  ModePtr m = parseModeBlock("X\nUplink:\t1.5\nChannel:\tA\tB\tC\nUplink:  \t1\t2\t3\t4\t5\n");
  ASSERT_EQ(m->channels.size(), 3u);
  EXPECT_DOUBLE_EQ(m->channels[0]->uplink, 1);
  EXPECT_DOUBLE_EQ(m->channels[2]->uplink, 3);
  m = parseModeBlock("X\nChannel:\tA\tB\tC\nUplink:\t7\t8\n Downlink:\t1\t1\t1\ndownlink:\t1\t1\t1\n");
  EXPECT_DOUBLE_EQ(m->channels[1]->uplink, 8);
  EXPECT_DOUBLE_EQ(m->channels[2]->uplink, 145.95);   // no field: keeps its value
  EXPECT_DOUBLE_EQ(m->channels[0]->downlink, 435.852);  // keys count only at the line start, case-sensitive
  // A block without keys keeps the new mode list's defaults.
  m = parseModeBlock("  Lonely  \t\n");
  EXPECT_EQ(m->satellite_name, "Lonely");
  ASSERT_EQ(m->channels.size(), 1u);
  EXPECT_EQ(m->channels[0]->channelName.get(), "New");
  EXPECT_EQ(m->priority, 5);
  EXPECT_FALSE(parseModeBlock("\nUplink:\t1\n"));
  EXPECT_FALSE(parseModeBlock("(null)\n"));
  // "Satellite:" inside a value opens a block there.
  EXPECT_EQ(splitModeBlocks("Satellite:\tA\nSpeakName:\tsay Satellite: B\n").size(), 3);
  // The writer keeps such values from opening blocks.
  ModeObject odd(QStringLiteral("Odd\tName"));
  odd.speakName = QStringLiteral("Satellite: two");
  EXPECT_EQ(splitModeBlocks(writeMode(odd)).size(), 2);
}

TEST(ModesFile, IntegersOutOfRangeStopAtTheEnds) {
  const struct {
    const char* text;
    int priority;
  } cases[] = {{"1e18", std::numeric_limits<int>::max()},
               {"-1e18", std::numeric_limits<int>::min()},
               {"99999999999", std::numeric_limits<int>::max()},
               {"7.9", 7}};
  for (const auto& c : cases) {
    const ModePtr m = parseModeBlock(QStringLiteral("X\nPriority:\t%1\nStartMA:\t%1\n").arg(c.text));
    ASSERT_TRUE(m);
    EXPECT_EQ(m->priority, c.priority) << c.text;
    EXPECT_EQ(m->startMA, c.priority) << c.text;
  }
}

TEST(ModesFile, DuplicatesReadKeepsFirstMergeKeepsLast) {
  QTemporaryDir dir;
  const QString path = dir.filePath("modes.dat");
  writeFile(path, "Satellite:\tAO-7\nPriority:\t1\n\nSatellite:\tao-7\nPriority:\t9\n\n");
  ModesCatalogue modes;
  EXPECT_EQ(modes.readAllModes(path, dir.filePath("none"), dir.filePath("none")), 2);
  ASSERT_EQ(modes.satelliteModes().size(), 1u);
  EXPECT_EQ(modes.findSatMode("Ao-7")->priority, 1);
  EXPECT_EQ(modes.mergeModes(path), 2);
  ASSERT_EQ(modes.satelliteModes().size(), 1u);
  EXPECT_EQ(modes.findSatMode("AO-7")->priority, 9);
  EXPECT_EQ(modes.findSatMode(""), nullptr);
}

TEST(ModesFile, LookupOrderAndDamagedUserFile) {
  QTemporaryDir dir;
  const QString user = dir.filePath("user.dat");
  QDir(dir.path()).mkdir("data");
  QDir(dir.path()).mkdir("res");
  writeFile(dir.filePath("res/mode.dat"), "Satellite:\tFROM-RES\n");
  ModesCatalogue modes;
  test::LogCapture log;
  EXPECT_EQ(modes.readAllModes(user, dir.filePath("data"), dir.filePath("res")), 1);
  EXPECT_TRUE(modes.findSatMode("FROM-RES"));
  EXPECT_TRUE(log.contains("readAllModes:numModesRead:1"));
  writeFile(dir.filePath("data/mode.dat"), "Satellite:\tFROM-DATA\n");
  modes.readAllModes(user, dir.filePath("data"), dir.filePath("res"));
  EXPECT_TRUE(modes.findSatMode("FROM-DATA"));
  EXPECT_TRUE(modes.writeModeFile(user));  // the first rewrite makes the user's own file
  modes.readAllModes(user, dir.filePath("data"), dir.filePath("res"));
  EXPECT_TRUE(modes.findSatMode("FROM-DATA"));
  EXPECT_FALSE(modes.userFileDamaged());

  // A user file that is not a modes file is kept, even when the catalogue has modes to write.
  const QByteArray damaged = "\x89PNG garbage that holds no block\n";
  writeFile(user, damaged);
  EXPECT_EQ(modes.readAllModes(user, dir.filePath("data"), dir.filePath("res")), 0);
  EXPECT_TRUE(modes.userFileDamaged());
  modes.add(std::make_shared<ModeObject>(QStringLiteral("Default")));
  EXPECT_FALSE(modes.writeModeFile(user));
  EXPECT_EQ(readFile(user), damaged);
  EXPECT_TRUE(modes.writeModeFile(dir.filePath("export.txt")));  // other paths still take the modes

  ModesCatalogue empty;
  EXPECT_FALSE(empty.writeModeFile(dir.filePath("x.dat")));
  EXPECT_TRUE(log.contains("writeModeFile:no modes"));
}

// The user's file as an editor or a full disk leaves it. A last line without a line feed is read
// when it is whole, a block may leave out any line, and only a file that stops inside a field is
// called cut short: a copy is kept, the operator is told, and the cut line is not read.
TEST(ModesFile, LastLineWithoutLineFeedIsWholeUnlessCutInsideAField) {
  const QByteArray first = "Satellite:\tAO-7\nChannel: \tB SSB\nUplink:  \t432.150000\nPriority:\t3\n\n";
  const QByteArray open = "Satellite:\tFO-29\nChannel: \tSSB\tCW\nUplink:  \t145.900000\t145.960000\n";
  struct Case {
    const char* what;
    QByteArray tail;  // after `open`
    bool cut;
    int priority;
    bool enabled;
    double downlink2;  // of FO-29's second channel (435.852 when no row sets it)
    QString speakName;
  };
  const QString none;
  const Case cases[] = {
      {"priority without line feed", "Priority:\t7", false, 7, true, 435.852, none},
      {"priority with CR, no line feed", "Priority:\t7\r", false, 7, true, 435.852, none},
      {"no priority line", "Enabled:\t0\n", false, 5, false, 435.852, none},
      {"no priority line nor line feed", "Enabled:\t0", false, 5, false, 435.852, none},
      {"whole channel row", "Downlink:\t435.800000\t435.85", false, 5, true, 435.85, none},
      {"text without line feed", "SpeakName:\tFuji Oscar", false, 5, true, 435.852, "Fuji Oscar"},
      {"line the reader ignores", "Priority:\t7\n# edited by hand", false, 7, true, 435.852, none},
      {"trailing blank line", "Priority:\t7\n  ", false, 7, true, 435.852, none},
      {"key cut in two", "Priority:\t7\nEnab", true, 7, true, 435.852, none},
      {"key without value", "Priority:", true, 5, true, 435.852, none},
      {"row short of a channel", "Downlink:\t435.800000", true, 5, true, 435.852, none},
      {"row stops before a field", "Downlink:\t435.800000\t", true, 5, true, 435.852, none},
      {"number cut after the point", "Downlink:\t435.800000\t435.", true, 5, true, 435.852, none},
      {"number cut after its sign", "BLat:    \t-", true, 5, true, 435.852, none},
      {"inside a character", "SpeakName:\tFuji \xC3", true, 5, true, 435.852, none},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    QTemporaryDir dir;
    const QString user = dir.filePath("user.dat");
    const QByteArray file = first + open + c.tail;
    writeFile(user, file);
    std::vector<QString> told;
    setUserNotifier([&told](const QString& title, const QString&, QString*) {
      told.push_back(title);
      return true;
    });
    ModesCatalogue modes;
    EXPECT_EQ(modes.readAllModes(user, dir.filePath("data"), dir.filePath("res")), 2);
    setUserNotifier({});
    EXPECT_FALSE(modes.userFileDamaged());
    ASSERT_TRUE(modes.findSatMode("AO-7"));
    EXPECT_EQ(modes.findSatMode("AO-7")->priority, 3);
    const ModePtr mode = modes.findSatMode("FO-29");
    ASSERT_TRUE(mode);
    EXPECT_EQ(mode->priority, c.priority);
    EXPECT_EQ(mode->enabled, c.enabled);
    EXPECT_EQ(mode->speakName, c.speakName);
    ASSERT_EQ(mode->channels.size(), 2u);
    EXPECT_DOUBLE_EQ(mode->channels[1]->uplink, 145.96);
    EXPECT_DOUBLE_EQ(mode->channels[1]->downlink, c.downlink2);

    const QStringList copies = QDir(dir.path()).entryList({"user.dat.cut-*"}, QDir::Files);
    EXPECT_EQ(copies.size(), c.cut ? 1 : 0);
    ASSERT_EQ(told.size(), c.cut ? 1u : 0u);
    if (c.cut) {
      EXPECT_EQ(told.front(), "Modes File Cut Short");
    }
    if (!copies.isEmpty()) {
      EXPECT_EQ(readFile(dir.filePath(copies.first())), file);
    }
    EXPECT_EQ(readFile(user), file) << "reading changes nothing";

    // What is read is written back and read again unchanged.
    ASSERT_TRUE(modes.writeModeFile(user));
    ModesCatalogue again;
    again.readAllModes(user, dir.filePath("data"), dir.filePath("res"));
    ASSERT_TRUE(again.findSatMode("FO-29"));
    EXPECT_EQ(writeMode(*again.findSatMode("FO-29")), writeMode(*mode));
  }
}

// A block that ends in its name, with the file: the name may be cut, so the block is not read.
TEST(ModesFile, FileEndingInABlockNameIsCutShort) {
  EXPECT_TRUE(modesTextCutShort("Satellite:\tAO-7\nPriority:\t3\n\nSatellite:\tFO-2"));
  EXPECT_TRUE(modesTextCutShort("Satellite:\tAO-7\nPriority:\t3\n\nSatell"));
  EXPECT_FALSE(modesTextCutShort("Satellite:\tAO-7\nPriority:\t3\n\nSatellite:\tFO-29\n"));
  EXPECT_FALSE(modesTextCutShort("no block at all"));
}

}  // namespace
}  // namespace zm
