#pragma once
// The serial port layer: free functions over POSIX descriptors for every serial device of the station
// (radio, rotor 1, rotor 2, repeater gateway).
//
// A port is opened raw and exclusive with non-blocking reads. Each radio or rotor port then gets a
// read channel: a background reader that collects incoming bytes into a fixed 2048-byte buffer under
// the channel's lock. The timed readers take bytes out of that buffer (they never read the descriptor),
// polling every 100 us, with a time-out counted in ticks of 1/60 s.
//
// Rotor exchanges share commandBuffer, inBuffer and junkBuffer without a lock of their own: they must
// run one at a time (on the move-rotors queue, under the rotor lock for moves and read-back).

#include "foundation/TimedLock.h"
#include "platform/dispatch/ReadSource.h"

#include <QString>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace zm {

inline constexpr int kSerialChannelBufferSize = 2048;
inline constexpr int kSerialWorkBufferSize = 2048;
inline constexpr int kSerialDebugTextSize = 6144;

// Stop bits as an index: 0 = "1", 1 = "1.5", 2 = "2". Only 2 changes the line setting.
inline constexpr int kStopBitsOne = 0;
inline constexpr int kStopBitsOneAndHalf = 1;
inline constexpr int kStopBitsTwo = 2;

// Rule of all callers: two stop bits below 4801 baud, else one.
inline int stopBitsIndexForBaud(int baud) { return baud < 4801 ? kStopBitsTwo : kStopBitsOne; }

// Marker held in a rotor descriptor field for the UDP rotor (no serial port behind it).
inline constexpr int kUdpRotorMarker = 9932;

enum class SerialChannel { Radio = 0, Rotor1 = 1, Rotor2 = 2 };

// One read channel. The first `count` bytes of `buffer` are received bytes not yet taken, oldest
// first; buffer and count change only under `lock` (count is atomic so it can be peeked at without it).
struct SerialReadChannel {
  SerialReadChannel(SerialChannel k, const char* name) : kind(k), lockName(name) {}
  SerialChannel kind;
  const char* lockName;  // "com.brambleworks.zelmora.radio_read_lock", ...
  uint8_t buffer[kSerialChannelBufferSize] = {};
  std::atomic<int32_t> count{0};
  std::atomic<Lock*> lock{nullptr};  // made when the channel first starts; lives for the program
  std::shared_ptr<ReadSource> pollSource;  // guarded by the layer's control mutex
  std::atomic<bool> activityToken{false};
  std::atomic<int> fd{-1};
};

SerialReadChannel& serialReadChannel(SerialChannel channel);

// Shared rotor working buffers (one exchange at a time, see above).
extern uint8_t commandBuffer[kSerialWorkBufferSize];
extern uint8_t inBuffer[kSerialWorkBufferSize];
extern uint8_t junkBuffer[kSerialWorkBufferSize];

// The user's extra port paths (setting "bw_virtual_serial_port", comma separated). Only used for the
// pseudo-terminal flag of the open log line.
void setVirtualSerialPortSetting(const QString& value);
QString virtualSerialPortSetting();

// True when fd >= 0 names an open file (fstat succeeds with a non-zero link count).
bool serialDescriptorIsOpen(int fd);

// Opens the device raw (8N1 or 8N2 by stopBitsIndex, no flow control, reads never wait) with
// exclusive access and the given modem lines. Returns the descriptor or -1 (always logged).
// Failures after the open are logged and leave the port open.
int openSerialPort(const QString& path, int baud, int stopBitsIndex, bool dtr, bool rts, bool debug);

// Sets the modem lines to exactly DTR (when dtr) and RTS (when rts).
void setHandShake(int fd, bool dtr, bool rts);
// Reads the modem lines into *bitsOut (TIOCM_* bits). False (logged) on failure.
bool handShakeStatus(int fd, int* bitsOut);

// The integer value of a baud pop-up's selected title; 9600 when there is none or it is empty.
int popupBaudRate(const QString& selectedTitle);

// Background reading into the channel's buffer. The count is reset each time a channel starts.
void startRadioReadChannel(int fd);
void startRotor1ReadChannel(int fd);
void startRotor2ReadChannel(int fd);
// Stops a channel by cancelling its read source; returns once no handler of it is running.
void cancelRadioReadChannel();
void cancelRotor1ReadChannel();
void cancelRotor2ReadChannel();
bool readChannelIsRunning(SerialChannel channel);

// Timed readers: take up to maxBytes bytes from the channel, waiting at most ticks/60 s (0 ticks:
// only what is there now). buffer must hold maxBytes + 1 bytes; a zero byte follows the bytes taken.
// The descriptor is only checked for being open. Returns the number of bytes taken.
int64_t readRadioResponse(int fd, uint8_t* buffer, int64_t maxBytes, int ticks, bool debug);
int64_t readRotor1Response(int fd, uint8_t* buffer, int64_t maxBytes, int ticks, bool debug);

// Collects rotor 1 (rotor 2) bytes into inBuffer until the terminator was taken or 0.75 s passed.
// Returns the count (terminator included) when it ended on the terminator, else 0. inBuffer is zero
// terminated either way; collection stops at 2047 bytes (then 0 unless the last byte was the terminator).
int64_t readRotor1ResponseToTerminator(int fd, bool debug, uint8_t terminator);
int64_t readRotor2ResponseToTerminator(int fd, bool debug, uint8_t terminator);

// Drains the rotor 2 channel without waiting: up to 2047 bytes into junkBuffer (zero terminated).
void readRotor2Response(int fd, bool debug);

// Drain convention of the rotor protocols (before and after each command).
inline void drainRotor1(int fd, bool debug) { readRotor1Response(fd, junkBuffer, kSerialWorkBufferSize - 1, 0, debug); }

// Write one command with one write call. True when every byte was written.
bool sendRadioCommand(int fd, const uint8_t* bytes, int64_t length, bool debug);
// Writes the first `length` bytes of commandBuffer.
bool sendRotorCommand(int fd, int64_t length, bool debug);
// Builds text into commandBuffer and sends it (rotor protocols' common step). False when the text
// does not fit or the write failed.
bool sendRotorText(int fd, const std::string& text, bool debug);

// Debug text of a byte run, cut to fit kSerialDebugTextSize - 1 characters (whole units only):
// printable bytes (and CR/LF shown as "<0D>"/"<0A>") as text, anything else as hex pairs.
std::string formatDebug(const uint8_t* bytes, int64_t count);
std::string hexString(const uint8_t* bytes, int64_t count);

// Drains output and closes. -1 only logs. `label` names the port ("Rotor 1").
void closeSerialPort(int fd, const QString& label);
// As closeSerialPort, except for the markers of the UDP rotor (9932) and of the rotor server
// (rotCtldPort, 0 when not connected), which are not descriptors.
void closeRotorPort(int fd, const QString& label, int rotCtldPort);
// As closeSerialPort, except for the UDP radio (driver 22), which has no port.
void closeRadioPort(int fd, const QString& label, int radioDriver);

}  // namespace zm
