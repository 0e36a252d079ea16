#pragma once
// The radio port as a RadioLink: writes go to the descriptor, replies come from the radio read
// channel of the serial layer (started when the port was opened).

#include "station/radio/RadioLink.h"

namespace zm {

class SerialRadioLink : public RadioLink {
 public:
  explicit SerialRadioLink(int fd, bool debugFlag = false) : fd_(fd) { debug = debugFlag; }

  bool valid() const override;
  void drain() override;
  bool send(const uint8_t* bytes, size_t length) override;
  size_t read(uint8_t* buffer, size_t maxBytes, int ticks) override;
  void pause(double seconds) override;
  int descriptor() const override { return fd_; }

 private:
  int fd_;
};

}  // namespace zm
