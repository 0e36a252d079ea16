/*
 * Ends the program in two stages: a request handled on the main thread, then ordered device work
 * on the shut-down queue. terminate drives the sequence: the request copies what the thread needs
 * and posts it, and the main queue is pumped until replied_ turns true. The thread measures its
 * waits against a single deadline and learns from flags shared with the device queues when their
 * tasks have ended. Its answer returns through the main queue, so that queue must keep running.
 * applicationWillTerminate comes last, unless the request was cancelled.
 */
#include "shell/ShutDown.h"

#include "orbit/catalogue/ModesFile.h"
#include "platform/bus.h"
#include "platform/dispatch/MainQueue.h"
#include "platform/log.h"
#include "station/radio/FrequencyRules.h"
#include "station/radio/RadioDriver.h"
#include "station/radio/RadioDriverState.h"
#include "station/radio/RadioModels.h"
#include "station/radio/SerialRadioLink.h"
#include "station/serial/SerialDiscovery.h"

#include <QCoreApplication>

#include <chrono>
#include <thread>

namespace zm {

namespace {
constexpr int kNetworkMarker = 9932;  // a radio or rotor reached over the network, not a port

// A steady clock, so a change of the system time cannot stretch or cut a wait; only differences
// between two readings mean anything.
double realNow() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}
}  // namespace

ShutDown::ShutDown(ShellContext& context, RadioPort& radio, RotorPort& rotor, MapsPort& maps,
                   SpeechPort& speech,
                   Settings& settings, ModesCatalogue& modes, ShutDownQueues queues)
    : context_(context),
      radio_(radio),
      rotor_(rotor),
      maps_(maps),
      speech_(speech),
      settings_(settings),
      modes_(modes),
      queues_(queues) {
  // Both hooks start with working defaults and may be replaced or emptied, so each is tested
  // before it is called.
  askIsRunning = [](const QString& name) { return bus::askIsRunning(name); };
  removeStableLinks = [] { cleanUpSymlinks(); };
}

// Tasks holding a copy of this shared flag can still read it after the object is gone, and must do
// so before touching a member.
ShutDown::~ShutDown() { *alive_ = false; }

ChannelPtr ShutDown::onExitChannel() const {
  const ModePtr mode = modes_.findSatMode(QStringLiteral("OnExit"));
  if (!mode || !mode->enabled || mode->channels.empty()) return nullptr;
  return mode->channels.front();
}

ShutDown::Reply ShutDown::applicationShouldTerminate(bool cancellable) {
  if (maps_.fullScreenGlobeVisible()) {
    logLine("applicationShouldTerminate:full screen window is visible");
    maps_.wantsNormalScreen();
    if (cancellable) return Reply::Cancel;
  }
  logLine("applicationShouldTerminate");
  // Set before the start-up test, so that a launch still in progress also learns of the quit.
  context_.setProgramQuitting(true);
  // Before start-up completes there is no save and no device work: the caller may end at once.
  if (!context_.startUpComplete()) return Reply::Now;

  settings_.savePrefs();
  settings_.tabsChanged();
  // An answer left from an earlier request would otherwise end the pump in terminate immediately.
  replied_ = false;
  const ChannelPtr onExit = onExitChannel();
  const int radioDriver = context_.radioDriver();
  const bool radioDebug = context_.radioDebug();
  const int rotorDriver = rotor_.rotorDriver();
  const bool rotorDebug = context_.rotorDebug();
  // Asked now, read by the thread: the bus answers while the settings are saved.
  bus::PresenceAnswer lorvex = askIsRunning ? askIsRunning(QStringLiteral("Lorvex")) : bus::PresenceAnswer{};
  queues_.shutdown.post([this, radioDriver, radioDebug, rotorDriver, rotorDebug, onExit, lorvex] {
    shutDownThread(radioDriver, radioDebug, rotorDriver, rotorDebug, onExit, lorvex);
  });
  auto alive = alive_;
  mainQueue().postAfter(safetyReplySeconds, [this, alive] {
    // alive is tested first because replied_ is itself a member; once an answer has come, the
    // timer does nothing.
    if (!*alive || replied_) return;
    logLine("applicationShouldTerminate:waited 30 seconds before replyToApplicationShouldTerminate");
    replyToApplicationShouldTerminate(true);
  });

  // The reply waits for the synthesizer to finish the announcement it is speaking.
  const double start = realNow();
  // Both the Qt events and the main queue are served here, so the thread's answer can already
  // arrive while speech goes on.
  while (speech_.speaking() && realNow() - start < safetyReplySeconds) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    mainQueue().pump();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return Reply::Later;
}

bool ShutDown::terminate(bool cancellable) {
  const double start = realNow();
  // Now and Later both lead to applicationWillTerminate; Cancel leaves before it, with the program
  // still running.
  switch (applicationShouldTerminate(cancellable)) {
    case Reply::Cancel:
      return false;
    case Reply::Now:
      break;
    case Reply::Later: {
      // The main queue keeps running (the rotor's park and the answer come through it) until the
      // answer; the real-time backstop stands for the safety reply where the clock is virtual.
      const double left = safetyReplySeconds + 1.0 - (realNow() - start);
      if (!mainQueue().pumpUntil([this] { return replied_.load(); }, left > 0 ? left : 0)) {
        logLine("applicationShouldTerminate:waited 30 seconds before replyToApplicationShouldTerminate");
        replyToApplicationShouldTerminate(true);
      }
      break;
    }
  }
  applicationWillTerminate();
  return true;
}

void ShutDown::replyToApplicationShouldTerminate(bool yes) {
  // A false answer changes nothing, so the wait goes on; repeating a true one is harmless.
  if (yes) replied_ = true;
}

// The deadline is a realNow reading, not a duration. busy is called before the time is checked, so
// it runs at least once even when the deadline has passed.
void ShutDown::waitWhile(const std::function<bool()>& busy, double deadline) {
  while (busy() && realNow() <= deadline) std::this_thread::sleep_for(std::chrono::duration<double>(pollSeconds));
}

void ShutDown::shutDownThread(int radioDriver, bool radioDebug, int rotorDriver, bool rotorDebug,
                              const ChannelPtr& onExit, const bus::PresenceAnswer& lorvex) {
  const double t0 = realNow();
  // One deadline serves all the waits below: if the logger's answer takes 4 s, tuning and closing
  // share the remaining 6 s of the default 10.
  const double deadline = t0 + deviceBoundSeconds;
  logLine("shutDown");
  if (stopNetNotifications) stopNetNotifications();
  SiteRec& site = context_.getSiteRec();

  // The park is asked for and not waited on.
  if (site.park && site.rotor_enabled) {
    auto alive = alive_;
    mainQueue().post([this, alive] {
      if (*alive) rotor_.parkRotorTask(true);
    });
  }

  // End-of-operation tuning.
  const auto radioFd = [this] { return radio_.radioPortFileDescriptor(); };
  // Queued tasks capture this copy and not the member, which keeps the flags alive for a task that
  // ends late.
  const std::shared_ptr<Flags> flags = flags_;
  if (radioFd() != -1 && onExit && site.vfo_enabled && radioFd() != -1) {
    // Raised before the work is handed over; if the task raised it, the wait below could look too
    // early and find nothing pending.
    flags->pendingTune = true;
    if (radioDebug)
      logLine(QString::asprintf("shutDownThread:onExitMode: mode: %s uplink: %f downlink: %f",
                                qPrintable(onExit->cMode.get()), static_cast<double>(onExit->uplink),
                                static_cast<double>(onExit->downlink)));
    const int kind = onExit->cModeInt();
    // These two drivers are called directly on this thread and clear the flag on return; the
    // remaining drivers go through the radio queue.
    if (radioDriver == kRadioDriverSdr) {
      radio_.bwsdrVFO(onExit->uplink, onExit->downlink, kind, onExit->tone, onExit->cTone, true);
      flags->pendingTune = false;
    } else if (radioDriver == kRadioDriverUdp) {
      radio_.broadcastVFO(onExit->uplink, onExit->downlink, kind, onExit->tone, onExit->cTone);
      flags->pendingTune = false;
    } else {
      auto alive = alive_;
      queues_.radio.post([this, alive, flags, radioDriver, radioDebug, onExit] {
        // The flag is cleared even when the tuning is skipped, or the thread would wait until its
        // deadline.
        if (*alive) tuneOnExitSerial(radioDriver, radioDebug, onExit);
        flags->pendingTune = false;
      });
    }
  }

  // The links stay while the logger may use them: when it runs, and when the bus gave no answer in
  // time.
  bus::Presence logger = bus::Presence::NotRunning;
  if (lorvex) {
    // The predicate stores each answer in logger, so the last one is still there after the wait,
    // whether it ended by an answer or by the deadline.
    waitWhile([&lorvex, &logger] { return (logger = lorvex()) == bus::Presence::Unknown; }, deadline);
    if (logger == bus::Presence::Unknown) logLine("shutDownThread:Lorvex not known to be running, device links kept");
  }
  // Without a question asked, logger keeps its initial NotRunning and the links are removed.
  if (logger == bus::Presence::NotRunning && removeStableLinks) removeStableLinks();

  waitWhile([&flags] { return flags->pendingTune.load(); }, deadline);
  if (flags->pendingTune)
    logLine(QString::asprintf("shutDownThread:timed out [%d%d%d]", flags->pendingTune ? 1 : 0, 0, 0));

  // The devices close in parallel, each on its own queue. The tasks own the flags: a close that
  // returns only after the exit bound finds nothing of the shut-down's freed.
  const int fd = radioFd();
  // -1 means no open port, and the network marker is not a real descriptor, so neither is closed
  // here.
  if (fd != -1 && fd != kNetworkMarker) {
    flags->radioClosing = true;
    // The task captures the port's address and not this object, so the radio port itself must
    // outlive the queued close.
    queues_.radio.post([flags, radio = &radio_, radioDriver, radioDebug] {
      radio->stopRadioDriver(radioDriver, radioDebug);
      flags->radioClosing = false;
    });
  }
  const int rotorFd = rotor_.rotorPortFileDescriptor();
  if (rotorFd != -1 && rotorFd != kNetworkMarker) {
    flags->rotorClosing = true;
    queues_.rotor.post([flags, rotor = &rotor_, rotorDriver, rotorDebug] {
      rotor->closeRotorPorts(rotorDriver, rotorDebug);
      flags->rotorClosing = false;
    });
  }
  // The two closes share the time that is left, and the slower one decides when the wait ends.
  waitWhile([&flags] { return flags->radioClosing || flags->rotorClosing; }, deadline);
  if (flags->radioClosing || flags->rotorClosing)
    logLine(QString::asprintf("shutDownThread:ports timed out radioOpen:%d rotorOpen:%d",
                              flags->radioClosing ? 1 : 0, flags->rotorClosing ? 1 : 0));

  // Reached after a time-out too, so a device that hangs delays the answer but does not prevent
  // it.
  context_.setProgramRunning(false);
  auto alive = alive_;
  mainQueue().post([this, alive] {
    if (*alive) replyToApplicationShouldTerminate(true);
  });
}

void ShutDown::tuneOnExitSerial(int radioDriver, bool radioDebug, const ChannelPtr& channel) {
  const int fd = radio_.radioPortFileDescriptor();
  // The descriptor is read again because this runs later on the radio queue, when the port may
  // have closed.
  if (fd < 0 || fd == kNetworkMarker) return;
  const SiteRec& site = context_.getSiteRec();
  const QString model = radioModelTitle(radioDriver);
  RadioTuning t;
  t.satName = QStringLiteral("OnExit");
  t.radioDriver = radioDriver;
  t.civ = site.icomAddress;
  t.up = channel->uplink;
  t.down = channel->downlink;
  t.modeInt = channel->cModeInt();
  t.modeStr = channel->cMode.get();
  t.toneD = channel->tone;
  t.ctoneD = channel->cTone;
  // The index depends on the driver and model, so it is looked up from the tone values copied just
  // above.
  t.tone = ToneToIndex(radioDriver, model, radioDebug, t.toneD);
  t.ctone = ToneToIndex(radioDriver, model, radioDebug, t.ctoneD);
  t.changed = true;
  t.uplinkFilter = site.uplinkFilter;
  t.debug = radioDebug;
  t.checkTX = site.checkTX;
  t.icomEcho = site.icomEcho;
  SerialRadioLink link(fd, radioDebug);
  // Success resets the error count; a failure is reported to the radio port and not retried, and
  // the shut-down goes on either way.
  if (setRadioVFO(link, radioDriverState(), t)) {
    context_.setRadioErrors(0);
    radio_.flashRadioBulbGreen();
  } else {
    radio_.radioError(QStringLiteral("setRadioVFO:OnExit"));
  }
}

void ShutDown::applicationWillTerminate() {
  logLine("applicationWillTerminate");
  logLine("cleanUpAndGo");
  radio_.stopSerialNotifications();
  logLine(QStringLiteral("Uptime: %1").arg(upTimeString ? upTimeString() : QString()));
}

}  // namespace zm
