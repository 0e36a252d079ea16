#include "shell/StartUp.h"

#include "shell/DebugLog.h"
#include "shell/SettingsLimits.h"
#include "shell/SiteRec.h"
#include "shell/SystemServices.h"
#include "shell/UdpReports.h"
#include "foundation/AdifModeTables.h"
#include "foundation/FileHelpers.h"
#include "orbit/model/ProgramTime.h"
#include "platform/defaults.h"
#include "platform/FileWrite.h"
#include "platform/dispatch/MainQueue.h"
#include "platform/dispatch/Scheduler.h"
#include "platform/log.h"
#include "platform/paths.h"
#include "platform/process.h"

#include <QDir>
#include <QFileInfo>
#include <QSysInfo>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <ctime>

namespace zm {

namespace {
const QString kSeparator = QString(73, '-');
constexpr double kSpeechQueueDelaySeconds = 5.0;

QDateTime wallDateTime() {
  return QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(std::llround(scheduler().wallNow() * 1000.0)));
}

QString yesNo(bool on) { return on ? QStringLiteral("YES") : QStringLiteral("NO"); }

void logOutput(const QByteArray& output) {
  for (const QByteArray& line : output.split('\n'))
    if (!line.trimmed().isEmpty()) logLine(QString::fromLocal8Bit(line));
}
}  // namespace

StartUp::StartUp(ShellContext& context, RadioPort& radio, CataloguePort& catalogue,
                 ElementUpdatesPort& elementUpdates, StartUpPorts ports, Settings& settings, MainLoop& loop,
                 TrackingTick& tick, SatelliteSelection& selection, Defaults& defaults, Executor& reportQueue)
    : context_(context),
      radio_(radio),
      catalogue_(catalogue),
      ports_(ports),
      elementUpdates_(elementUpdates),
      settings_(settings),
      loop_(loop),
      tick_(tick),
      selection_(selection),
      defaults_(defaults),
      reportQueue_(reportQueue) {}

StartUp::~StartUp() { *alive_ = false; }

void StartUp::step(const char* name, const std::function<void()>& slot) {
  if (slot) {
    slot();
    return;
  }
  logLine(QStringLiteral("%1: not available in this build, skipped").arg(QString::fromLatin1(name)));
}

AlertRunner StartUp::alerts() {
  WindowsStartPort* windows = &ports_.windows;
  return [windows](const QString& message, const QString& informative, const QStringList& buttons) {
    return windows->runAlert(message, informative, buttons);
  };
}

void StartUp::setupFolders() {
  paths_.dataPath = paths::dataFilesFolder();
  paths_.debugPath = paths::debugLogFolder();
  paths_.scriptsPath = paths::scriptsFolder();
  paths_.logPath = paths::logFilesFolder();
  paths_.snapShotPath = paths::snapShotsFolder();
  for (const QString* folder : {&paths_.dataPath, &paths_.debugPath, &paths_.scriptsPath, &paths_.logPath,
                                &paths_.snapShotPath})
    createFolderIfNeeded(*folder);
  // The user copies of the element and modes files live beside the settings, whose folder a new
  // account does not have until the settings are first written.
  paths::ensureFolder(paths::settingsFolder());
}

void StartUp::setupCache() {
  const QString cache = paths::lorvexCacheFolder();
  struct Entry {
    QString* field;
    const char* folder;
  };
  const Entry entries[] = {{&paths_.qrzXMLPath, "Cached QRZ XML"},     {&paths_.qk2qXMLPath, "Cached QK2Q XML"},
                           {&paths_.hamQTHXMLPath, "Cached HamQTH XML"}, {&paths_.hamCallPath, "Cached HamCall Data"},
                           {&paths_.qrzCQXMLPath, "Cached QRZCQ XML"},   {&paths_.picPath, "Cached QSL Pics"},
                           {&paths_.dataCachePath, "Cached Data"}};
  for (const Entry& e : entries) {
    *e.field = cache + "/" + e.folder;
    createFolderIfNeeded(*e.field);
  }
}

void StartUp::removeLeftovers() {
  // What earlier runs that were ended in the middle left behind: their temporary folders (only those
  // no live run holds), and the temporary files of rewrites beside the files this program writes (only
  // those older than this run). Many folders may be looked at, so off the main thread; it waits on
  // nothing, so the quit never waits for it.
  const std::time_t started = std::time(nullptr);
  const QStringList folders{paths::settingsFolder(), paths_.dataPath, paths_.snapShotPath};
  const QString callCache = paths_.dataCachePath;  // the sibling logger's folder: only our call cache
  reportQueue_.post([folders, callCache, started] {
    paths::sweepLeftoverTempFolders();
    for (const QString& folder : folders) removeStaleWriteTemporaries(folder, started);
    removeStaleWriteTemporaries(callCache, started, QStringLiteral("dxcc.plist"));
  });
}

bool StartUp::awakeFromNib(const LaunchOptions& options) {
  // A file-size limit (a quota, ulimit -f) makes a write past it fail with EFBIG, which the writers
  // handle (the own log is cut back to its last whole record); the signal would end the program
  // in the middle of that write.
  std::signal(SIGXFSZ, SIG_IGN);
  // The sibling programs' cache folders and this run's debug log come first, so that everything after
  // them is logged into the file.
  satTableForceLayout_ = defaults_.boolForKey("sat_table_force_layout", true);
  setupFolders();
  startupTime_ = wallDateTime();
  const DebugLogRedirect redirect = redirectConsoleLogToDocumentFolder(paths_.debugPath, startupTime_.toLocalTime());
  paths_.debugLogFilePath = redirect.path;
  redirected_ = redirect.redirected;
  loop_.setDebugLogFilePath(redirect.path);
  if (!redirect.redirected) {
    WindowsStartPort* windows = &ports_.windows;
    const QString informative = redirect.error;
    mainQueue().post([windows, informative] {
      windows->runAlert(QStringLiteral("Could not redirect debug log."), informative, {QStringLiteral("OK")});
    });
  }

  setupCache();
  removeLeftovers();
  // The network: the broadcast address of the reports ("broadcast_ip_address" overrides the interface's),
  // and the watch that tells of changes.
  QString address, mask, broadcast;
  getNetInterface(&address, &mask, &broadcast, true);
  if (startNetNotifications) startNetNotifications();

  logLine(kSeparator);
  const QString arch = QSysInfo::currentCpuArchitecture();
  const QString cpu = arch.startsWith("x86") || arch == "i386" ? QStringLiteral("x86")
                      : arch.startsWith("arm")                  ? QStringLiteral("ARM")
                                                                : QStringLiteral("?:%1").arg(arch);
  logLine(QStringLiteral("cpu:%1, rosetta:NO").arg(cpu));

  loop_.setDebugLogFilePath(paths_.debugLogFilePath);
  context_.setRadioUpdatesPerSecond(1.0);
  paths_.userKepsPath = paths::userKeplerFile();
  paths_.userModesPath = paths::userModesFile();
  context_.setLastSelenarCommand(scheduler().wallNow());
  context_.setProgramRunning(true);
  context_.setProgramQuitting(false);
  context_.setStartUpComplete(false);

  if (observeSleepAndWake) observeSleepAndWake();

  // The launch flags stand for the modifier keys held at launch; either ends this start.
  if (options.emptyTrackList) {
    const int choice = ports_.windows.runAlert(QStringLiteral("Are you sure you want to empty the Track List ?"),
                                               QStringLiteral("This action cannot be undone"),
                                               {QStringLiteral("Empty Track List"), QStringLiteral("Cancel")});
    if (choice == 0) {
      defaults_.setValue("trackList_array_01", QStringList());
      defaults_.sync();
    }
    context_.setProgramQuitting(true);
    return false;
  }
  if (options.resetSettings) {
    const int choice = ports_.windows.runAlert(QStringLiteral("Are you sure you want to reset every setting ?"),
                                               QStringLiteral("This action cannot be undone"),
                                               {QStringLiteral("Reset"), QStringLiteral("Cancel")});
    if (choice == 0) {
      defaults_.remove(QString());  // every key, groups included
      defaults_.sync();
    }
    context_.setProgramQuitting(true);
    return false;
  }

  replaceStoredNonNumbers(defaults_);
  settings_.readEarlySettings();
  initialiseSiteRecState(context_.getSiteRec());
  SiteRec& site = context_.getSiteRec();
  if (observeAppearance) observeAppearance();
  settings_.chooseAppearance();
  ports_.station.refreshSerialPorts();
  step("setupSpeechAndSounds", setupSpeechAndSounds);
  ports_.station.registerDistributedNotifications();
  buildADIFModeTables();
  catalogue_.readAllModes();
  logLine(QStringLiteral("awakeFromNib:getOSVersion:%1 %2.%3.%4")
              .arg(QSysInfo::prettyProductName())
              .arg(static_cast<long long>(site.majorVersion))
              .arg(static_cast<long long>(site.minorVersion))
              .arg(static_cast<long long>(site.patchVersion)));
  return true;
}

void StartUp::systemReport() {
  // Linux commands, off the main thread; each with a 10 s time-out, output logged line by line.
  reportQueue_.post([] {
    for (const std::vector<std::string>& argv : {std::vector<std::string>{"uname", "-a"},
                                                 std::vector<std::string>{"cat", "/etc/os-release"},
                                                 std::vector<std::string>{"uptime"}}) {
      const ProcessResult r = runProcess(argv, 10.0, {}, true);
      logOutput(r.out);
    }
    logLine(QStringLiteral("User is admin: %1").arg(yesNo(hasAdminPrivileges())));
    logLine(kSeparator);
    QStringList devices;
    for (const QFileInfo& f : QDir("/dev").entryInfoList({"ttyUSB*", "ttyACM*", "ttyS*"}, QDir::System | QDir::Files))
      devices << f.filePath();
    logLine(QStringLiteral("ls /dev/ttyUSB* /dev/ttyACM* /dev/ttyS*"));
    if (!devices.isEmpty()) {
      std::vector<std::string> argv{"ls", "-l"};
      for (const QString& d : devices) argv.push_back(d.toStdString());
      logOutput(runProcess(argv, 10.0, {}, true).out);
    }
    logLine(kSeparator);
  });
}

void StartUp::applicationDidFinishLaunching() {
  SiteRec& site = context_.getSiteRec();

  // The data folder's element file: a missing one is only logged.
  fileAndFolderAlert(paths_.dataPath + "/kepler.dat", alerts());
  ports_.contacts.loadRejectedPrefixes();
  ports_.windows.bringWindowToFront();
  logLine(kSeparator);
  logLine(QStringLiteral("Zelmora %1 is running on %2 %3.%4.%5")
              .arg(versionString_, QSysInfo::kernelType())
              .arg(static_cast<long long>(site.majorVersion))
              .arg(static_cast<long long>(site.minorVersion))
              .arg(static_cast<long long>(site.patchVersion)));

  const QString callSign = textSetting(defaults_, "userCallSign", QStringLiteral("N0CALL"));
  settings_.controls().callSign = callSign;
  context_.setStationCallSign(callSign.toUpper());
  logLine(QStringLiteral("applicationDidFinishLaunching:%1 %2 on %3 ").arg(versionString_, callSign.toUpper(), computerName()));
  logLine(kSeparator);
  systemReport();

  step("loadLocations", loadLocations);
  settings_.setUIStateFromPrefs();
  settings_.setVarsFromUI();
  ports_.station.updateRadioPrefsPanel();
  settings_.loadPrefs();
  ports_.windows.setupSecondObserver();
  ports_.windows.readCountryBoundaries();
  mapWidth_ = titleSetting(defaults_, "map_2d_width").toInt();
  if (settings_.controls().checkForUpdates) step("startDataFileUpdates", startDataFileUpdates);
  ports_.contacts.startReferenceData();

  // The catalogue.
  const QString kepsFile = catalogue_.chooseElementFile();
  logLine("applicationDidFinishLaunching:load the LoTW satellite name translations");
  catalogue_.loadSatelliteNameTranslations();
  logLine("applicationDidFinishLaunching:load existing keps");
  catalogue_.loadKeps(kepsFile);
  catalogue_.removeDuplicateSatellites();
  catalogue_.sortModes();
  ports_.windows.loadTrackList();
  selection_.updateTrackedArray();

  // The main satellite: the saved one, else the first of the catalogue.
  SatellitePtr main;
  if (const auto name = storedText(defaults_, "main_sat_name")) main = context_.findSatellite(*name);
  if (!main) {
    const auto catalogue = context_.allSatellitesArray("applicationDidFinishLaunching");
    if (catalogue && !catalogue->empty()) main = catalogue->front();
  }
  if (main) {
    main->mainSatellite = true;
    context_.setMainSatObj(main);
    logLine(QStringLiteral("applicationDidFinishLaunching:main sat: %1").arg(main->name()));
  } else {
    logLine("applicationDidFinishLaunching:no main sat");
  }

  ports_.station.openRadioAndRotor();
  // The announcements start playing 5 s after the launch.
  mainQueue().postAfter(kSpeechQueueDelaySeconds, [this, alive = alive_] {
    if (*alive && !context_.programQuitting()) step("startSpeechQueue", startSpeechQueue);
  });
  const double fps = site.drawRateFPS;
  const double drawInterval = fps > 0 && std::isfinite(fps) ? 1.0 / fps : 0.1;
  const double satInterval = std::min(drawInterval, 0.1);
  context_.setNewSatellite(true);
  if (site.check_for_updates) step("checkForUpdates", checkForUpdates);
  radio_.radioUpdateStats(true);
  // The tuning rate is one of its menu's items: a stored rate outside it would run the heartbeat
  // as fast as the machine goes.
  context_.setRadioUpdatesPerSecond(titleSetting(defaults_, "radio_updates_per_second").toDouble());

  loop_.startTimers(drawInterval, satInterval);

  site.gateway_enabled = defaults_.boolForKey("gateway_enabled", false);
  site.gateway_screenshot_enabled = defaults_.boolForKey("gateway_screenshot_enabled", false);
  // The gateway opens its port when it is on, and starts the screenshot upload when that is on: the
  // upload runs without the port too. It logs both switches.
  if (openGateway) {
    step("openGateway", openGateway);
  } else {
    logLine(QStringLiteral("applicationDidFinishLaunching:gateway_enabled:%1, gateway_screenshot_enabled:%2")
                .arg(yesNo(site.gateway_enabled), yesNo(site.gateway_screenshot_enabled)));
  }

  step("siteCalculations", siteCalculations);
  context_.setTimeBaseSecs(timeBase());
  context_.setCurrentTime(epochTime(context_.timeBaseSecs()));
  ports_.windows.startMapsAndTrackList();
  logLine(QStringLiteral("applicationDidFinishLaunching:_sat_table_force_layout: %1").arg(yesNo(satTableForceLayout_)));

  context_.setStartUpComplete(true);
  logLine(QStringLiteral("applicationDidFinishLaunching:Track List on: %1").arg(yesNo(context_.useTrackList())));

  if (main) {
    if (!context_.useTrackList()) {
      radio_.loadTweaksForSat(*main);
      selection_.selectSatelliteWithName(main->name());
    } else {
      tick_.handleNewSatellite(main);
    }
  }

  if (elementUpdates_.autoUpdateKepsEnabled()) {
    ports_.windows.inhibitSunShadow(true);
    ElementUpdatesPort* updates = &elementUpdates_;
    MainLoop* loop = &loop_;
    WindowsStartPort* windows = &ports_.windows;
    std::shared_ptr<bool> alive = alive_;
    // The check and the download first, then the midnight update; the server is asked off the main
    // queue.
    mainQueue().postAfter(5.0, [updates, loop, windows, alive] {
      if (!*alive) return;
      updates->newerKepsOnServer([updates, loop, windows, alive](bool newer) {
        if (!*alive) return;
        if (newer) updates->downloadKeps();
        loop->scheduleMidnightAction();
        mainQueue().postAfter(1.0, [windows, alive] {
          if (*alive) windows->inhibitSunShadow(false);
        });
      });
    });
  }
}

}  // namespace zm
