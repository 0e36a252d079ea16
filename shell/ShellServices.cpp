/*
 * Builds the services on the shared core and joins them through callbacks, so that they reach the
 * controller, notifications and views without knowing this class. attachShellServices then puts
 * their entry points into the start-up's slots, and speech stays unset until one of those runs
 * setUpSpeech. Downloads run on the download queue; the version reply returns to the main queue,
 * where a shared flag tells whether the services still exist.
 */
#include "shell/ShellServices.h"

#include "shell/SettingsLimits.h"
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

// Members are initialised in the order of their declaration, so gateway exists before
// announcements takes its address. The callbacks below capture this, and the ports are kept by
// reference, so the ports must outlive this object.
ShellServices::ShellServices(ShellCore& c, ServicesPorts ports)
    : core(c),
      locations(c.app.dataPath(), c.app.paths().resourcesPath, c.defaults, c.state.getSiteRec()),
      gateway(c.defaults, c.state.getSiteRec(), ports.maps, ports.views),
      announcements(c.state, *c.app.speechLock(), &gateway, ports.rotor, ports.views),
      http(makeDefaultHttpClient()),
      views_(ports.views) {
  versionCheck.shortVersion = QStringLiteral(ZM_VERSION_SHORT);
  versionCheck.build = QStringLiteral(ZM_VERSION_SHORT);
  versionCheck.serverRoot = textSetting(c.defaults, "update_server_root", QString::fromLatin1(kDefaultUpdateServerRoot));
  versionCheck.openUrl = [](const QString& url) { return QDesktopServices::openUrl(QUrl(url)); };
  versionCheck.notify = [this](const QString& title, const QString& text) {
    core.notifications.showNotificationWithTitle(title, text);
  };
  auto beep = [] {
    // QApplication::beep needs a widgets application; under a plain core application the cast
    // gives null and the beep is skipped.
    if (qobject_cast<QApplication*>(QCoreApplication::instance())) QApplication::beep();
  };
  locations.beep = beep;
  gateway.beep = beep;
  announcements.beep = beep;
  locations.siteCalculations = [this] { core.app.siteCalculations(); };
  locations.changed = [this] { views_.locationsChanged(); };
  gateway.gatewayDebug = [this] { return core.state.gatewayDebug(); };
  gateway.quittingOrReloading = [this] { return core.state.programQuitting() || core.state.programReloading(); };
  gateway.notify = [this](const QString& title, const QString& text) {
    core.notifications.showNotificationWithTitle(title, text);
  };
  announcements.passScript = [this](bool visible, SatelliteObject& sat) { passScript(visible, &sat); };
  announcements.soundsPlaying = [this] {
    // The entries are null until setUpSpeech has loaded them, so each is tested before use.
    for (const auto& sound : sounds_)
      if (sound && sound->isPlaying()) return true;
    return false;
  };
  announcements.playSound = [this](int32_t sound) {
    // Sound numbers start at 1 and the array at 0: 2 plays sounds_[1], AOS.wav. Numbers outside 1
    // to 5 are ignored.
    if (sound >= 1 && sound <= 5 && sounds_[static_cast<size_t>(sound - 1)]) sounds_[static_cast<size_t>(sound - 1)]->play();
  };
  announcements.storeSpeech = [this](bool on) { core.defaults.setValue("speech", on); };
}

// The flag is cleared first, so that a late version reply is dropped. The synthesizer pointer is
// cleared because speech_, declared after announcements, is destroyed before it and would leave
// that pointer dangling.
ShellServices::~ShellServices() {
  *alive_ = false;
  announcements.stopSpeechQueue();
  announcements.synthesizer = nullptr;
}

void ShellServices::setUpSpeech() {
  QString voice = textSetting(core.defaults, "selected_voice");
  if (voice.isEmpty()) voice = Speech::defaultVoiceIdentifier();
  logf("setUpSpeech:selectedVoice:[%s]", voice.toUtf8().constData());
  // Assigning speech_ destroys the previous Speech, so announcements must let go of its pointer
  // beforehand.
  announcements.synthesizer = nullptr;
  speech_ = std::make_unique<Speech>(voice);
  announcements.synthesizer = speech_.get();
  const QString folder = core.app.paths().resourcesPath + "/sounds/";
  for (size_t i = 0; i < sounds_.size(); ++i) sounds_[i] = std::make_unique<Sound>(folder + kSoundFiles[i]);
  views_.showVoices();
}

void ShellServices::voicesPopUpChanged(const QString& title) {
  // An empty title changes nothing; the stored voice stays.
  if (title.isEmpty()) return;
  QString id;
  // The first voice with this display name wins.
  for (const VoiceInfo& v : Speech::availableVoices()) {
    if (v.name == title) {
      id = v.identifier;
      break;
    }
  }
  logf("voicesPopUpChanged:selectedVoiceID:[%s]", id.toUtf8().constData());
  // An empty identifier stored here makes the next setUpSpeech choose the default voice.
  core.defaults.setValue("selected_voice", id);
  announcements.synthesizer = nullptr;
  speech_ = std::make_unique<Speech>(id);
  announcements.synthesizer = speech_.get();
  if (!id.isEmpty()) speech_->startSpeaking(QString("Hello, my name is %1.").arg(title));
}

void ShellServices::passScript(bool visible, SatelliteObject* sat) {
  // The zm:: qualifier is needed: without it the name would resolve to this member function.
  zm::passScript(core.app.paths().scriptsPath, visible, sat, core.app.queue(AppController::Queue::passScript));
}

void ShellServices::checkForUpdates(bool calledFromMenu) {
  const QString url = versionCheck.serverRoot + "zmfc_data_files/zmfc_version.dat";
  // The client and the flag are captured as shared pointers, so both survive the services. The
  // captured this may dangle by then and is not touched on the download queue.
  core.app.zmfc_download_queue().post([this, client = http, alive = alive_, url, calledFromMenu] {
    const HttpResponse r = client->get(url, 15.0, 4096);
    mainQueue().post([this, alive, r, calledFromMenu] {
      // Test and use share one main-queue task, so a destructor running on the main thread cannot
      // come between them.
      if (*alive) versionCheck.finish(r, calledFromMenu);
    });
  });
}

void ShellServices::checkForUpdatedFiles() {
  const QString root = versionCheck.serverRoot;
  const QString data = core.app.dataPath();
  // Captures copies and no this, so the task needs no alive check.
  core.app.zmfc_download_queue().post([client = http, root, data] { checkForUpdatedFilesThread(*client, root, data); });
}

// The slots keep a reference to the services and a pointer to the shell's settings, so both must
// exist whenever a slot is called.
void attachShellServices(AppShell& shell, ShellServices& s) {
  Settings* settings = &shell.settings;
  // The site fields show the chosen location first, so that the save keeps it.
  s.locations.savePrefs = [&s, settings] {
    s.views().siteChosen();
    settings->savePrefs();
  };

  StartUp& st = shell.startUp;
  st.loadLocations = [&s] { s.locations.loadLocations(); };
  st.setupSpeechAndSounds = [&s] { s.setUpSpeech(); };
  st.startSpeechQueue = [&s] { s.announcements.startSpeechQueue(s.core.app.queue(AppController::Queue::speech)); };
  st.openGateway = [&s] {
    s.gateway.startUp(s.core.state.radioDebug(), s.core.app.queue(AppController::Queue::gateway));
  };
  st.startDataFileUpdates = [&s] {
    // The flag is read when the slot runs, not when it is attached, so a change made before then
    // counts.
    if (s.core.state.getSiteRec().check_for_updates) s.checkForUpdatedFiles();
  };
  st.checkForUpdates = [&s] {
    if (s.core.state.getSiteRec().check_for_updates) s.checkForUpdates(false);
  };
}

}  // namespace zm
