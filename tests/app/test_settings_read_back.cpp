// What the program writes into its settings it reads back: every text key of the limits table takes
// the longest text its field lets the operator type (or its writer produces) back after a restart
// without a refusal, and every number key that holds no number runs with that key's default and is
// never written back as a number that is not finite.

#include "app/Composition.h"
#include "app/ui/MainWindow.h"
#include "app/ui/PreferencesWindow.h"
#include "contacts/ui/ContactsAttach.h"
#include "contacts/ui/LogWindow.h"
#include "orbit/catalogue/ElementDownload.h"
#include "orbit/catalogue/ElementFileReader.h"
#include "orbit/control/ElementDownloadController.h"
#include "orbit/ui/OrbitToolWindows.h"
#include "platform/defaults.h"
#include "platform/dispatch/MainQueue.h"
#include "shell/Locations.h"
#include "shell/SettingsLimits.h"
#include "station/ui/RadioPreferences.h"
#include "station/ui/RotorPreferences.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TempHome.h"

#include <QAction>
#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMenuBar>
#include <QRegularExpression>
#include <QSettings>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace zm {
namespace {

QString settingsFile() { return QDir::homePath() + "/.config/brambleworks/com.brambleworks.Zelmora.conf"; }

QLineEdit* fieldNamed(const QString& name) {
  for (QWidget* w : QApplication::allWidgets())
    if (auto* field = qobject_cast<QLineEdit*>(w); field && field->objectName() == name) return field;
  return nullptr;
}

// As the operator leaves a field: the field keeps what its length allows, then its edit ends.
QString typeInto(QLineEdit* field, const QString& text) {
  if (!field) return QStringLiteral("<no field>");
  field->setText(text);
  Q_EMIT field->editingFinished();
  return field->text();
}

LogWindow* openLogWindow(Composition& program) {
  for (QAction* menu : program.window()->menuBar()->actions())
    if (menu->menu())
      for (QAction* a : menu->menu()->actions())
        if (a->objectName() == QLatin1String("logWindowAction")) a->trigger();
  return program.contacts() ? program.contacts()->window.get() : nullptr;
}

// A text far longer than any field takes, of characters the settings file must escape.
QString longText(QChar c) { return QString(6000, c) + QStringLiteral(" = \"x\"; , y"); }

TEST(SettingsReadBack, EveryTextKeyTakesBackWhatItsFieldOrWriterWrote) {
  test::TempHome home;
  struct Case {
    const char* key;
    std::function<QString(Composition&)> write;  // what the program's field or writer stored
  };
  const int part = settingMaxLength("location_city");
  const std::vector<Case> cases = {
      // A saved place: its city is stored alone, and its key names the second observer.
      {"location_city",
       [part](Composition& p) {
         LocationForm form;
         form.city = QString(part, QChar(u'é'));
         form.state = QString(part, 'S');
         form.country = QString(part, 'C');
         form.latitude = 39.5;
         form.longitude = -98.2;
         EXPECT_TRUE(p.services().locations.locationOK(form));
         return form.city;
       }},
      {"secondary_location",
       [part](Composition& p) {
         const QString key = locationKey(QString(part, QChar(u'é')), QString(part, 'S'), QString(part, 'C'));
         p.orbitTools()->predictions.prefsChanged(key, true);
         return key;
       }},
      {"site_keps_date",
       [](Composition& p) {
         const QString stamp = keps::fileTimeText(QDateTime::currentDateTimeUtc());
         p.downloads().setKepsLegend(QStringLiteral("Import"), stamp);
         return QStringLiteral("Import ") + stamp;
       }},
      {"userCallSign", [](Composition& p) { return typeInto(p.window()->preferences()->callSignField(), longText('K')); }},
      {"location_name", [](Composition&) { return typeInto(fieldNamed("locationText"), longText('L')); }},
      {"bw_virtual_serial_port",
       [](Composition&) { return typeInto(fieldNamed("virtual_port_text_field"), "/dev/" + longText('v')); }},
      {"rotctl_url", [](Composition&) { return typeInto(fieldNamed("rotctl_url_text_field"), longText('r')); }},
      {"gateway_screenshot_url",
       [](Composition&) { return typeInto(fieldNamed("gatewayScreenshot_url"), longText('u')); }},
      {"gateway_screenshot_username",
       [](Composition&) { return typeInto(fieldNamed("gatewayScreenshot_username"), longText('n')); }},
      {"log_window_power",
       [](Composition& p) { return typeInto(openLogWindow(p)->field("logWindow_power"), "1500 W into 2x 18el" + longText('w')); }},
      {"log_window_rsts",
       [](Composition& p) { return typeInto(openLogWindow(p)->field("logWindow_rsts"), "5/9 fading at end" + longText('s')); }},
      {"log_window_rstr",
       [](Composition& p) { return typeInto(openLogWindow(p)->field("logWindow_rstr"), "5/7 \"QSB\", then 5/9" + longText('r')); }},
  };
  // Keys the program fills from what has its own bound, and keys only the operator sets by hand.
  const QStringList boundElsewhere = {
      "main_sat_name",    // a satellite's name, at most 24 characters as element files give it
      "selected_voice",   // a voice's identifier from the speech engine
      "radioport_name", "rotorport_name", "rotor2port_name", "gatewayport_name",  // device paths, or the virtual ports' paths
  };
  const QStringList neverWritten = {"broadcast_ip_address", "update_server_root", "web_site_url",
                                    "support_email_address"};
  QStringList covered = boundElsewhere + neverWritten;
  for (const Case& c : cases) covered << QString::fromLatin1(c.key);
  covered.sort();
  QStringList textKeys = settingKeys(SettingKind::Text);
  textKeys.sort();
  EXPECT_EQ(covered, textKeys) << "every text key has its case";

  // What bounds the keys filled elsewhere fits their rows.
  EXPECT_TRUE(elementNameLine(QByteArray(25, 'A')).isEmpty());
  EXPECT_FALSE(elementNameLine(QByteArray(24, 'A')).isEmpty());
  EXPECT_GE(settingMaxLength("main_sat_name"), 24);
  for (const char* port : {"radioport_name", "rotorport_name", "rotor2port_name", "gatewayport_name"})
    EXPECT_GE(settingMaxLength(port), settingMaxLength("bw_virtual_serial_port")) << port;

  std::map<std::string, QString> written;
  {
    Composition program;
    ASSERT_TRUE(program.launch({}));
    program.openWindows();
    mainQueue().pump();
    for (const Case& c : cases) {
      written[c.key] = c.write(program);
      EXPECT_FALSE(written[c.key].isEmpty()) << c.key;
      EXPECT_LE(written[c.key].size(), settingMaxLength(c.key)) << c.key;
      mainQueue().pump();
    }
    program.shutDown();
  }

  test::LogCapture log;
  Composition program;
  ASSERT_TRUE(program.launch({}));
  program.openWindows();
  mainQueue().pump();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    EXPECT_EQ(storedText(program.shell().defaults, c.key), written[c.key]);
    EXPECT_EQ(log.count(std::string("settings:[") + c.key + "]"), 0);
  }
  // The fields show them again.
  EXPECT_EQ(program.window()->preferences()->callSignField()->text(), written["userCallSign"]);
  LogWindow* window = openLogWindow(program);
  ASSERT_NE(window, nullptr);
  for (const char* field : {"power", "rsts", "rstr"})
    EXPECT_EQ(window->field((std::string("logWindow_") + field).c_str())->text(), written[std::string("log_window_") + field]);
  EXPECT_TRUE(window->field("logWindow_power")->text().startsWith("1500 W into 2x 18el"));
  EXPECT_FALSE(log.contains("refused"));
  program.shutDown();
}

TEST(SettingsReadBack, NumberKeysThatHoldNoNumberTakeTheirDefaultsAndAreNotWrittenBack) {
  test::TempHome home;
  const QStringList numbers = settingKeys(SettingKind::Number) + settingKeys(SettingKind::Index);
  const char* const notNumbers[] = {"nan", "inf", "-inf", "NaN", "twelve", ""};
  QByteArray lines = "[General]\ncheck_for_updates=false\n";
  for (int i = 0; i < numbers.size(); ++i)
    lines += numbers[i].toLatin1() + "=" + notNumbers[i % std::size(notNumbers)] + "\n";
  QDir().mkpath(QFileInfo(settingsFile()).path());
  {
    QFile file(settingsFile());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(lines);
  }

  test::LogCapture log;
  {
    Composition program;
    ASSERT_TRUE(program.launch({}));
    program.openWindows();
    mainQueue().pump();
    for (const QString& key : numbers) {
      SCOPED_TRACE(key.toStdString());
      EXPECT_EQ(log.count("settings:[" + key.toStdString() + "]"), 1);
      const SettingLimit& row = *findSettingLimit(key);
      const std::optional<double> read = storedNumber(program.shell().defaults, row.key);
      if (row.kind == SettingKind::Number && !std::isnan(row.fallback)) {
        ASSERT_TRUE(read.has_value());
        EXPECT_DOUBLE_EQ(*read, row.fallback);
      }
    }
    // The screenshot interval that once ran at the top of its range.
    EXPECT_DOUBLE_EQ(program.services().gateway.snapShot.seconds, 60.0);
    EXPECT_DOUBLE_EQ(program.services().gateway.snapShot.compression, 0.33);
    QLineEdit* seconds = fieldNamed("gatewayScreenshot_seconds");
    ASSERT_NE(seconds, nullptr);
    EXPECT_EQ(seconds->text(), "60");
    program.shutDown();
  }

  QSettings stored(settingsFile(), QSettings::IniFormat);
  const QRegularExpression notFinite(QStringLiteral("^[-+]?(nan|inf)"), QRegularExpression::CaseInsensitiveOption);
  for (const QString& key : stored.allKeys()) {
    const QString value = stored.value(key).toString().trimmed();
    EXPECT_FALSE(notFinite.match(value).hasMatch()) << key.toStdString() << "=" << value.toStdString();
  }
  for (const QString& key : numbers) {
    SCOPED_TRACE(key.toStdString());
    if (!stored.contains(key)) continue;
    bool ok = false;
    const double v = stored.value(key).toString().toDouble(&ok);
    EXPECT_TRUE(ok && std::isfinite(v)) << stored.value(key).toString().toStdString();
    const SettingLimit& row = *findSettingLimit(key);
    if (row.kind == SettingKind::Number && !std::isnan(row.fallback)) {
      EXPECT_NEAR(v, row.fallback, 1e-6);
    }
  }
  EXPECT_DOUBLE_EQ(stored.value("gateway_screenshot_seconds").toDouble(), 60.0);
}

}  // namespace
}  // namespace zm
