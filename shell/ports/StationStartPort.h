#pragma once
// What the station offers the start-up: the serial devices looked up, the companions' messages
// observed, its preference pages filled from the applied settings, and the radio and rotor opened as
// their stored switches left them. Main queue.

namespace zm {

class StationStartPort {
 public:
  virtual ~StationStartPort() = default;

  // The stable device links and the list of serial devices (first phase).
  virtual void refreshSerialPorts() = 0;
  // The moon companion's and the SDR program's messages (first phase).
  virtual void registerDistributedNotifications() = 0;
  // The radio and rotor pages take the settings just applied.
  virtual void updateRadioPrefsPanel() = 0;
  // The radio and rotor open as they were left, the read-back timer starts, the bearing window shows
  // when it was open.
  virtual void openRadioAndRotor() = 0;
};

}  // namespace zm
