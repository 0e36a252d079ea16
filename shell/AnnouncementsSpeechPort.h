#pragma once
// The announcements as the shell's speech port: the warnings and the queue go to them as they are;
// a notice of the shell is spoken after the announce sound.

#include "shell/Announcements.h"
#include "shell/ports/SpeechPort.h"

namespace zm {

class AnnouncementsSpeechPort final : public SpeechPort {
 public:
  explicit AnnouncementsSpeechPort(Announcements& announcements) : a_(announcements) {}

  void visibleWarning(SatelliteObject& sat) override { a_.visibleWarning(sat); }
  void overheadWarning(SatelliteObject& sat) override { a_.overheadWarning(sat); }
  void minuteWarnings(SatelliteObject& sat) override { a_.minuteWarnings(sat); }
  void scheduleWarning(SatelliteObject& sat) override { a_.scheduleWarning(sat); }
  void noLongerVisibleWarning(SatelliteObject& sat) override { a_.noLongerVisibleWarning(sat); }
  void nextSatelliteAnnouncement(SatelliteObject& sat) override { a_.nextSatelliteAnnouncement(sat); }
  void dumpSpeechBuffer() override { a_.dumpSpeechBuffer(); }
  void announce(const QString& text) override { a_.announce(text, kAnnounceSound); }
  bool speaking() override { return a_.speaking(); }

 private:
  Announcements& a_;
};

}  // namespace zm
