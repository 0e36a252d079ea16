#pragma once
// What the shell asks of speech and the spoken warnings: the warnings of a pass (each decides for
// itself whether it is due and whether speech or sound is wanted), a short notice, the queue emptied,
// and whether the synthesizer is still speaking (the termination request waits for it). The
// announcements provide it; every call may come from any queue.

#include "orbit/model/SatelliteObject.h"

#include <QString>

namespace zm {

class SpeechPort {
 public:
  virtual ~SpeechPort() = default;

  virtual void visibleWarning(SatelliteObject& sat) = 0;
  virtual void overheadWarning(SatelliteObject& sat) = 0;
  virtual void minuteWarnings(SatelliteObject& sat) = 0;
  virtual void scheduleWarning(SatelliteObject& sat) = 0;
  virtual void noLongerVisibleWarning(SatelliteObject& sat) = 0;
  virtual void nextSatelliteAnnouncement(SatelliteObject& sat) = 0;
  // Drops what is queued and stops the sentence being spoken.
  virtual void dumpSpeechBuffer() = 0;
  // Queues one announcement with the announce sound.
  virtual void announce(const QString& text) = 0;
  virtual bool speaking() = 0;
};

}  // namespace zm
