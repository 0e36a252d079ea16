// Stored settings are checked where the program reads them back: whatever an older version, a hand
// edit or a bad write left in the settings file reaches the site record, the controls and the timers
// only clamped into its field's range or as the default, each refusal is a log line naming its key,
// and nothing that is not a finite number is written back at quit. A start ended before the main
// window took its frame leaves the stored settings as they were.

#include "app/Composition.h"
#include "app/ui/MainWindow.h"
#include "app/ui/PreferencesWindow.h"
#include "maps/ui/MapsAttach.h"
#include "maps/ui/map_2D_view.h"
#include "orbit/control/ElementDownloadController.h"
#include "platform/defaults.h"
#include "platform/dispatch/MainQueue.h"
#include "shell/AppController.h"
#include "shell/SettingsLimits.h"
#include "station/ui/RadioPreferences.h"
#include "station/ui/RotorPreferences.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TempHome.h"

#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFile>
#include <QRegularExpression>
#include <QSettings>
#include <QTabWidget>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace zm {
namespace {

QString settingsFile() { return QDir::homePath() + "/.config/brambleworks/com.brambleworks.Zelmora.conf"; }

// Written as a person (or a faulty writer) would leave it: the raw lines of the INI file.
void writeSettingsFile(const QByteArray& lines) {
  QDir().mkpath(QDir::homePath() + "/.config/brambleworks");
  QFile file(settingsFile());
  ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
  file.write("[General]\n" + lines);
}

QMap<QString, QString> storedSettings() {
  QSettings s(settingsFile(), QSettings::IniFormat);
  QMap<QString, QString> all;
  for (const QString& key : s.allKeys()) all[key] = s.value(key).toString();
  return all;
}

// The whole store as "key=value" lines, for a readable comparison.
std::string storedText() {
  QString text;
  const QMap<QString, QString> all = storedSettings();
  for (auto it = all.cbegin(); it != all.cend(); ++it) text += it.key() + "=" + it.value() + "\n";
  return text.toStdString();
}

struct Case {
  const char* key;
  QByteArray stored;
  // What the running program holds in its place.
  std::function<void(Composition&)> check;
  // What the quit writes back; empty where the key is not written at quit.
  QString written;
};

TEST(StoredSettings, BadValuesAreClampedOrDefaultedWhereTheyAreReadAndLogged) {
  test::TempHome home;
  const QByteArray longCall(20000, 'K');
  const std::vector<Case> cases = {
      {"radio_updates_per_second", "1e9",
       [](Composition& p) {
         EXPECT_DOUBLE_EQ(p.shell().state.radioUpdatesPerSecond(), 1.0);
         EXPECT_EQ(p.stationPreferences().radio->updatesPerSecondPopUp()->currentText(), "1");
       },
       ""},
      {"site_longitude", "-99999",
       [](Composition& p) {
         EXPECT_DOUBLE_EQ(p.shell().state.getSiteRec().siteLongDegs, -180.0);
         // The 2D map builds its picture for the site (its failures are looked for below).
         EXPECT_TRUE(mainQueue().pumpUntil([&p] { return !p.maps()->map2D->mapImageComposite().isNull(); }, 10.0));
       },
       "-180"},
      {"site_latitude", "1000", [](Composition& p) { EXPECT_DOUBLE_EQ(p.shell().state.getSiteRec().siteLatDegs, 90.0); }, "90"},
      {"siteMinimumElevation", "-400",
       [](Composition& p) { EXPECT_DOUBLE_EQ(p.shell().state.getSiteRec().siteMinElevDegs, -10.0); }, "-10"},
      {"site_rotor_warning_minutes", "-5",
       [](Composition& p) { EXPECT_DOUBLE_EQ(p.shell().state.getSiteRec().warningMinutes, 1.0); }, "1"},
      {"siteAltitude", "1e40",
       [](Composition& p) {
         const SiteRec& site = p.shell().state.getSiteRec();
         EXPECT_DOUBLE_EQ(site.siteAltitude_M, 9000.0);
         EXPECT_TRUE(std::isfinite(site.siteAltitudeGEOC));
       },
       "9000"},
      {"siteParkAz", "nan",
       [](Composition& p) {
         EXPECT_DOUBLE_EQ(p.shell().state.getSiteRec().siteParkAz, 0.0);
         EXPECT_DOUBLE_EQ(p.stationPreferences().rotor->siteParkAz()->value(), 0.0);
       },
       "0"},
      {"siteAzOffset", "inf",
       [](Composition& p) { EXPECT_DOUBLE_EQ(p.shell().state.getSiteRec().siteAzOffset, 0.0); }, "0"},
      {"uplink_delay", "-7", [](Composition& p) { EXPECT_DOUBLE_EQ(p.shell().state.getSiteRec().uplinkFilter, 0.0); }, "0"},
      {"deadspot", "9", [](Composition& p) { EXPECT_EQ(p.shell().state.getSiteRec().deadSpotState, 2); }, "2"},
      {"qcameraDistance", "inf",
       [](Composition& p) { EXPECT_DOUBLE_EQ(p.maps()->controller->controls().cameraDistance, 2.2); }, "2.2"},
      {"qnumorbits", "100000", [](Composition& p) { EXPECT_EQ(p.shell().state.getSiteRec().orbitsIndex, 6); }, "6"},
      {"labelfont3D", "1000", [](Composition& p) { EXPECT_EQ(p.maps()->controller->controls().label3DFontIndex, 11); }, "11"},
      {"qresolution", "99",
       [](Composition& p) {
         // The index of a picture that ships, the one the menu shows.
         const int index = p.maps()->controller->resolutionIndex();
         EXPECT_GE(index, 0);
         EXPECT_EQ(p.maps()->resolutionPopUp->currentData().toInt(), index);
       },
       ""},
      {"map_2d_width", "3000", [](Composition& p) { EXPECT_EQ(p.shell().startUp.mapWidth(), 1024); }, "1024"},
      {"drawRateFPS", "inf", [](Composition& p) { EXPECT_DOUBLE_EQ(p.shell().state.getSiteRec().drawRateFPS, 10.0); }, "10"},
      {"prefs_tab", "77", [](Composition& p) { EXPECT_EQ(p.shell().settings.controls().prefsTab, 0); }, "0"},
      {"map2D_3D_tab", "-4", [](Composition& p) { EXPECT_EQ(p.window()->mapTabs()->currentIndex(), 0); }, "0"},
      {"auto_update_kep_source", "99", [](Composition& p) { EXPECT_EQ(p.downloads().autoUpdateKepSource(), 1); }, ""},
      {"userCallSign", longCall,
       [](Composition& p) {
         EXPECT_EQ(p.shell().state.stationCallSign(), "N0CALL");
         EXPECT_EQ(p.shell().state.getSiteRec().call_sign.get(), "N0CALL");
       },
       "N0CALL"},
  };
  QByteArray lines = "check_for_updates=false\n";
  for (const Case& c : cases) lines += QByteArray(c.key) + "=" + c.stored + "\n";
  writeSettingsFile(lines);

  test::LogCapture log;
  {
    Composition program;
    ASSERT_TRUE(program.launch({}));
    program.openWindows();
    mainQueue().pump();
    for (const Case& c : cases) {
      SCOPED_TRACE(c.key);
      // Some keys are read only when they are needed (the element source by the update).
      c.check(program);
      EXPECT_EQ(log.count(std::string("settings:[") + c.key + "]"), 1);
    }
    EXPECT_FALSE(log.contains("compositeMap"));
    EXPECT_FALSE(log.contains("no _mapImageComposite"));
    // No refusal for a key that was not refused.
    EXPECT_FALSE(log.contains("settings:[site_rotor_filter]"));
    EXPECT_FALSE(log.contains("has no limits"));
    const SiteRec& site = program.shell().state.getSiteRec();
    for (const double v : std::initializer_list<double>{site.siteLatRads, site.siteLongRads, site.siteAltitude_kM,
                                                        site.siteMinElevRads, site.SinSiteLat, site.CosSiteLat, site.siteParkEl,
                                                        site.siteElOffset, site.rotorPassAdvance})
      EXPECT_TRUE(std::isfinite(v));
    program.shutDown();
  }

  const QMap<QString, QString> stored = storedSettings();
  for (const Case& c : cases) {
    if (QString(c.written).isEmpty()) continue;
    SCOPED_TRACE(c.key);
    bool number = false;
    const double writtenNumber = c.written.toDouble(&number);
    if (number) {
      EXPECT_NEAR(stored.value(c.key).toDouble(), writtenNumber, 1e-6) << stored.value(c.key).toStdString();
    } else {
      EXPECT_EQ(stored.value(c.key), c.written);
    }
  }
  const QRegularExpression notFinite(QStringLiteral("^[-+]?(nan|inf)"), QRegularExpression::CaseInsensitiveOption);
  for (auto it = stored.cbegin(); it != stored.cend(); ++it)
    EXPECT_FALSE(notFinite.match(it.value().trimmed()).hasMatch()) << it.key().toStdString() << "=" << it.value().toStdString();
}

// Values inside their ranges, and keys never written, pass without a line.
TEST(StoredSettings, GoodAndAbsentValuesPassWithoutALine) {
  test::TempHome home;
  writeSettingsFile("site_latitude=-33.9\nsite_longitude=-151.2\nsiteAltitude=-20\nradio_updates_per_second=5\n"
                    "siteParkAz=450\nqnumorbits=0\nprefs_tab=1\nuserCallSign=vk2abc/p\n");
  test::LogCapture log;
  Defaults defaults(AppController::kSettingsDomain);
  EXPECT_DOUBLE_EQ(numberSetting(defaults, "site_latitude"), -33.9);
  EXPECT_DOUBLE_EQ(numberSetting(defaults, "site_longitude"), -151.2);
  EXPECT_DOUBLE_EQ(numberSetting(defaults, "siteAltitude"), -20.0);
  EXPECT_DOUBLE_EQ(numberSetting(defaults, "siteParkAz"), 450.0);
  EXPECT_EQ(titleSetting(defaults, "radio_updates_per_second"), "5");
  EXPECT_EQ(indexSetting(defaults, "qnumorbits"), 0);
  EXPECT_EQ(storedIndex(defaults, "prefs_tab"), 1);
  EXPECT_EQ(textSetting(defaults, "userCallSign", "N0CALL"), "vk2abc/p");
  // Absent: the table's defaults, or nothing where the control keeps its own.
  EXPECT_DOUBLE_EQ(numberSetting(defaults, "uplink_delay"), 2.0);
  EXPECT_EQ(indexSetting(defaults, "auto_update_kep_source"), 1);
  EXPECT_EQ(titleSetting(defaults, "over_horizon_degrees_2"), "-5");
  EXPECT_FALSE(storedIndex(defaults, "map2D_3D_tab").has_value());
  EXPECT_FALSE(storedNumber(defaults, "icomAddress").has_value());
  EXPECT_TRUE(log.lines().empty()) << log.lines().front();
}

// What is no finite number takes the default, whatever its spelling (a word, a switch's "true"); a
// number with spaces around it is still a number, and one past the range is clamped.
TEST(StoredSettings, WhatIsNoFiniteNumberTakesTheDefault) {
  test::TempHome home;
  struct Read {
    QByteArray stored;
    double want;
    bool logged;
  };
  const Read reads[] = {{"nan", 2.0, true},   {"-inf", 2.0, true}, {"1e999", 2.0, true}, {"abc", 2.0, true},
                        {"", 2.0, true},      {" 12.5 ", 12.5, false}, {"true", 2.0, true}, {"61", 60.0, true}};
  for (const Read& r : reads) {
    SCOPED_TRACE(r.stored.toStdString());
    writeSettingsFile("uplink_delay=" + r.stored + "\n");
    test::LogCapture log;
    Defaults defaults(AppController::kSettingsDomain);
    EXPECT_DOUBLE_EQ(numberSetting(defaults, "uplink_delay"), r.want);
    EXPECT_EQ(log.contains("settings:[uplink_delay]"), r.logged);
  }
}

// A termination during the start, before the main window took its frame from the settings, writes
// nothing back: not the frame of a window never shown, not the appearance.
TEST(StoredSettings, AStartEndedBeforeTheMainWindowLeavesTheStoreAsItWas) {
  test::TempHome home;
  writeSettingsFile("main_window_frame=40 60 900 600\nzmfc_dark_windows=true\ncheck_for_updates=false\n");
  const std::string before = storedText();
  // Ended after the launch, then after each window step up to the one that places the frame.
  for (int steps = 0; steps <= 3; ++steps) {
    SCOPED_TRACE(steps);
    {
      Composition program;
      std::vector<Composition::StartStep> start = program.startSteps({});
      for (int i = 0; i <= steps; ++i) ASSERT_TRUE(start[i].run());
      program.shutDown();
    }
    EXPECT_EQ(storedText(), before);
  }
}

}  // namespace
}  // namespace zm
