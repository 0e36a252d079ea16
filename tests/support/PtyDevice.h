#pragma once
// A device emulator on a pseudo terminal. The code under test opens slavePath() like a serial port;
// the emulator reads everything written to it (each chunk recorded with its arrival time), answers
// scripted replies, and can inject faults: silence (no replies), garbage (noise instead of the reply)
// and hang-up (the device disappears).

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace zm::test {

class PtyDevice {
 public:
  using Bytes = std::vector<uint8_t>;
  using Clock = std::chrono::steady_clock;

  struct Chunk {
    Clock::time_point time;
    Bytes bytes;
  };

  enum class Fault { None, Silence, Garbage };

  PtyDevice();
  ~PtyDevice();
  PtyDevice(const PtyDevice&) = delete;
  PtyDevice& operator=(const PtyDevice&) = delete;

  bool ok() const { return master_ >= 0; }
  const std::string& slavePath() const { return slavePath_; }

  // When the bytes written since the last answered request contain `trigger`, everything up to the end
  // of the trigger is consumed and `reply` is sent (after `delay`). Rules are tried in the order added;
  // a rule with times == 0 stays forever, else it is used that many times.
  void onRequest(const Bytes& trigger, const Bytes& reply, std::chrono::milliseconds delay = {}, int times = 0);
  void onRequest(const std::string& trigger, const std::string& reply, std::chrono::milliseconds delay = {},
                 int times = 0) {
    onRequest(Bytes(trigger.begin(), trigger.end()), Bytes(reply.begin(), reply.end()), delay, times);
  }
  // A computed reply for a trigger; an empty result sends nothing.
  void onRequest(const Bytes& trigger, std::function<Bytes(const Bytes& request)> reply);
  void clearRules();

  // Sends bytes to the port as if the device spoke on its own.
  bool send(const Bytes& bytes);
  bool send(const std::string& text) { return send(Bytes(text.begin(), text.end())); }

  void setFault(Fault fault);
  // Closes the device side: the port sees a hang-up.
  void hangUp();

  // Everything written to the device so far, in order.
  std::vector<Chunk> chunks() const;
  Bytes written() const;
  std::string writtenText() const;
  void clearWritten();
  // Waits until at least n bytes were written in total (real time); true when they were.
  bool waitForBytes(size_t n, std::chrono::milliseconds timeout) const;

 private:
  struct Rule {
    Bytes trigger;
    Bytes reply;
    std::function<Bytes(const Bytes&)> compute;
    std::chrono::milliseconds delay{};
    int remaining = 0;  // 0 = unlimited
  };

  void run();
  void handleInput(const uint8_t* data, size_t n);
  void reply(Bytes bytes, std::chrono::milliseconds delay);

  int master_ = -1;
  int slaveKeep_ = -1;  // keeps the line alive between opens of the port
  int wakePipe_[2] = {-1, -1};
  std::string slavePath_;
  std::thread thread_;

  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  std::vector<Chunk> chunks_;
  size_t total_ = 0;
  Bytes pending_;
  std::vector<Rule> rules_;
  Fault fault_ = Fault::None;
  uint32_t noise_ = 0x9E3779B9u;
};

}  // namespace zm::test
