/*
 * Turns satellite passes and notices into records and plays them one at a time. A warning method
 * checks that start-up is complete, builds its record from the satellite and the site's switches,
 * and queues it; the timer's block later takes the oldest one when neither speech nor a sound is
 * running. Playing blocks the speech queue, while sounds and speech are started on the main queue
 * and watched by polling. The speech and sound switches are read again at playing time, so a
 * change made while a record waits still counts.
 */
#include "shell/Announcements.h"

#include "shell/Gateway.h"
#include "shell/ShellContext.h"
#include "orbit/model/ProgramTime.h"
#include "orbit/model/SatelliteObject.h"
#include "platform/LogLimiter.h"
#include "platform/dispatch.h"
#include "platform/log.h"
#include "platform/speech.h"

#include <chrono>
#include <cmath>
#include <ctime>
#include <thread>

namespace zm {

namespace {
constexpr auto kSpeechLockWait = std::chrono::seconds(5);
constexpr double kPoll = 0.1;
}  // namespace

// Builds the phrase from its non-zero parts and places "and" before the last one when minutes are
// among them. With seconds, 3725 gives "1 hour 2 minutes, and 5 seconds, "; without them it gives
// "1 hour and 2 minutes, ". An interval under a minute without the flag gives an empty string.
QString timeToAOSString(bool showSeconds, double s) {
  struct Fixed {
    double s;
    const char* text;
  };
  static const Fixed fixed[] = {{0, " no time at all, "},
                                {86400, " 24 hours, "},
                                {172800, " an as yet undetermined amount of time, "},
                                {259200, " 72 hours, "},
                                {345600, " 96 hours, "},
                                {432000, " 120 hours, "}};
  // These texts need an exact match: 86400 is spoken as 24 hours from the table, while 86460 goes
  // through the arithmetic below.
  for (const Fixed& f : fixed)
    if (s == f.s) return QString::fromLatin1(f.text);
  // Must come before the cast, since converting an infinity or NaN to an integer is undefined.
  if (!std::isfinite(s)) return QString::fromLatin1(" an as yet undetermined amount of time, ");
  // The sign is dropped, so a time already past reads like one still to come; callers have to tell
  // them apart.
  const long long total = static_cast<long long>(std::fabs(s));
  const long long h = total / 3600;
  const long long m = (total % 3600) / 60;
  const long long c = showSeconds ? total % 60 : 0;
  QString out;
  if (h >= 1) {
    out += h == 1 ? QString::asprintf("%lld hour ", h) : QString::asprintf("%lld hours ", h);
    if (c == 0 && m != 0) out += "and ";
  }
  if (m >= 1) {
    out += m == 1 ? QString::asprintf("%lld minute ", m) : QString::asprintf("%lld minutes, ", m);
    if (c != 0) out += "and ";
  }
  if (c >= 1) out += c == 1 ? QString::asprintf("%lld second ", c) : QString::asprintf("%lld seconds, ", c);
  return out;
}

QString fixedSatName(const SatelliteObject& sat) {
  const QString speak = sat.speakName();
  if (!speak.isEmpty()) return speak;
  const QString name = sat.name();
  if (!name.isEmpty()) return name;
  return QStringLiteral("Unknown Satellite");
}

Announcements::Announcements(ShellContext& state, Lock& speechLock, Gateway* gateway, RotorPort& rotor,
                             ServiceViewsPort& views)
    : state_(state), lock_(speechLock), gateway_(gateway), rotor_(rotor), views_(views) {
  // The clock, the delay and the sleep are replaceable hooks with real defaults. They are plain
  // members without a lock, so swap them before startSpeechQueue.
  onMainAfter = [](double delay, std::function<void()> task) { scheduler().after(mainQueue(), delay, std::move(task)); };
  sleepFor = [](double seconds) { std::this_thread::sleep_for(std::chrono::duration<double>(seconds)); };
  monotonicNow = [] { return scheduler().monotonicNow(); };
  wallNow = [] { return scheduler().wallNow(); };
}

// The timer's callback captures this, so the timer is cancelled before the members go.
Announcements::~Announcements() { stopSpeechQueue(); }

void Announcements::enqueue(const announcement& record) {
  if (!acquireWithin(lock_, kSpeechLockWait)) return;
  queue_.push_back(record);
  lock_.unlock();
}

// The record's transmit flag stays off, so a notice does not key the transmitter even with the
// gateway enabled.
void Announcements::announce(const QString& text, int32_t sound) {
  announcement a;
  a.setText(text);
  a.setSound(sound);
  enqueue(a);
}

std::vector<announcement> Announcements::announcements() {
  if (!acquireWithin(lock_, kSpeechLockWait)) return {};
  std::vector<announcement> copy = queue_;
  lock_.unlock();
  return copy;
}

void Announcements::dumpSpeechBuffer() {
  // Stopping comes before the lock, so the current text is cut short even when the lock is not
  // obtained and the queue stays as it was.
  if (synthesizer) synthesizer->stopSpeaking();
  if (!acquireWithin(lock_, kSpeechLockWait)) return;
  queue_.clear();
  lock_.unlock();
}

void Announcements::startSpeechQueue(Executor& speechQueue) {
  // A second call keeps the running timer; after stopSpeechQueue a new one can be made.
  if (timer_) return;
  timer_ = scheduler().makeTimer(speechQueue, 1'000'000'000ull, 100'000'000ull, [this] { announcementBlock(); });
}

void Announcements::stopSpeechQueue() {
  if (timer_) timer_->cancel();
  timer_.reset();
}

bool Announcements::speaking() const {
  if (!synthesizer || !synthesizer->isSpeaking()) return false;
  // A text of ours that the engine never reported finished counts as spoken once its bound passed.
  const double until = speakingUntil_.load();
  // Zero means that no text has been handed over yet, so there is no bound and the engine's own
  // answer stands.
  return until <= 0 || steadySeconds() < until;
}
bool Announcements::playing() const { return soundsPlaying && soundsPlaying(); }

// Time is counted in sleeps, not read from a clock, so a slow done() lengthens the real wait. A
// limit of 30 s means about 300 polls. done() is asked once more at the limit, so a late finish
// still counts as success.
bool Announcements::waitUntil(const std::function<bool()>& done, double longest) {
  double waited = 0;
  for (; !done() && waited < longest; waited += kPoll) sleepFor(kPoll);
  return waited < longest || done();
}

void Announcements::announcementBlock() {
  // Nothing is taken while something is still heard; the record stays queued and the next tick
  // tries again.
  if (!state_.startUpComplete() || speaking() || playing()) return;
  if (!acquireWithin(lock_, kSpeechLockWait)) return;
  if (!queue_.empty()) {
    const announcement record = queue_.front();
    // The lock is held from reading the front record to erasing it, so dumpSpeechBuffer cannot
    // empty the queue in between and the record erased is the one just played.
    makeTheAnnouncement(&record);
    queue_.erase(queue_.begin());
  }
  lock_.unlock();
}

// Plays one record in order: key the transmitter if asked, sound, text, release. It must not run
// on the main queue, because its sleeps would hold up the very sound and speech tasks it waits for
// there.
void Announcements::makeTheAnnouncement(const announcement* record) {
  if (!record) return;
  SiteRec& site = state_.getSiteRec();
  const bool gateway = site.gateway_enabled;
  const bool debug = state_.gatewayDebug();
  const bool radioDebug = state_.radioDebug();
  const int fd = gateway_ ? gateway_->gatewayPortFileDescriptor() : -1;
  // Set when push-to-talk goes on, and it decides the release at the end. A return added between
  // the two would leave the transmitter on.
  bool keyed = false;

  if (gateway) {
    // Without an open port the gateway is switched off and this record ends unplayed. Later
    // records find gateway_enabled false and play off the air.
    if (fd == -1) {
      if (beep) onMainAfter(0, beep);
      logLine("makeTheAnnouncement:gateway_enabled port not open");
      if (gateway_) {
        Gateway* g = gateway_;
        onMainAfter(0, [g] { g->switchOff(); });
      }
      site.gateway_enabled = false;
      return;
    }
    if (record->transmit()) {
      double waited = 0;
      // Keys at once when no channel wait was asked for or the port cannot be examined for one.
      if (!record->waitForCOR() || !gatewayPortCanBeExamined(fd)) {
        pushToTalk(fd, true, radioDebug);
        keyed = true;
        sleepFor(1.0);
      } else {
        const CorWait wait = waitForCOR(fd, radioDebug, monotonicNow);
        // If the channel does not come free, keyed stays false and the record is still played,
        // just without push-to-talk.
        if (wait.channelFree) {
          pushToTalk(fd, true, radioDebug);
          keyed = true;
          waited = wait.waited;
          sleepFor(1.0);
        }
      }
      if (debug && record->waitForCOR())
        logf("Announcement waited %s for COR. No Warning Necessary.\n", tableTimeElapsed(waited).toUtf8().constData());
    }
  }

  // Lets an earlier text end first, so this record's sound does not run into it.
  waitUntil([this] { return !speaking(); });

  if (site.wants_sounds && record->sound() >= 1 && record->sound() <= 5) {
    const int32_t sound = record->sound();
    if (playSound) onMainAfter(0, [this, sound] { playSound(sound); });
    // On the air a sound that never reports its end is not waited for as long as off the air.
    waitUntil([this] { return !playing(); }, keyed ? kLongestSoundWhileKeyed : kLongestWait);
  }

  // Speech starts after a delay, so right after posting the task speaking() may still be false.
  // This flag keeps the wait below from taking that for the end. It is shared because the task can
  // outlive this call.
  auto started = std::make_shared<std::atomic<bool>>(false);
  if (site.wants_speech && !record->text().isEmpty()) {
    if (debug) logf("makeTheAnnouncement:[%s]", record->text().toUtf8().constData());
    const QString text = record->text();
    SpeechSynthesizer* synth = synthesizer;
    std::atomic<double>* until = &speakingUntil_;
    onMainAfter(gateway ? 1.0 : 0.5, [synth, text, started, until] {
      // The bound is stored before speaking starts, and started is set last, so whoever sees
      // started also finds the bound in place.
      until->store(steadySeconds() + speechEndBound(text));
      if (synth) synth->startSpeaking(text);
      started->store(true);
    });
  } else {
    // With nothing to say, the flag is set at once so that a keyed transmitter is not held for the
    // full bound.
    started->store(true);
  }

  if (gateway && keyed) {
    // The transmitter is never left keyed past the text's own bound, whatever the engine says.
    const double bound = 1.0 + speechEndBound(record->text());
    // The first second of the bound covers the delay before the gateway's speech task runs.
    // Push-to-talk goes off on both outcomes, one second later.
    if (!waitUntil([this, started] { return started->load() && !speaking(); }, bound))
      logf("makeTheAnnouncement:no end of speech within %.0f s; push-to-talk released", bound);
    sleepFor(1.0);
    pushToTalk(fd, false, radioDebug);
  }
}

// Switching off cuts the current text but leaves the queue alone; waiting records keep their
// sounds and lose their speech when played. Switching on sets the flag before queueing the notice,
// which would otherwise be skipped.
void Announcements::speechChanged() {
  SiteRec& site = state_.getSiteRec();
  const bool on = !site.wants_speech;
  site.wants_speech = on;
  if (!on) {
    if (synthesizer) synthesizer->stopSpeaking();
  } else {
    announce("Speech enabled.");
  }
  views_.showSpeechSwitch(on);
  if (storeSpeech) storeSpeech(on);
}

void Announcements::visibleWarning(SatelliteObject& sat) {
  if (!state_.startUpComplete()) return;
  SiteRec& site = state_.getSiteRec();
  const QString text = QString("%1 is visible.").arg(fixedSatName(sat));
  // The script runs whatever the speech and sound switches say, so it comes before the return
  // below.
  if (passScript) passScript(true, sat);
  const bool speech = site.wants_speech, sounds = site.wants_sounds;
  if (state_.gatewayDebug())
    logf("visibleWarning:[%s] wants_speech:[%d] wants_sounds:[%d] [%s]", sat.name().toUtf8().constData(), speech,
         sounds, text.toUtf8().constData());
  if (!speech && !sounds) return;
  // Clears waiting records so that the rise of the satellite is heard next and not after stale
  // notices.
  dumpSpeechBuffer();
  announcement a;
  a.setTransmit(site.gateway_enabled);
  a.setText(speech ? text : QString());
  a.setSound(sounds ? kAosSound : kNoSound);
  enqueue(a);
}

// Unlike visibleWarning this leaves the queue alone, so the notice comes after the records already
// waiting.
void Announcements::noLongerVisibleWarning(SatelliteObject& sat) {
  if (!state_.startUpComplete()) return;
  SiteRec& site = state_.getSiteRec();
  const QString text = QString("%1 is no longer visible.").arg(fixedSatName(sat));
  const bool speech = site.wants_speech, sounds = site.wants_sounds;
  if (state_.gatewayDebug())
    logf("noLongerVisibleWarning:[%s] wants_speech:[%d] wants_sounds:[%d] [%s]", sat.name().toUtf8().constData(),
         speech, sounds, text.toUtf8().constData());
  if (passScript) passScript(false, sat);
  if (!speech && !sounds) return;
  announcement a;
  a.setTransmit(site.gateway_enabled);
  a.setText(speech ? text : QString());
  a.setSound(sounds ? kLosSound : kNoSound);
  enqueue(a);
}

void Announcements::overheadWarning(SatelliteObject& sat) {
  if (!state_.startUpComplete()) return;
  const auto wall = static_cast<std::time_t>(wallNow());
  std::tm utc{};
  gmtime_r(&wall, &utc);
  // Lets one call per UTC minute through, and of those minutes the ones divisible by three. At
  // 12:07 the mark becomes 7 and nothing is said; at 12:09 the elevation is spoken.
  if (utc.tm_min == warningMinute_.load()) return;
  warningMinute_ = utc.tm_min;
  if (utc.tm_min % 3 != 0) return;
  SiteRec& site = state_.getSiteRec();
  const double el = sat.elevationDegs;
  QString text = QString("%1 is ").arg(fixedSatName(sat));
  // The sign is spoken as a word and the number printed without it: -3.2 becomes "minus 3.2".
  if (el < 0) text += " minus ";
  text += QString::asprintf("%0.1f", std::fabs(el));
  text += sat.elevationRising ? " degrees, rising" : " degrees, descending";
  const bool speech = site.wants_speech, gw = site.gateway_enabled, shot = site.gateway_screenshot_enabled;
  if (state_.gatewayDebug())
    logf("overheadWarning:[%s] wants_speech:[%d] gateway_enabled:[%d] gateway_screenshot_enabled:[%d] [%s]",
         sat.name().toUtf8().constData(), speech, gw, shot, text.toUtf8().constData());
  if (!speech || gw || shot) return;
  announcement a;
  a.setSound(kAnnounceSound);
  a.setText(text);
  enqueue(a);
}

void Announcements::minuteWarnings(SatelliteObject& sat) {
  if (!state_.startUpComplete()) return;
  SiteRec& site = state_.getSiteRec();
  const double toAOS = sat.secondsToAOS;
  // Written as a negated comparison so that a NaN time also returns. With warningMinutes at 5, 299
  // s passes and 301 s does not. The flag then blocks repeats until it is cleared elsewhere.
  if (!(site.warningMinutes * 60.0 >= toAOS) || site.rotorPrepWarningGiven) return;
  site.rotorPrepWarningGiven = true;
  const bool sounds = site.wants_sounds;
  if (state_.gatewayDebug())
    logf("minuteWarnings:[%s] wants_sounds:[%d] prep rotor:secondsToAOS:[%0.1f]", sat.name().toUtf8().constData(),
         sounds, toAOS);
  if (sounds) {
    announcement a;
    a.setSound(kRotorSound);
    a.setTransmit(site.gateway_enabled);
    enqueue(a);
  }
  // The rotor is readied even with sounds off. The task captures the port itself, not this object.
  onMainAfter(0.25, [&rotor = rotor_] { rotor.prepRotorTask(); });
}

void Announcements::scheduleWarning(SatelliteObject& sat) {
  if (!state_.startUpComplete()) return;
  const double toAOS = sat.secondsToAOS;
  if (!std::isfinite(toAOS)) return;
  const long long s = static_cast<long long>(toAOS);
  const long long m = s / 60;
  // Just the first 20 seconds of a minute count, which narrows the windows below to t through t +
  // 20. At 3610 s the remainder is 10 and the warning may go out; at 3625 s it is too late.
  if (s - 60 * m > 20) return;
  static const long long windows[] = {28800, 25200, 21600, 18000, 14400, 10800, 7200,
                                      3600,  1800,  1200,  900,   600,   300};
  bool inWindow = false;
  for (long long t : windows) inWindow = inWindow || (s >= t && s <= t + 59);
  if (!inWindow) return;
  const ChannelPtr channel = sat.selectedChannel();
  if (!channel) return;
  // The mark holds whole minutes to go here, but a UTC minute when overheadWarning sets it. It is
  // written after the window and channel checks, so a call rejected there leaves it untouched.
  if (m == warningMinute_.load()) return;
  warningMinute_ = static_cast<int>(m);
  SiteRec& site = state_.getSiteRec();
  QString text = QString("%1 will be visible in %2 with a maximum elevation of %3 degrees")
                     .arg(fixedSatName(sat), timeToAOSString(false, static_cast<double>(s)),
                          QString::asprintf("%.01f", static_cast<double>(sat.maxElevation)));
  if (channel->uplink > 1.0) text += QString::asprintf(", and an uplink frequency of %.02f MHz", static_cast<double>(channel->uplink));
  const bool speech = site.wants_speech;
  if (state_.gatewayDebug())
    logf("scheduleWarning:[%s] wants_speech:[%d] [%s]", sat.name().toUtf8().constData(), speech, text.toUtf8().constData());
  if (!speech) return;
  announcement a;
  a.setText(text + ".");
  a.setSound(kAnnounceSound);
  a.setTransmit(site.gateway_enabled);
  a.setWaitForCOR(site.gateway_enabled);
  enqueue(a);
}

// Keeps no minute mark, so the caller decides how often it is heard. Times under one second
// truncate to 0 and are skipped, as is a satellite whose aos is already set.
void Announcements::nextSatelliteAnnouncement(SatelliteObject& sat) {
  if (!state_.startUpComplete()) return;
  const double toAOS = sat.secondsToAOS;
  if (!std::isfinite(toAOS)) return;
  const long long s = static_cast<long long>(toAOS);
  if (s <= 0 || sat.aos) return;
  SiteRec& site = state_.getSiteRec();
  const QString name = fixedSatName(sat);
  const QString when = timeToAOSString(true, static_cast<double>(s));
  QString text = state_.useTrackList() ? QString("%1 is the next Satellite, and will be visible in %2").arg(name, when)
                                       : QString("%1 will be visible in %2").arg(name, when);
  text += QString::asprintf(" with a maximum elevation of %.01f degrees", static_cast<double>(sat.maxElevation));
  const ChannelPtr channel = sat.selectedChannel();
  if (channel && channel->uplink > 1.0)
    text += QString::asprintf(", and an uplink frequency of %.02f MHz", static_cast<double>(channel->uplink));
  text += ".";
  const bool speech = site.wants_speech;
  if (state_.gatewayDebug())
    logf("nextSatelliteAnnouncement:[%s] mSite.wants_speech:[%d] [%s]", sat.name().toUtf8().constData(), speech,
         text.toUtf8().constData());
  if (!speech) return;
  announcement a;
  a.setText(text);
  a.setSound(kAnnounceSound);
  a.setTransmit(site.gateway_enabled);
  a.setWaitForCOR(site.gateway_enabled);
  enqueue(a);
}

}  // namespace zm
