#include "shell/ShellServices.h"

#include "shell/AppShell.h"
#include "shell/PassScript.h"
#include "platform/dispatch.h"
#include "platform/log.h"
#include "platform/sound.h"
#include "platform/speech.h"
#include "platform/version.h"

#include <QApplication>
#include <QDesktopServices>
#include <QUrl>

namespace zm {

namespace {
// The announce, AOS, LOS, rotor and park sounds, in the order of the announcement sound numbers.
const char* const kSoundFiles[5] = {"announce.wav", "AOS.wav", "LOS.wav", "rotor.wav", "g.wav"};
}

ShellServices::ShellServices(AppShell& s)
    : shell(s),
      locations(s.app.dataPath(), s.app.paths().resourcesPath, s.defaults, s.state.getSiteRec()),
      gateway(s.defaults, s.state.getSiteRec()),
      announcements(s.state, *s.app.speechLock(), &gateway),
      http(makeDefaultHttpClient()) {
  versionCheck.shortVersion = QStringLiteral(ZM_VERSION_SHORT);
  versionCheck.build = QStringLiteral(ZM_VERSION_SHORT);
  versionCheck.serverRoot = s.defaults.stringForKey("update_server_root", QString::fromLatin1(kDefaultUpdateServerRoot));
  versionCheck.openUrl = [](const QString& url) { return QDesktopServices::openUrl(QUrl(url)); };
  versionCheck.notify = [this](const QString& title, const QString& text) {
    notifications.showNotificationWithTitle(title, text);
  };
  auto beep = [] {
    if (qobject_cast<QApplication*>(QCoreApplication::instance())) QApplication::beep();
  };
  locations.beep = beep;
  gateway.beep = beep;
  announcements.beep = beep;
  locations.siteCalculations = [this] { shell.app.siteCalculations(); };
  locations.savePrefs = [this] { shell.settings.savePrefs(); };
  gateway.gatewayDebug = [this] { return shell.state.gatewayDebug(); };
  gateway.quittingOrReloading = [this] { return shell.state.programQuitting() || shell.state.programReloading(); };
  gateway.notify = [this](const QString& title, const QString& text) {
    notifications.showNotificationWithTitle(title, text);
  };
  announcements.passScript = [this](bool visible, SatelliteObject& sat) { passScript(visible, &sat); };
  announcements.soundsPlaying = [this] {
    for (const auto& sound : sounds_)
      if (sound && sound->isPlaying()) return true;
    return false;
  };
  announcements.playSound = [this](int32_t sound) {
    if (sound >= 1 && sound <= 5 && sounds_[static_cast<size_t>(sound - 1)]) sounds_[static_cast<size_t>(sound - 1)]->play();
  };
  announcements.storeSpeech = [this](bool on) { shell.defaults.setValue("speech", on); };
}

ShellServices::~ShellServices() {
  *alive_ = false;
  announcements.stopSpeechQueue();
  announcements.synthesizer = nullptr;
}

void ShellServices::setUpSpeech() {
  QString voice = shell.defaults.stringForKey("selected_voice");
  if (voice.isEmpty()) voice = Speech::defaultVoiceIdentifier();
  logf("setUpSpeech:selectedVoice:[%s]", voice.toUtf8().constData());
  announcements.synthesizer = nullptr;
  speech_ = std::make_unique<Speech>(voice);
  announcements.synthesizer = speech_.get();
  const QString folder = shell.app.paths().resourcesPath + "/sounds/";
  for (size_t i = 0; i < sounds_.size(); ++i) sounds_[i] = std::make_unique<Sound>(folder + kSoundFiles[i]);
}

void ShellServices::voicesPopUpChanged(const QString& title) {
  if (title.isEmpty()) return;
  QString id;
  for (const VoiceInfo& v : Speech::availableVoices()) {
    if (v.name == title) {
      id = v.identifier;
      break;
    }
  }
  logf("voicesPopUpChanged:selectedVoiceID:[%s]", id.toUtf8().constData());
  shell.defaults.setValue("selected_voice", id);
  announcements.synthesizer = nullptr;
  speech_ = std::make_unique<Speech>(id);
  announcements.synthesizer = speech_.get();
  if (!id.isEmpty()) speech_->startSpeaking(QString("Hello, my name is %1.").arg(title));
}

void ShellServices::passScript(bool visible, SatelliteObject* sat) {
  zm::passScript(shell.app.paths().scriptsPath, visible, sat, shell.app.queue(AppController::Queue::passScript));
}

void ShellServices::checkForUpdates(bool calledFromMenu) {
  const QString url = versionCheck.serverRoot + "zmfc_data_files/zmfc_version.dat";
  shell.app.zmfc_download_queue().post([this, client = http, alive = alive_, url, calledFromMenu] {
    const HttpResponse r = client->get(url, 15.0, 4096);
    mainQueue().post([this, alive, r, calledFromMenu] {
      if (*alive) versionCheck.finish(r, calledFromMenu);
    });
  });
}

void ShellServices::checkForUpdatedFiles() {
  const QString root = versionCheck.serverRoot;
  const QString data = shell.app.dataPath();
  shell.app.zmfc_download_queue().post([client = http, root, data] { checkForUpdatedFilesThread(*client, root, data); });
}

void attachShellServices(AppShell& shell, ShellServices& s) {
  ShellHooks& h = shell.hooks;
  Announcements& a = s.announcements;
  h.visibleWarning = [&a](SatelliteObject& sat) { a.visibleWarning(sat); };
  h.overheadWarning = [&a](SatelliteObject& sat) { a.overheadWarning(sat); };
  h.minuteWarnings = [&a](SatelliteObject& sat) { a.minuteWarnings(sat); };
  h.scheduleWarning = [&a](SatelliteObject& sat) { a.scheduleWarning(sat); };
  h.noLongerVisibleWarning = [&a](SatelliteObject& sat) { a.noLongerVisibleWarning(sat); };
  h.nextSatelliteAnnouncement = [&a](SatelliteObject& sat) { a.nextSatelliteAnnouncement(sat); };
  h.dumpSpeechBuffer = [&a] { a.dumpSpeechBuffer(); };
  h.speaking = [&a] { return a.speaking(); };
  h.announce = [&a](const QString& text) { a.announce(text, kAnnounceSound); };
  h.notify = [&s](const QString& title, const QString& text) { s.notifications.showNotificationWithTitle(title, text); };

  StartUp& st = shell.startUp;
  st.loadLocations = [&s] { s.locations.loadLocations(); };
  st.setupSpeechAndSounds = [&s] { s.setUpSpeech(); };
  st.startSpeechQueue = [&s] { s.announcements.startSpeechQueue(s.shell.app.queue(AppController::Queue::speech)); };
  st.openGateway = [&s] {
    s.gateway.startUp(s.shell.state.radioDebug(), s.shell.app.queue(AppController::Queue::gateway));
  };
  st.startDataFileUpdates = [&s] {
    if (s.shell.state.getSiteRec().check_for_updates) s.checkForUpdatedFiles();
  };
  st.checkForUpdates = [&s] {
    if (s.shell.state.getSiteRec().check_for_updates) s.checkForUpdates(false);
  };
}

}  // namespace zm
