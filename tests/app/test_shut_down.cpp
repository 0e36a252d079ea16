// The quit: the termination request's three replies, the shut-down thread's park request, the "OnExit"
// tuning through each kind of radio (a serial one on a pseudo terminal) and its failure, the stable
// links, the devices closed on their own queues within the 10 s bound, the safety reply, the quit
// after the event loop that nothing cancels, the exit bound over the whole program, and a termination
// signal that ends a modal alert.

#include "app/Composition.h"
#include "app/ui/MainWindow.h"
#include "foundation/ui/Alerts.h"
#include "platform/program.h"
#include "platform/speech.h"
#include "shell/Announcements.h"
#include "orbit/catalogue/ElementDownload.h"
#include "orbit/model/ModeObject.h"
#include "station/serial/SerialPort.h"
#include "tests/app/ShellFixture.h"
#include "tests/support/LogCapture.h"
#include "tests/support/PtyDevice.h"
#include "tests/support/SelfProcess.h"
#include "tests/support/StallingHttpServer.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTabWidget>
#include <QTimer>

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace zm::test {
namespace {

using namespace std::chrono_literals;

double seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

class ShutDownTest : public ShellTest {
 protected:
  ShutDownTest() {
    ShutDown& s = shell->shutDown;
    s.askIsRunning = [this](const QString& name) {
      calls.add("askIsRunning:" + name.toStdString());
      return [this] { return lorvex.load(); };
    };
    s.removeStableLinks = [this] { calls.add("removeStableLinks"); };
    fakeRotor.driver = 16;
    shell->state.setStartUpComplete(true);
  }

  // An "OnExit" mode with one channel.
  void addOnExit(bool enabled, double up = 435.1, double down = 145.5) {
    auto mode = std::make_shared<ModeObject>("OnExit");
    auto channel = std::make_shared<ChannelObject>("Rest");
    channel->uplink = up;
    channel->downlink = down;
    channel->cMode = QString("FM");
    mode->channels = {channel};  // in place of the new mode's default channel
    mode->enabled = enabled;
    shell->app.satelliteModes().add(mode);
  }

  // Busy tasks are let go and every queue run dry while the whole fixture is still here: the ports
  // and the hooks above reach into it.
  ~ShutDownTest() override {
    release = true;
    settle();
  }

  // Holds the busy tasks of a test until it ends.
  std::atomic<bool> release{false};
  LogCapture log;
  std::atomic<bus::Presence> lorvex{bus::Presence::NotRunning};
  // The fake ports' descriptors; their close sets them to -1.
  std::atomic<int>& radioFd = fakeRadio.fd;
  std::atomic<int>& rotorFd = fakeRotor.fd;
};

TEST_F(ShutDownTest, BeforeStartUpCompleteTheRequestEndsAtOnceWithoutTheThread) {
  shell->state.setStartUpComplete(false);
  radioFd = 7;
  EXPECT_EQ(shell->shutDown.applicationShouldTerminate(), ShutDown::Reply::Now);
  EXPECT_TRUE(shell->state.programQuitting());
  settle();
  EXPECT_FALSE(log.contains("shutDown"));
  EXPECT_FALSE(calls.has("stopRadioDriver:0"));
  EXPECT_FALSE(defaults->contains("prefs_tab"));  // nothing saved
}

TEST_F(ShutDownTest, TheFullScreenGlobeOnlyLeavesFullScreenAndASecondQuitProceeds) {
  fakeMaps.fullScreen = true;
  EXPECT_FALSE(shell->quit());
  EXPECT_TRUE(calls.has("wantsNormalScreen"));
  EXPECT_TRUE(log.contains("applicationShouldTerminate:full screen window is visible"));
  EXPECT_FALSE(shell->state.programQuitting());

  EXPECT_TRUE(shell->quit());
  EXPECT_TRUE(shell->state.programQuitting());
  EXPECT_FALSE(shell->state.programRunning());
  const auto lines = log.lines();
  std::vector<std::string> order;
  for (const char* key : {"applicationShouldTerminate", "shutDown", "applicationWillTerminate", "cleanUpAndGo", "Uptime: "})
    for (const auto& l : lines)
      if (l.find(key) != std::string::npos && l.find("full screen") == std::string::npos) {
        order.push_back(key);
        break;
      }
  EXPECT_EQ(order, (std::vector<std::string>{"applicationShouldTerminate", "shutDown", "applicationWillTerminate",
                                              "cleanUpAndGo", "Uptime: "}));
  EXPECT_TRUE(calls.has("stopSerialNotifications"));
}

TEST_F(ShutDownTest, TheRotorIsParkedOnlyWithParkingOnAndTheRotorEnabled) {
  struct Case {
    bool park, rotorEnabled, parked;
  };
  for (const Case c : {Case{true, true, true}, Case{true, false, false}, Case{false, true, false}}) {
    FakeShell rig(&calls);
    AppShell& fresh = rig.shell;
    calls.clear();
    fresh.state.setStartUpComplete(true);
    fresh.shutDown.removeStableLinks = [] {};
    fresh.state.getSiteRec().park = c.park;
    fresh.state.getSiteRec().rotor_enabled = c.rotorEnabled;
    EXPECT_TRUE(fresh.quit());
    mainQueue().pump();
    EXPECT_EQ(calls.has("parkRotorTask:YES"), c.parked) << c.park << c.rotorEnabled;
    fresh.drainQueues();
    mainQueue().pump();
  }
}

TEST_F(ShutDownTest, OnExitTuningGoesToTheSdrProgramOrTheUdpRadioAndThenTheRadioCloses) {
  addOnExit(true);
  struct Case {
    int driver;
    bool vfoEnabled;
    const char* expected;  // nullptr: no tuning
  };
  for (const Case c : {Case{23, true, "bwsdrVFO:435.100000:145.500000:YES"},
                       Case{22, true, "broadcastVFO:435.100000:145.500000"}, Case{22, false, nullptr}}) {
    calls.clear();
    radioFd = c.driver == 23 ? 100 : 9932;
    shell->state.setRadioDriver(c.driver);
    shell->state.getSiteRec().vfo_enabled = c.vfoEnabled;
    ShutDown& s = shell->shutDown;
    // The thread alone, as the request runs it.
    shell->app.queue(AppController::Queue::shutdown).post(
        [&s, c, ch = s.onExitChannel()] { s.shutDownThread(c.driver, false, 0, false, ch); });
    shell->drainQueues();
    if (c.expected) {
      EXPECT_TRUE(calls.has(c.expected)) << c.driver;
    } else {
      EXPECT_FALSE(calls.has("broadcastVFO:435.100000:145.500000"));
    }
    // The SDR program's marker is closed through its driver; the network marker is not.
    EXPECT_EQ(calls.has("stopRadioDriver:" + std::to_string(c.driver)), c.driver == 23) << c.driver;
    EXPECT_FALSE(shell->shutDown.pendingTuneOperation());
  }
}

TEST_F(ShutDownTest, NoOnExitTuningWithoutAnEnabledModeOrWithTheRadioPortClosed) {
  shell->state.setRadioDriver(22);
  shell->state.getSiteRec().vfo_enabled = true;
  EXPECT_EQ(shell->shutDown.onExitChannel(), nullptr);  // no mode
  addOnExit(false);
  EXPECT_EQ(shell->shutDown.onExitChannel(), nullptr);  // disabled

  shell->app.satelliteModes().clear();
  addOnExit(true);
  ASSERT_NE(shell->shutDown.onExitChannel(), nullptr);
  radioFd = -1;
  EXPECT_TRUE(shell->quit());
  EXPECT_FALSE(calls.has("broadcastVFO:435.100000:145.500000"));
  EXPECT_FALSE(calls.has("stopRadioDriver:22"));
}

TEST_F(ShutDownTest, OnExitTunesASerialRadioOnItsPortBeforeItCloses) {
  PtyDevice radio;
  ASSERT_TRUE(radio.ok());
  const int fd = openSerialPort(QString::fromStdString(radio.slavePath()), 9600, stopBitsIndexForBaud(9600), false,
                                false, false);
  ASSERT_GE(fd, 0);
  radioFd = fd;
  addOnExit(true, 435.1, 145.5);
  shell->state.setRadioDriver(18);  // a text CAT radio
  shell->state.getSiteRec().vfo_enabled = true;
  shell->settings.controls().debug = true;  // the radio debug switch
  shell->settings.debugPrefsChanged();
  shell->state.setRadioErrors(3);
  EXPECT_TRUE(shell->quit());
  const auto start = std::chrono::steady_clock::now();
  std::string sent;
  while (seconds(start) < 3.0) {
    sent = radio.writtenText();
    if (sent.find("00145500000") != std::string::npos && sent.find("00435100000") != std::string::npos) break;
    std::this_thread::sleep_for(10ms);
  }
  EXPECT_NE(sent.find("00145500000"), std::string::npos) << sent;
  EXPECT_NE(sent.find("00435100000"), std::string::npos) << sent;
  EXPECT_TRUE(log.contains("shutDownThread:onExitMode: mode: FM uplink: 435.100000 downlink: 145.500000"));
  EXPECT_TRUE(calls.has("flashRadioBulbGreen"));
  EXPECT_EQ(shell->state.radioErrors(), 0);
  EXPECT_TRUE(calls.has("stopRadioDriver:18"));  // closed after the tuning
  ::close(fd);
}

TEST_F(ShutDownTest, AFailedOnExitTuningIsARadioErrorAndTheShutDownGoesOn) {
  PtyDevice radio;
  ASSERT_TRUE(radio.ok());
  const int fd = openSerialPort(QString::fromStdString(radio.slavePath()), 9600, stopBitsIndexForBaud(9600), false,
                                false, false);
  ASSERT_GE(fd, 0);
  radioFd = fd;
  addOnExit(true, 435.1, -145.5);  // a downlink no radio tunes
  shell->state.setRadioDriver(18);
  shell->state.getSiteRec().vfo_enabled = true;
  shell->state.setRadioErrors(3);
  EXPECT_TRUE(shell->quit());
  EXPECT_TRUE(calls.has("radioError:setRadioVFO:OnExit"));
  EXPECT_FALSE(calls.has("flashRadioBulbGreen"));
  EXPECT_EQ(shell->state.radioErrors(), 3);
  EXPECT_FALSE(shell->shutDown.pendingTuneOperation());
  EXPECT_FALSE(log.contains("shutDownThread:timed out"));
  EXPECT_TRUE(calls.has("stopRadioDriver:18"));  // closed all the same
  EXPECT_EQ(radio.writtenText().find("435100000"), std::string::npos);  // nothing of it was sent
  EXPECT_FALSE(shell->state.programRunning());
  ::close(fd);
}

TEST_F(ShutDownTest, AfterTheEventLoopTheFullScreenGlobeCannotCancelTheShutDown) {
  // The window closed or a termination signal came while the globe filled the screen.
  addOnExit(true);
  radioFd = 100;
  rotorFd = 12;
  shell->state.setRadioDriver(23);
  shell->state.getSiteRec().vfo_enabled = true;
  shell->state.getSiteRec().park = true;
  shell->state.getSiteRec().rotor_enabled = true;
  fakeMaps.fullScreen = true;  // still up after the loop ended
  shell->quitAtExit();
  mainQueue().pump();
  EXPECT_TRUE(calls.has("wantsNormalScreen"));
  EXPECT_TRUE(log.contains("applicationShouldTerminate:full screen window is visible"));
  EXPECT_TRUE(shell->state.programQuitting());
  EXPECT_TRUE(defaults->contains("prefs_tab"));  // saved
  EXPECT_TRUE(calls.has("parkRotorTask:YES"));
  EXPECT_TRUE(calls.has("bwsdrVFO:435.100000:145.500000:YES"));
  EXPECT_TRUE(calls.has("stopRadioDriver:23"));
  EXPECT_TRUE(calls.has("closeRotorPorts:16"));
  EXPECT_TRUE(log.contains("cleanUpAndGo"));
  EXPECT_FALSE(shell->state.programRunning());
}

TEST_F(ShutDownTest, RotorPortsCloseOnTheRotorQueueUnlessTheRotorIsReachedOverTheNetwork) {
  rotorFd = 12;
  EXPECT_TRUE(shell->quit());
  EXPECT_TRUE(calls.has("closeRotorPorts:16"));
  EXPECT_FALSE(log.contains("ports timed out"));

  FakeShell rig(&calls);
  AppShell& udp = rig.shell;
  calls.clear();
  rig.rotor.fd = 9932;
  udp.shutDown.removeStableLinks = [] {};
  udp.state.setStartUpComplete(true);
  EXPECT_TRUE(udp.quit());
  EXPECT_FALSE(calls.has("closeRotorPorts:0"));
}

TEST_F(ShutDownTest, StableLinksAreRemovedOnlyWhileTheSiblingLoggerIsNotRunning) {
  lorvex = bus::Presence::Running;
  EXPECT_TRUE(shell->quit());
  EXPECT_TRUE(calls.has("askIsRunning:Lorvex"));
  EXPECT_FALSE(calls.has("removeStableLinks"));

  FakeShell rig;
  AppShell& other = rig.shell;
  other.state.setStartUpComplete(true);
  bool removed = false;
  other.shutDown.askIsRunning = [](const QString&) { return [] { return bus::Presence::NotRunning; }; };
  other.shutDown.removeStableLinks = [&removed] { removed = true; };
  EXPECT_TRUE(other.quit());
  EXPECT_TRUE(removed);
}

TEST_F(ShutDownTest, ABusThatGivesNoAnswerKeepsTheLinksAndHoldsTheQuitOnlyToTheDeviceBound) {
  // The question went out at the request; the thread waits for the answer no longer than for the
  // devices, and keeps the links the logger may be using.
  lorvex = bus::Presence::Unknown;
  shell->shutDown.deviceBoundSeconds = 0.3;
  const auto start = std::chrono::steady_clock::now();
  EXPECT_TRUE(shell->quit());
  EXPECT_LT(seconds(start), 5.0);
  EXPECT_FALSE(calls.has("removeStableLinks"));
  EXPECT_TRUE(log.contains("shutDownThread:Lorvex not known to be running, device links kept"));

  // An answer that comes while the thread waits counts.
  FakeShell rig(&calls);
  calls.clear();
  rig.shell.state.setStartUpComplete(true);
  auto asked = std::make_shared<std::atomic<bool>>(false);
  rig.shell.shutDown.askIsRunning = [asked](const QString&) {
    const auto at = std::chrono::steady_clock::now();
    return [asked, at] {
      *asked = true;
      return std::chrono::steady_clock::now() - at < 100ms ? bus::Presence::Unknown : bus::Presence::NotRunning;
    };
  };
  bool removed = false;
  rig.shell.shutDown.removeStableLinks = [&removed] { removed = true; };
  EXPECT_TRUE(rig.shell.quit());
  EXPECT_TRUE(*asked);
  EXPECT_TRUE(removed);
}

TEST_F(ShutDownTest, AHungRadioStopEndsTheWaitAtTheDeviceBound) {
  // A radio whose stop does not come back before the test ends.
  struct HungRadio : FakeRadioPort {
    explicit HungRadio(const std::atomic<bool>& release) : release(release) {}
    void stopRadioDriver(int, bool) override {
      while (!release) std::this_thread::sleep_for(5ms);
    }
    const std::atomic<bool>& release;
  } hung(release);
  useShell(ports(hung, fakeRotor));
  shell->state.setStartUpComplete(true);
  shell->shutDown.deviceBoundSeconds = 0.3;
  hung.fd = 5;
  const auto start = std::chrono::steady_clock::now();
  EXPECT_TRUE(shell->quit());
  const double took = seconds(start);
  EXPECT_GE(took, 0.28);
  EXPECT_LT(took, 3.0);
  EXPECT_TRUE(log.contains("shutDownThread:ports timed out radioOpen:1 rotorOpen:0"));
  EXPECT_FALSE(shell->state.programRunning());
  // The hung radio ends with this test: its stop returns, and the shell goes back to the fixture's.
  release = true;
  shell->drainQueues();
  useShell(ports(fakeRadio, fakeRotor));
}

TEST_F(ShutDownTest, AHungOnExitTuningIsReportedAsTimedOut) {
  shell->shutDown.deviceBoundSeconds = 0.3;
  addOnExit(true);
  radioFd = 5;
  shell->state.setRadioDriver(18);
  shell->state.getSiteRec().vfo_enabled = true;
  // The radio queue is busy with an earlier command that does not come back in time.
  shell->app.queue(AppController::Queue::tuneRadio).post([this] {
    while (!release) std::this_thread::sleep_for(5ms);
  });
  EXPECT_TRUE(shell->quit());
  EXPECT_TRUE(log.contains("shutDownThread:timed out [100]"));
  EXPECT_TRUE(log.contains("shutDownThread:ports timed out radioOpen:1 rotorOpen:0"));
  radioFd = -1;  // the late tuning finds the port closed
  release = true;
}

TEST_F(ShutDownTest, TheSafetyReplyEndsARunWhoseShutDownThreadNeverAnswers) {
  shell->shutDown.safetyReplySeconds = 0.3;
  shell->app.queue(AppController::Queue::shutdown).post([this] {
    while (!release) std::this_thread::sleep_for(5ms);
  });
  const auto start = std::chrono::steady_clock::now();
  EXPECT_TRUE(shell->quit());
  EXPECT_LT(seconds(start), 3.0);
  EXPECT_TRUE(log.contains("applicationShouldTerminate:waited 30 seconds before replyToApplicationShouldTerminate"));
  EXPECT_TRUE(log.contains("applicationWillTerminate"));
  release = true;
}

TEST_F(ShutDownTest, TheReplyWaitsForTheSynthesizerToStopSpeaking) {
  fakeSpeech.speakingFor = 3;
  EXPECT_TRUE(shell->quit());
  EXPECT_EQ(fakeSpeech.speakingAsked, 4);
}

TEST_F(ShutDownTest, TheSelectedTabsAreStoredAtQuit) {
  MainWindow window(shell.get());
  window.mapTabs()->addTab(new QWidget, "2D Map");
  window.mapTabs()->addTab(new QWidget, "3D Globe");
  window.trackListHorizonTabs()->addTab(new QWidget, "Track List");
  window.mapTabs()->setCurrentIndex(1);
  EXPECT_TRUE(log.contains("didSelectTabViewItem:2D3D tabView:label:[3D Globe]"));
  EXPECT_EQ(shell->app._mapTab, 1);
  EXPECT_TRUE(shell->quit());
  EXPECT_EQ(defaults->integerForKey("map2D_3D_tab"), 1);
  EXPECT_EQ(defaults->integerForKey("track_Horizon_tab"), 0);
  EXPECT_TRUE(defaults->contains("prefs_tab"));
  EXPECT_FALSE(defaults->contains("radio_rotor_tab"));  // no such tab view shown

  // The next start selects them again once the tabs are there.
  FakeShell rig;
  AppShell& next = rig.shell;
  next.settings.setUIStateFromPrefs();
  MainWindow again(&next);
  again.mapTabs()->addTab(new QWidget, "2D Map");
  again.mapTabs()->addTab(new QWidget, "3D Globe");
  again.restoreSelectedTabs();
  EXPECT_EQ(again.mapTabs()->currentIndex(), 1);
}

TEST(ProgramExit, ARadioStopThatNeverReturnsDoesNotHoldTheExitPastItsBound) {
  TempHome home;
  LogCapture log;
  auto program = std::make_unique<Composition>();
  ASSERT_TRUE(program->launch({}));
  program->openWindows();
  AppShell& shell = program->shell();
  shell.shutDown.deviceBoundSeconds = 0.2;
  shell.shutDown.safetyReplySeconds = 1.0;  // the whole exit's bound, shortened
  // An FT-991 on the emulator, open; then a command on the radio queue that never returns holds
  // the radio's stop behind it.
  PtyDevice dev;
  ASSERT_TRUE(dev.ok());
  dev.onRequest("TX;", "TX0;");
  StationController& station = program->station();
  station.setRadioDriver(5);
  station.setRadioPort(QString::fromStdString(dev.slavePath()), 38400, false, false);
  station.openCloseRadio(true);
  SerialQueue& radioQueue = shell.app.queue(AppController::Queue::tuneRadio);
  radioQueue.drain();
  const int fd = station.radioPortFileDescriptor();
  ASSERT_GE(fd, 0);
  radioQueue.post([] {
    for (;;) std::this_thread::sleep_for(std::chrono::hours(1));
  });
  const auto start = std::chrono::steady_clock::now();
  program->shutDown();  // as main does once the event loop has ended
  program.reset();
  const double took = seconds(start);
  EXPECT_GE(took, 0.9);
  EXPECT_LT(took, 4.0);
  EXPECT_TRUE(log.contains("shutDownThread:ports timed out radioOpen:1 rotorOpen:0"));
  EXPECT_TRUE(log.contains("exit: com.brambleworks.zmfc_tune_radio_queue still busy at the 1 s exit bound; left behind"));
  EXPECT_FALSE(log.contains("zmfc_move_rotors_queue still busy"));  // idle queues are not left behind
  EXPECT_FALSE(log.contains("zm_heart_beat_queue still busy"));
  EXPECT_TRUE(log.contains("Uptime: "));
  ::close(fd);  // the stop that would have closed it never ran
  // What the launch posted on the bus arrives now, not in a later test's observer.
  QElapsedTimer flush;
  flush.start();
  while (flush.elapsed() < 300) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

// An engine that takes every text and never reports the end of it (a speech plugin without a sound device).
class SilentSynth : public SpeechSynthesizer {
 public:
  bool isSpeaking() const override { return speaking; }
  void startSpeaking(const QString&) override { speaking = true; }
  void stopSpeaking() override { speaking = false; }
  std::atomic<bool> speaking{false};
};

TEST(ProgramExit, ASilentSpeechEngineHoldsTheQuitOnlyForItsTextsBound) {
  TempHome home;
  LogCapture log;
  auto program = std::make_unique<Composition>();
  ASSERT_TRUE(program->launch({}));
  program->openWindows();
  SilentSynth synth;
  Announcements& announcements = program->services().announcements;
  announcements.synthesizer = &synth;
  program->shell().state.getSiteRec().wants_speech = true;
  announcement notice;
  notice.setText("Speech enabled.");
  announcements.makeTheAnnouncement(&notice);
  ASSERT_TRUE(mainQueue().pumpUntil([&] { return synth.speaking.load(); }, 5.0));
  ASSERT_TRUE(announcements.speaking());

  const auto start = std::chrono::steady_clock::now();
  program->shutDown();
  const double took = seconds(start);
  EXPECT_TRUE(synth.speaking) << "the engine never said it finished";
  EXPECT_LT(took, speechEndBound(notice.text()) + 1.0);
  EXPECT_LT(took, 10.0);
  EXPECT_FALSE(log.contains("waited 30 seconds"));
  announcements.synthesizer = nullptr;
  program.reset();
}

TEST(ProgramExit, DownloadsThatGetNoAnswerAreCancelledAtQuit) {
  TempHome home;
  LogCapture log;
  StallingHttpServer server({"/"}, "");  // accepts every request and never answers
  ASSERT_GT(server.port(), 0);
  auto program = std::make_unique<Composition>();
  AppShell& shell = program->shell();
  shell.app.defaults().setValue("check_for_updates", false);
  ASSERT_TRUE(program->launch({}));
  program->openWindows();
  // The element source, the data files and the version file all on the silent server.
  QDir().mkpath(shell.app.dataPath());
  QFile source(shell.app.dataPath() + "/celestrak_tle.dat");
  ASSERT_TRUE(source.open(QIODevice::WriteOnly));
  source.write(QByteArray::fromStdString(server.base() + "/celestrak.txt\n"));
  source.close();
  program->services().versionCheck.serverRoot = QString::fromStdString(server.base() + "/");
  ASSERT_TRUE(program->downloads().downloadKepsFromKepSource(keps::kCelestrak, false));
  program->services().checkForUpdatedFiles();
  program->services().checkForUpdates(false);
  ASSERT_TRUE(mainQueue().pumpUntil([&] { return !server.targets().empty(); }, 5.0));

  const auto start = std::chrono::steady_clock::now();
  program->shutDown();
  program.reset();
  EXPECT_LT(seconds(start), 5.0);
  EXPECT_FALSE(log.contains("zmfc_download_queue still busy")) << "the download queue ended in time";
  const auto targets = server.targets();
  ASSERT_FALSE(targets.empty());
  EXPECT_NE(targets[0].find("celestrak.txt"), std::string::npos) << targets[0];
}

TEST(TerminationChild, AlertOpenWhenTheSignalArrives) {
  if (!std::getenv("ZM_TERMINATION_CHILD")) GTEST_SKIP() << "runs as a child of Termination.ASignalEnds...";
  program::installTerminationHandler();
  int answer = 99;
  QTimer::singleShot(0, [&answer] {
    QTimer::singleShot(200, [] { ::kill(::getpid(), SIGTERM); });
    answer = ui::runAlert("Are you sure you want to delete AO-7 ?", "This action cannot be undone.",
                          {"Delete", "Cancel"});
  });
  QElapsedTimer t;
  t.start();
  QApplication::exec();
  EXPECT_EQ(answer, -1);  // not "Delete"
  EXPECT_LT(t.elapsed(), 5000);
  EXPECT_TRUE(program::terminationRequested());
  EXPECT_EQ(ui::runAlert("Asked while ending"), -1);  // no longer shown
}

TEST(Termination, ASignalEndsAModalAlertWithoutAnAnswerAndThenTheEventLoop) {
  const ProcessResult r = runSelf("TerminationChild.*", {{"ZM_TERMINATION_CHILD", "1"}}, 20);
  ASSERT_TRUE(r.succeeded()) << r.out.constData() << r.err.constData();
  EXPECT_TRUE(r.out.contains("[       OK ] TerminationChild.AlertOpenWhenTheSignalArrives")) << r.out.constData();
  EXPECT_TRUE(r.err.contains("termination signal received, quitting")) << r.err.constData();
  EXPECT_TRUE(r.err.contains("alert:ended without an answer:Are you sure you want to delete AO-7 ?"));
  EXPECT_TRUE(r.err.contains("alert:not shown, the program is ending"));
}

}  // namespace
}  // namespace zm::test
