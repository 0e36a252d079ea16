#pragma once
// The station's announcements reach the shell services' queue. The composition builds this before the
// station and the services after it: it is called only once the composition is built.

#include "shell/ShellServices.h"
#include "station/control/StationAnnouncer.h"

namespace zm {

class StationAnnouncerHost final : public StationAnnouncer {
 public:
  explicit StationAnnouncerHost(ShellServices& services) : services_(services) {}

  void queueAnnouncement(const QString& text, int sound) override { services_.announcements.announce(text, sound); }

 private:
  ShellServices& services_;
};

}  // namespace zm
