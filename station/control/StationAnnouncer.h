#pragma once
// Where the station queues what it says (the rotor's parking): the program's announcements, built
// after the station.

#include <QString>

namespace zm {

class StationAnnouncer {
 public:
  virtual ~StationAnnouncer() = default;
  // One announcement: the text may be empty, the sound as the announcement queue numbers them.
  virtual void queueAnnouncement(const QString& text, int sound) = 0;
};

}  // namespace zm
