/*
 * Opens and configures serial ports, sends commands, and collects the answers of one radio and two
 * rotor channels in the background. A started channel has a read source whose handler runs on that
 * channel's queue and appends incoming bytes to the channel buffer under its lock; the read
 * functions poll the byte count and take bytes from the front. The order is open, start the
 * channel, write and read, cancel the channel, close. Cancelling first matters because it waits
 * for a running handler, so none still uses the descriptor. Failures are logged here and reported
 * through return values, in places also through errno.
 */
#include "station/serial/SerialPort.h"

#include "platform/LogLimiter.h"
#include "platform/dispatch/SerialQueue.h"
#include "platform/log.h"

#include <QStringList>

#include <fcntl.h>
#include <linux/serial.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <mutex>
#include <thread>

namespace zm {

// Work areas shared by the rotor functions, with no lock of their own. sendRotorCommand sends from
// commandBuffer, readRotor2Response fills junkBuffer, and the terminator reads of both rotors fill
// inBuffer, so an answer has to be used before the next such read on either rotor overwrites it.
uint8_t commandBuffer[kSerialWorkBufferSize];
uint8_t inBuffer[kSerialWorkBufferSize];
uint8_t junkBuffer[kSerialWorkBufferSize];

namespace {

using Clock = std::chrono::steady_clock;

// Longest wait for a channel's lock. When it runs out the background handler loses the bytes it
// has just read, while a polling reader simply tries again on its next turn. A wait can therefore
// stretch a timed read past its own time-out.
constexpr auto kChannelLockWait = std::chrono::milliseconds(500);
constexpr auto kPollInterval = std::chrono::microseconds(100);
// Seconds allowed for a whole terminated answer, counted from the start of the call and not from
// the last byte received.
constexpr double kTerminatorTimeout = 0.75;

// Uses the steady clock, so a change of the system time can neither cut a time-out short nor
// prolong it.
double secondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// Guards the read sources of the three channels (start and cancel may come from different queues).
std::mutex& controlMutex() {
  static std::mutex m;
  return m;
}

std::mutex& virtualPortMutex() {
  static std::mutex m;
  return m;
}
// Hands out a bare reference: hold virtualPortMutex for as long as it is used.
QString& virtualPortValue() {
  static QString v;
  return v;
}

// Log names of each channel.
struct ChannelTexts {
  const char* start;         // "startRotor1ReadChannel" / "startRadioReadChannel"
  const char* process;       // "processRotor1ReadChannel"
  const char* cancel;        // "rotor1SourceCancelHandler"
  const char* activity;      // "Active rotor connection"
  const char* queueLabel;
};

// A value outside the three cases gets the radio's entry; the other lookups by channel in this
// code do the same.
const ChannelTexts& textsFor(SerialChannel c) {
  static const ChannelTexts radio{"startRadioReadChannel", "processRadioReadChannel", "radioSourceCancelHandler",
                                  "Active radio connection", "com.brambleworks.zelmora.radio_read_channel"};
  static const ChannelTexts rotor1{"startRotor1ReadChannel", "processRotor1ReadChannel", "rotor1SourceCancelHandler",
                                   "Active rotor connection", "com.brambleworks.zelmora.rotor1_read_channel"};
  static const ChannelTexts rotor2{"startRotor2ReadChannel", "processRotor2ReadChannel", "rotor2SourceCancelHandler",
                                   "Active rotor connection", "com.brambleworks.zelmora.rotor2_read_channel"};
  switch (c) {
    case SerialChannel::Radio: return radio;
    case SerialChannel::Rotor1: return rotor1;
    case SerialChannel::Rotor2: return rotor2;
  }
  return radio;
}

// The background readers run on one queue per channel, so one channel's events never overlap.
SerialQueue& channelQueue(SerialChannel c) {
  // The first call for any channel creates all three queues, and they stay for the rest of the
  // program.
  static SerialQueue radio(textsFor(SerialChannel::Radio).queueLabel);
  static SerialQueue rotor1(textsFor(SerialChannel::Rotor1).queueLabel);
  static SerialQueue rotor2(textsFor(SerialChannel::Rotor2).queueLabel);
  switch (c) {
    case SerialChannel::Radio: return radio;
    case SerialChannel::Rotor1: return rotor1;
    case SerialChannel::Rotor2: return rotor2;
  }
  return radio;
}

// A device that floods its port, or a reader that starves the channel's lock, repeats the same line
// thousands of times a second: each channel logs those lines at a bounded rate with a count of the rest.
struct ChannelErrorLogs {
  RateLimitedLog overrun;
  RateLimitedLog lockTimeout;
};

ChannelErrorLogs& errorLogsFor(SerialChannel c) {
  static ChannelErrorLogs radio{{"processRadioReadChannel:", "buffer overruns"},
                                {"radio read channel:", "lock time-outs"}};
  static ChannelErrorLogs rotor1{{"processRotor1ReadChannel:", "buffer overruns"},
                                 {"rotor 1 read channel:", "lock time-outs"}};
  static ChannelErrorLogs rotor2{{"processRotor2ReadChannel:", "buffer overruns"},
                                 {"rotor 2 read channel:", "lock time-outs"}};
  switch (c) {
    case SerialChannel::Radio: return radio;
    case SerialChannel::Rotor1: return rotor1;
    case SerialChannel::Rotor2: return rotor2;
  }
  return radio;
}

// False means the lock was not obtained, either because the wait ran out or because the channel
// was never started and has no lock yet. After true the caller must call unlockChannel on every
// path.
bool lockChannel(SerialReadChannel& ch) {
  Lock* lock = ch.lock.load();
  if (!lock) return false;
  return acquireWithin(*lock, kChannelLockWait);
}
// Only for a caller that got true from lockChannel, which also guarantees that the pointer is not
// null.
void unlockChannel(SerialReadChannel& ch) { ch.lock.load()->unlock(); }

// Ends the channel's activity after its source was cancelled (the cancel handler).
void channelCancelled(SerialReadChannel& ch) {
  logf("%s:read channel cancelled", textsFor(ch.kind).cancel);
  ch.activityToken.store(false);
  ChannelErrorLogs& logs = errorLogsFor(ch.kind);
  logs.overrun.flush();
  logs.lockTimeout.flush();
}

void processReadChannel(SerialReadChannel& ch, int fd, const std::weak_ptr<ReadSource>& weakSource);

// Stops a channel from outside its handler; a channel without a source is left as it is. The
// source is moved out under the mutex but cancelled and drained after the mutex is released: a
// handler that is just ending takes the same mutex, so draining while holding it would deadlock.
void cancelSource(SerialReadChannel& ch) {
  std::shared_ptr<ReadSource> source;
  {
    std::lock_guard<std::mutex> guard(controlMutex());
    source = std::move(ch.pollSource);
    ch.pollSource.reset();
  }
  if (!source) return;
  // A source that is already cancelled ended by itself, and its handler does the closing work of
  // channelCancelled. The test keeps that work from being done twice.
  const bool wasRunning = !source->isCancelled();
  source->cancel();
  // No handler of this source may still be reading when the caller goes on to close the descriptor.
  SerialQueue& queue = channelQueue(ch.kind);
  // On the channel's own queue a drain would wait for the very task that is calling it. It is also
  // not needed there, because no other handler of the channel can be running at that moment.
  if (!queue.isCurrent()) queue.drain();
  if (wasRunning) channelCancelled(ch);
}

// Brings a channel up on a new descriptor. The old source goes first, then the buffer is emptied,
// and the new source is stored last. If the descriptor is closed or no source can be made, the
// channel is left stopped and empty; the caller sees this only in the log or through
// readChannelIsRunning.
void startReadChannel(SerialChannel kind, int fd) {
  SerialReadChannel& ch = serialReadChannel(kind);
  const ChannelTexts& t = textsFor(kind);
  // A channel restarted on a new port must not keep the old source.
  cancelSource(ch);
  // Bytes left from the previous port must not be taken for an answer from the new one. This comes
  // after the cancel, which has made sure that the old handler adds nothing more.
  ch.count.store(0);
  if (!serialDescriptorIsOpen(fd)) {
    if (kind == SerialChannel::Radio) {
      logLine("startRadioReadChannel:fd is closed");
    } else {
      logf("%s:fd %d is closed", t.start, fd);
    }
    return;
  }
  // Created at the first start and kept over restarts, since a reader on another thread may be
  // using the pointer while the channel changes ports.
  if (!ch.lock.load()) {
    if (kind == SerialChannel::Radio) {
      logLine("startRadioReadChannel:lock init");
    } else {
      logf("%s:fd:%d, lock init", t.start, fd);
    }
    ch.lock.store(new Lock());  // lives for the rest of the program
  }
  ch.fd.store(fd);
  // The handlers need to know their own source, which does not exist until create returns, so they
  // share this cell and it is filled afterwards. It holds a weak pointer because a strong one
  // would let the source keep itself alive through its own handlers.
  auto holder = std::make_shared<std::weak_ptr<ReadSource>>();
  SerialReadChannel* chp = &ch;
  std::shared_ptr<ReadSource> source = ReadSource::create(
      fd, channelQueue(kind), [chp, fd, holder] { processReadChannel(*chp, fd, *holder); },
      [chp, holder] {
        // Hang-up: the source ended by itself.
        std::lock_guard<std::mutex> guard(controlMutex());
        // By now the channel may have been restarted with another source. Comparing first makes
        // sure that a late hang-up of the old source does not drop the new one.
        if (auto s = holder->lock(); s && chp->pollSource == s) chp->pollSource.reset();
        channelCancelled(*chp);
      });
  if (!source) {
    if (kind == SerialChannel::Radio) {
      logLine("startRadioReadChannel:dispatch_source_create failed");
    } else {
      logf("%s:fd:%d, dispatch_source_create failed", t.start, fd);
    }
    return;
  }
  *holder = source;
  // Nothing to inhibit here beyond marking the channel busy; the line keeps the log familiar.
  ch.activityToken.store(true);
  logf("%s:fd:%d, AppNap inhibit", t.start, fd);
  std::lock_guard<std::mutex> guard(controlMutex());
  ch.pollSource = std::move(source);
}

// Runs on the channel's queue when the descriptor is readable, with one read per event. The bytes
// go into a local array first, so the lock is held only for the short copy and not during the
// system call.
void processReadChannel(SerialReadChannel& ch, int fd, const std::weak_ptr<ReadSource>& weakSource) {
  const ChannelTexts& t = textsFor(ch.kind);
  // Ends the source from inside its own handler, so there is no drain as in cancelSource. If the
  // source is gone or already cancelled, whoever cancelled it does the closing work. The strong
  // pointer keeps the source alive until this is finished.
  auto stop = [&] {
    auto s = weakSource.lock();
    if (!s || s->isCancelled()) return;
    s->cancel();
    {
      std::lock_guard<std::mutex> guard(controlMutex());
      if (ch.pollSource == s) ch.pollSource.reset();
    }
    channelCancelled(ch);
  };
  if (!serialDescriptorIsOpen(fd)) {
    logf("%s:fd %d has been closed", t.process, fd);
    stop();
    return;
  }
  uint8_t local[kSerialChannelBufferSize];
  const ssize_t n = ::read(fd, local, sizeof local);
  if (n > 0) {
    if (lockChannel(ch)) {
      const int32_t count = ch.count.load();
      // New bytes go in whole or not at all. With 10 places left, 10 bytes just fit; if 12 arrive,
      // the count goes back to 0 and both the buffered bytes and the 12 new ones are dropped, so
      // readers never see a stream with a piece missing in the middle of the buffer.
      if (count + n <= kSerialChannelBufferSize) {
        std::memcpy(ch.buffer + count, local, static_cast<size_t>(n));
        ch.count.store(count + static_cast<int32_t>(n));
        unlockChannel(ch);
      } else {
        ch.count.store(0);
        unlockChannel(ch);
        if (errorLogsFor(ch.kind).overrun.admit()) {
          if (ch.kind == SerialChannel::Radio) {
            logf("fd:%d, processRadioReadChannel:buffer overrun", fd);
          } else {
            logf("fd:%d, %s:buffer overrun", fd, t.process);
          }
        }
      }
    } else if (errorLogsFor(ch.kind).lockTimeout.admit()) {
      logf("fd:%d, %s:Lock Failed (time out)", fd, t.process);
    }
    return;
  }
  // Nothing to read just now, or interrupted by a signal: the source stays and the next event
  // tries again.
  if (n < 0 && (errno == EAGAIN || errno == EINTR)) return;
  if (n < 0) logf("%s:fd:%03d error:[%d %s]", t.process, fd, errno, std::strerror(errno));
  // End of file or an I/O error after a hang-up: the device is gone, and the descriptor would
  // otherwise stay readable forever.
  if (n == 0 || errno == EIO || errno == EBADF) stop();
}

// Moves up to want bytes from the front of the channel into out. Called with the lock held.
int64_t takeFront(SerialReadChannel& ch, uint8_t* out, int64_t want) {
  // Count is read again here because callers look at it before they have the lock. Want must not
  // be negative, as it becomes an unsigned size; a want larger than the count just empties the
  // channel.
  const int32_t count = ch.count.load();
  const int64_t n = std::min<int64_t>(want, count);
  std::memcpy(out, ch.buffer, static_cast<size_t>(n));
  // Moves the rest to the front so that the buffer always starts with the oldest byte. With 10
  // bytes held and 4 wanted, bytes 4 to 9 move to 0 to 5 and the count becomes 6. The two ranges
  // can overlap, hence memmove.
  if (n < count) std::memmove(ch.buffer, ch.buffer + n, static_cast<size_t>(count - n));
  ch.count.store(count - static_cast<int32_t>(n));
  return n;
}

// Collects bytes until maxBytes are there or the time is over, and returns how many it got; a
// partial answer is returned too. With ticks of 0 or less it looks once and does not wait. The
// buffer needs room for maxBytes + 1, because a zero byte is always put behind the data.
int64_t timedRead(SerialChannel kind, int fd, uint8_t* buffer, int64_t maxBytes, int ticks, bool debug) {
  SerialReadChannel& ch = serialReadChannel(kind);
  const bool radio = kind == SerialChannel::Radio;
  if (!buffer) return 0;
  if (!serialDescriptorIsOpen(fd)) {
    if (radio) {
      logLine("readRadioResponse:Serial port closed");
    } else {
      logf("readRotor1Response:Serial port %d closed", fd);
    }
    buffer[0] = 0;
    return 0;
  }
  if (maxBytes < 0) maxBytes = 0;
  // A tick is 1/60 second, so 30 ticks wait for half a second.
  const double timeout = std::max(ticks, 0) / 60.0;
  const auto start = Clock::now();
  int64_t taken = 0;
  for (;;) {
    // A look at the count without the lock, so that the many idle turns of the loop do not compete
    // with the background handler.
    if (ch.count.load() != 0 && taken < maxBytes) {
      if (lockChannel(ch)) {
        taken += takeFront(ch, buffer + taken, maxBytes - taken);
        unlockChannel(ch);
      } else if (errorLogsFor(kind).lockTimeout.admit()) {
        if (radio) {
          logLine("readRadioResponse:Lock Failed (time out)");
        } else {
          logf("readRotor1Response:fd %d Lock Failed (time out)", fd);
        }
      }
    }
    if (ticks <= 0) break;
    const double elapsed = secondsSince(start);
    // Tested before the full buffer is, so a read that gets its last byte on a late turn also
    // comes through here. The inner test then leaves errno alone, because nothing is missing.
    if (elapsed > timeout) {
      if (taken < maxBytes) errno = ETIMEDOUT;  // the caller's error line names the time-out
      // Without debug the call ends here; with it the loop is left instead, so that the partial
      // answer is also logged below.
      if (!debug) {
        buffer[taken] = 0;
        return taken;
      }
      if (radio) {
        logf("readRadioResponse:timeout:elapsed:%0.1f", elapsed);
      } else {
        logf("readRotor1Response:fd: %d timeout:elapsed:%0.1f", fd, elapsed);
      }
      break;
    }
    if (taken >= maxBytes) break;
    std::this_thread::sleep_for(kPollInterval);
  }
  buffer[taken] = 0;
  if (debug && taken > 0) {
    const std::string text = formatDebug(buffer, taken);
    const double ms = secondsSince(start) * 1000.0;
    if (radio) {
      if (ticks > 0) {
        logf("<-[%02d:%02d] %s [%f ms]", static_cast<int>(taken), static_cast<int>(maxBytes), text.c_str(), ms);
      } else {
        logf("<-[%02d] %s", static_cast<int>(taken), text.c_str());
      }
    } else if (ticks > 0) {
      logf("<+[fd:%d] [%02d:%02d] %s [%f ms]", fd, static_cast<int>(taken), static_cast<int>(maxBytes), text.c_str(),
           ms);
    } else {
      logf("<+[fd:%d] [%02d] %s", fd, static_cast<int>(taken), text.c_str());
    }
  }
  return taken;
}

// Waits for an answer ending in the terminator and leaves it in inBuffer with a zero byte behind
// it. Returns its length including the terminator, or 0 when none came in time or the buffer
// filled up first. Bytes taken by such a failed call are gone from the channel and will not be
// seen by the next one. The descriptor serves only for the log line.
int64_t readToTerminator(SerialChannel kind, int fd, bool debug, uint8_t terminator) {
  SerialReadChannel& ch = serialReadChannel(kind);
  const char* lockText = kind == SerialChannel::Rotor2 ? "readRotor2ResponseToTerminator:Lock Failed (time out)"
                                                       : "readRotor1ResponseToTerminator:Lock Failed (time out)";
  // One place stays free for the closing zero byte.
  constexpr int64_t kLimit = kSerialWorkBufferSize - 1;
  const auto start = Clock::now();
  int64_t taken = 0;
  bool lastWasTerminator = false;
  for (;;) {
    if (ch.count.load() != 0 && taken < kLimit) {
      if (lockChannel(ch)) {
        // Take bytes up to and including the terminator (what one-byte-at-a-time taking would leave).
        const int32_t count = ch.count.load();
        const void* hit = std::memchr(ch.buffer, terminator, static_cast<size_t>(count));
        // With "AB;CD" in the channel and ';' as terminator the hit is at offset 2, so want is 3:
        // "AB;" is taken and "CD" stays for the next call. Without a hit everything is taken and
        // the wait goes on.
        int64_t want = hit ? static_cast<const uint8_t*>(hit) - ch.buffer + 1 : count;
        want = std::min(want, kLimit - taken);
        const int64_t n = takeFront(ch, inBuffer + taken, want);
        unlockChannel(ch);
        if (n > 0) {
          taken += n;
          // Taking stops at the first terminator, so it can only be the last byte taken.
          lastWasTerminator = inBuffer[taken - 1] == terminator;
        }
      } else if (errorLogsFor(kind).lockTimeout.admit()) {
        logLine(lockText);
      }
    }
    if (lastWasTerminator || taken >= kLimit) break;
    if (secondsSince(start) > kTerminatorTimeout) {
      errno = ETIMEDOUT;  // the caller's error line names the time-out
      break;
    }
    std::this_thread::sleep_for(kPollInterval);
  }
  inBuffer[taken] = 0;
  if (debug && taken > 0) {
    logf("<~[fd:%d] [%02d] %s [%f ms]", fd, static_cast<int>(taken), formatDebug(inBuffer, taken).c_str(),
         secondsSince(start) * 1000.0);
  }
  return lastWasTerminator ? taken : 0;
}

// Writes once and reports success only when all bytes were accepted.
bool writeCommand(int fd, const uint8_t* bytes, int64_t length, bool debug, bool rotor) {
  if (!serialDescriptorIsOpen(fd)) {
    logLine(rotor ? "sendRotorCommand:Rotor Serial Port port closed." : "sendRadioCommand:Radio Serial Port port closed.");
    return false;
  }
  // A length of 0 counts as success with nothing sent; a negative length, or a null pointer with a
  // positive length, is a failure.
  if (length <= 0 || !bytes) return length == 0;
  const ssize_t written = ::write(fd, bytes, static_cast<size_t>(length));
  // Ports are opened non-blocking, so the driver may accept only part of a command. The rest is
  // not sent later and the call fails, although the first bytes may already be on the line. For a
  // short write errno means nothing, so 0 is logged.
  if (written != length) {
    const int err = written < 0 ? errno : 0;
    logf("%s:fd:%03d written:[%02d:%02d] error:[%d %s]", rotor ? "sendRotorCommand" : "sendRadioCommand", fd,
         static_cast<int>(written), static_cast<int>(length), err, std::strerror(err));
    return false;
  }
  if (debug) {
    const std::string text = formatDebug(bytes, written);
    if (rotor) {
      logf("+>[fd:%d] [%02d] %s", fd, static_cast<int>(written), text.c_str());
    } else {
      logf("->[%02d] %s", static_cast<int>(written), text.c_str());
    }
  }
  return true;
}

// Only exact rates from the table are known. Any other gives B9600 with known set to false, which
// lets the caller log the replacement.
speed_t speedConstant(int baud, bool* known) {
  struct Rate {
    int baud;
    speed_t constant;
  };
  static const Rate rates[] = {{50, B50},         {75, B75},         {110, B110},       {134, B134},
                               {150, B150},       {200, B200},       {300, B300},       {600, B600},
                               {1200, B1200},     {1800, B1800},     {2400, B2400},     {4800, B4800},
                               {9600, B9600},     {19200, B19200},   {38400, B38400},   {57600, B57600},
                               {115200, B115200}, {230400, B230400}, {460800, B460800}, {500000, B500000},
                               {576000, B576000}, {921600, B921600}, {1000000, B1000000}};
  for (const Rate& r : rates) {
    if (r.baud == baud) {
      *known = true;
      return r.constant;
    }
  }
  *known = false;
  return B9600;
}

// The reverse of speedConstant, for log lines; a constant not listed gives 0. A rate added to the
// table there needs a case here too.
int speedValue(speed_t s) {
  switch (s) {
    case B50: return 50;
    case B75: return 75;
    case B110: return 110;
    case B134: return 134;
    case B150: return 150;
    case B200: return 200;
    case B300: return 300;
    case B600: return 600;
    case B1200: return 1200;
    case B1800: return 1800;
    case B2400: return 2400;
    case B4800: return 4800;
    case B9600: return 9600;
    case B19200: return 19200;
    case B38400: return 38400;
    case B57600: return 57600;
    case B115200: return 115200;
    case B230400: return 230400;
    case B460800: return 460800;
    case B500000: return 500000;
    case B576000: return 576000;
    case B921600: return 921600;
    case B1000000: return 1000000;
    default: return 0;
  }
}

const char* stopBitsText(int index) {
  switch (index) {
    case kStopBitsOneAndHalf: return "1.5";
    case kStopBitsTwo: return "2";
    default: return "1";
  }
}

// Sets the line to raw, 8 data bits, no parity and no flow control. Errors are only logged and the
// remaining steps still run, so a caller cannot tell from the call whether the settings took
// effect.
void configureSerialPort(int fd, int baud, int stopBitsIndex, bool debug) {
  if (debug) {
    logf("configureSerialPort:fd:[%02d] baud %d  parity %c  databits %d  stopbits %s  flow %c", fd, baud, 'N', 8,
         stopBitsText(stopBitsIndex), 'N');
  }
  struct termios current {};
  if (::tcgetattr(fd, &current) != 0) {
    logf("configureSerialPort:fd:[%02d] tcgetattr, Error:[%d - %s]", fd, errno, std::strerror(errno));
  }
  // Start from nothing: whatever another program left on the line must not survive.
  struct termios t {};
  ::cfmakeraw(&t);
  bool known = false;
  const speed_t speed = speedConstant(baud, &known);
  if (!known) logf("configureSerialPort:fd:[%02d] unsupported baud %d, using 9600", fd, baud);
  ::cfsetispeed(&t, speed);
  ::cfsetospeed(&t, speed);
  // Keeps only the speed bits and replaces all others, which clears parity and hardware flow
  // control. It must therefore follow the speed calls and come before the stop bits. CREAD turns
  // the receiver on, and CLOCAL ignores the carrier line, so a cable without it still works.
  t.c_cflag = (t.c_cflag & CBAUD) | CS8 | CREAD | CLOCAL;
  // CSTOPB selects two stop bits; for every other index it stays clear, which gives one.
  if (stopBitsIndex == kStopBitsTwo) t.c_cflag |= CSTOPB;
  // With both values at 0 a read returns at once with whatever has arrived. They are set after
  // cfmakeraw, which puts its own value into VMIN.
  t.c_cc[VMIN] = 0;
  t.c_cc[VTIME] = 0;

  const int ret = ::ioctl(fd, TCSETS, &t);
  if (ret != 0) {
    logf("configureSerialPort:fd:[%02d] ioctl - TIOCSETA, Error:[%d - %s]", fd, errno, std::strerror(errno));
  } else if (debug) {
    logf("configureSerialPort:fd:[%02d] SET termios: ret: %d, iFlag: %lx,  oFlag: %lx, cFlag: %lx, lFlag: %lx, VMIN: "
         "%d, VTIME: %d, speed: %lu",
         fd, ret, static_cast<unsigned long>(t.c_iflag), static_cast<unsigned long>(t.c_oflag),
         static_cast<unsigned long>(t.c_cflag), static_cast<unsigned long>(t.c_lflag), t.c_cc[VMIN], t.c_cc[VTIME],
         static_cast<unsigned long>(speedValue(cfgetospeed(&t))));
  }
  if (::tcsetattr(fd, TCSANOW, &t) != 0) {
    logf("configureSerialPort:fd:[%02d] tcsetattr - TCSANOW, Error:[%d - %s]", fd, errno, std::strerror(errno));
  }
  // Shortest receive latency the driver offers. Devices without the setting (pseudo terminals,
  // USB modems) answer ENOTTY: nothing to set there.
  struct serial_struct ss {};
  if (::ioctl(fd, TIOCGSERIAL, &ss) == 0) {
    // Added to the flags just read, so that the driver's other settings are written back
    // unchanged.
    ss.flags |= ASYNC_LOW_LATENCY;
    if (::ioctl(fd, TIOCSSERIAL, &ss) != 0) {
      logf("configureSerialPort:fd:[%02d] ioctl - IOSSDATALAT, Error:[%d - %s]", fd, errno, std::strerror(errno));
    }
  } else if (errno != ENOTTY && errno != EINVAL) {
    logf("configureSerialPort:fd:[%02d] ioctl - IOSSDATALAT, Error:[%d - %s]", fd, errno, std::strerror(errno));
  }
  // Read back from the driver because tcsetattr reports success even if only some of the settings
  // were accepted. The log line thus shows the speeds really in force.
  struct termios back {};
  ::tcgetattr(fd, &back);
  logf("configureSerialPort:Port Configured:[%02d] input baud:[%d] output baud:[%d]", fd,
       speedValue(cfgetispeed(&back)), speedValue(cfgetospeed(&back)));
}

// Compares the path with each entry of the comma separated setting after trimming the entry, so
// "/tmp/a, /tmp/b" matches "/tmp/b". An empty path is refused first, since it would equal an empty
// entry.
bool isVirtualPort(const QString& path) {
  if (path.isEmpty()) return false;
  const QString setting = virtualSerialPortSetting();
  if (setting.isEmpty()) return false;
  for (const QString& name : setting.split(',')) {
    if (name.trimmed() == path) return true;
  }
  return false;
}

}  // namespace

// Every call for a channel returns the same object, which lives until the program ends, so the
// background handlers can keep a pointer to it.
SerialReadChannel& serialReadChannel(SerialChannel channel) {
  static SerialReadChannel radio{SerialChannel::Radio, "com.brambleworks.zelmora.radio_read_lock"};
  static SerialReadChannel rotor1{SerialChannel::Rotor1, "com.brambleworks.zelmora.rotor1_read_lock"};
  static SerialReadChannel rotor2{SerialChannel::Rotor2, "com.brambleworks.zelmora.rotor2_read_lock"};
  switch (channel) {
    case SerialChannel::Radio: return radio;
    case SerialChannel::Rotor1: return rotor1;
    case SerialChannel::Rotor2: return rotor2;
  }
  return radio;
}

void setVirtualSerialPortSetting(const QString& value) {
  std::lock_guard<std::mutex> guard(virtualPortMutex());
  virtualPortValue() = value;
}

// Returns a copy, so the caller can go on using it after the mutex is released.
QString virtualSerialPortSetting() {
  std::lock_guard<std::mutex> guard(virtualPortMutex());
  return virtualPortValue();
}

bool serialDescriptorIsOpen(int fd) {
  if (fd < 0) return false;
  struct stat st {};
  if (::fstat(fd, &st) != 0) return false;
  // When a device is unplugged its node is removed while the descriptor stays valid. The link
  // count is then 0, and the port counts as closed although fstat succeeds.
  return st.st_nlink != 0;
}

// Returns a descriptor that the caller must close, or -1 with errno set. Only a failed open counts
// as failure: later problems with the handshake lines, exclusive use or the line settings are
// logged and the descriptor is still returned. The open is non-blocking so that it does not wait
// for a carrier, and O_NOCTTY keeps the port from becoming the program's controlling terminal.
int openSerialPort(const QString& path, int baud, int stopBitsIndex, bool dtr, bool rts, bool debug) {
  const QByteArray p = path.toLocal8Bit();
  if (debug) {
    logf("openSerialPort:try to open:[%s] baud:[%d] exclusive:[%s] blocking:[%s] pseudoTerminal:[%s]", p.constData(),
         baud, "YES", "NO", isVirtualPort(path) ? "YES" : "NO");
  }
  // O_CLOEXEC: a child process (pass script, upload) must never inherit a device.
  const int fd = p.isEmpty() ? -1 : ::open(p.constData(), O_RDWR | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    // An empty path never reaches open, so errno would be left over from something else.
    const int err = p.isEmpty() ? ENOENT : errno;
    logf("openSerialPort: Couldn't Open Port:[%s], Error:[%d - %s]", p.constData(), err, std::strerror(err));
    errno = err;  // the caller's alert names the open's error, not the log's
    return -1;
  }
  if (debug) logf("openSerialPort: Opened:[%s] with fd:[%02d]", p.constData(), fd);
  // Opening a serial port normally raises DTR and RTS, so the wanted levels are set before
  // anything else is done.
  setHandShake(fd, dtr, rts);
  // Makes later opens by other ordinary programs fail while this descriptor is in use. Without it
  // the port still works, only not exclusively.
  if (::ioctl(fd, TIOCEXCL) != 0) {
    logf("openSerialPort:Error setting TIOCEXCL on Port:[%s], Error:[%d - %s]", p.constData(), errno,
         std::strerror(errno));
  } else if (debug) {
    logf("openSerialPort:Set Exclusive on Port:[%s] with fd:[%02d]", p.constData(), fd);
  }
  configureSerialPort(fd, baud, stopBitsIndex, debug);
  return fd;
}

void setHandShake(int fd, bool dtr, bool rts) {
  if (fd < 0) {
    logLine("setHandShake: no file descriptor");
    return;
  }
  // TIOCMSET replaces both lines together, so false actively lowers a line: dtr true with rts
  // false raises DTR and drops RTS in one call.
  int bits = (dtr ? TIOCM_DTR : 0) | (rts ? TIOCM_RTS : 0);
  if (::ioctl(fd, TIOCMSET, &bits) != 0) {
    logf("setHandShake:fd:[%02d] ioctl TIOCMSET, Error:[%d - %s]", fd, errno, std::strerror(errno));
  }
}

// Fills bitsOut with the modem line bits, to be tested with masks such as TIOCM_DTR. Use the value
// only after true.
bool handShakeStatus(int fd, int* bitsOut) {
  if (fd < 0) {
    logLine("handShakeStatus: no file descriptor");
    return false;
  }
  if (!bitsOut) {
    logLine("handShakeStatus: no handshake variable");
    return false;
  }
  if (::ioctl(fd, TIOCMGET, bitsOut) != 0) {
    logf("handShakeStatus:fd:[%02d] ioctl TIOCMSET, Error:[%d - %s]", fd, errno, std::strerror(errno));
    return false;
  }
  return true;
}

// An empty title gives 9600. Otherwise the digits up to the first other character count: "4800
// baud" gives 4800, and "baud" gives 0, which configureSerialPort would replace with 9600.
int popupBaudRate(const QString& selectedTitle) {
  const QString t = selectedTitle.trimmed();
  if (t.isEmpty()) return 9600;
  // The integer value of the title: leading digits, 0 when there are none.
  int value = 0;
  for (QChar c : t) {
    // Tested before each multiplication: the largest value let through is 100000000, which grows
    // to at most 1000000009 and still fits an int.
    if (!c.isDigit() || value > 100000000) break;
    value = value * 10 + c.digitValue();
  }
  return value;
}

void startRadioReadChannel(int fd) { startReadChannel(SerialChannel::Radio, fd); }
void startRotor1ReadChannel(int fd) { startReadChannel(SerialChannel::Rotor1, fd); }
void startRotor2ReadChannel(int fd) { startReadChannel(SerialChannel::Rotor2, fd); }
// Call the matching cancel before closing a descriptor. Unless it is called on the channel's own
// queue, no handler of the cancelled source is still running when it returns.
void cancelRadioReadChannel() { cancelSource(serialReadChannel(SerialChannel::Radio)); }
void cancelRotor1ReadChannel() { cancelSource(serialReadChannel(SerialChannel::Rotor1)); }
void cancelRotor2ReadChannel() { cancelSource(serialReadChannel(SerialChannel::Rotor2)); }

// Also false after a hang-up, because the handler then drops the source itself.
bool readChannelIsRunning(SerialChannel channel) {
  SerialReadChannel& ch = serialReadChannel(channel);
  std::lock_guard<std::mutex> guard(controlMutex());
  return ch.pollSource && !ch.pollSource->isCancelled();
}

int64_t readRadioResponse(int fd, uint8_t* buffer, int64_t maxBytes, int ticks, bool debug) {
  return timedRead(SerialChannel::Radio, fd, buffer, maxBytes, ticks, debug);
}

int64_t readRotor1Response(int fd, uint8_t* buffer, int64_t maxBytes, int ticks, bool debug) {
  return timedRead(SerialChannel::Rotor1, fd, buffer, maxBytes, ticks, debug);
}

int64_t readRotor1ResponseToTerminator(int fd, bool debug, uint8_t terminator) {
  return readToTerminator(SerialChannel::Rotor1, fd, debug, terminator);
}

int64_t readRotor2ResponseToTerminator(int fd, bool debug, uint8_t terminator) {
  return readToTerminator(SerialChannel::Rotor2, fd, debug, terminator);
}

// Takes what has arrived from rotor 2 without waiting and leaves it in junkBuffer as
// zero-terminated text, which is empty when there was nothing.
void readRotor2Response(int fd, bool debug) {
  junkBuffer[0] = 0;
  if (!serialDescriptorIsOpen(fd)) {
    logf("readRotor2Response:Serial port %d closed", fd);
    return;
  }
  SerialReadChannel& ch = serialReadChannel(SerialChannel::Rotor2);
  int64_t taken = 0;
  if (ch.count.load() != 0) {
    if (lockChannel(ch)) {
      // Leaves room for the closing zero byte; if more is waiting, the rest stays in the channel.
      taken = takeFront(ch, junkBuffer, kSerialWorkBufferSize - 1);
      unlockChannel(ch);
    } else if (errorLogsFor(SerialChannel::Rotor2).lockTimeout.admit()) {
      logf("readRotor2Response:fd %d Lock Failed (time out)", fd);
    }
  }
  junkBuffer[taken] = 0;
  if (debug && taken > 0) logf("<+[fd:%d] [%02d] %s", fd, static_cast<int>(taken), formatDebug(junkBuffer, taken).c_str());
}

bool sendRadioCommand(int fd, const uint8_t* bytes, int64_t length, bool debug) {
  return writeCommand(fd, bytes, length, debug, false);
}

// Sends the first length bytes of commandBuffer, which must be filled before the call. A length
// beyond the buffer is cut to its size, so the write never reads past the end.
bool sendRotorCommand(int fd, int64_t length, bool debug) {
  if (length > kSerialWorkBufferSize) length = kSerialWorkBufferSize;
  return writeCommand(fd, commandBuffer, length, debug, true);
}

bool sendRotorText(int fd, const std::string& text, bool debug) {
  // A text that does not fit together with its zero byte is refused whole, because a shortened
  // command could mean something else to the rotor. The zero byte itself is not sent.
  if (text.size() >= static_cast<size_t>(kSerialWorkBufferSize)) return false;
  std::memcpy(commandBuffer, text.data(), text.size());
  commandBuffer[text.size()] = 0;
  return sendRotorCommand(fd, static_cast<int64_t>(text.size()), debug);
}

std::string hexString(const uint8_t* bytes, int64_t count) {
  std::string out;
  if (!bytes || count < 1) return out;
  static const char digits[] = "0123456789ABCDEF";
  // Each byte takes three characters, two digits and a space, so 0x1F 0xA0 becomes "1F A0 ". Bytes
  // that would exceed the debug text size are left out without a mark.
  const int64_t fit = std::min<int64_t>(count, (kSerialDebugTextSize - 1) / 3);
  out.reserve(static_cast<size_t>(fit) * 3);
  for (int64_t i = 0; i < fit; ++i) {
    out += digits[bytes[i] >> 4];
    out += digits[bytes[i] & 0x0F];
    out += ' ';
  }
  return out;
}

// Chooses one form for the whole message. If every byte is printable, CR or LF, it stays text with
// the line ends spelled out: "OK" and CR become "OK<0D>". A single other byte turns everything
// into hex, so "OK" and a zero byte become "4F 4B 00 ".
std::string formatDebug(const uint8_t* bytes, int64_t count) {
  std::string out;
  if (!bytes || count < 1) return out;
  for (int64_t i = 0; i < count; ++i) {
    const uint8_t b = bytes[i];
    // isprint in the C locale: 0x20..0x7E
    if (!(b >= 0x20 && b <= 0x7E) && b != '\r' && b != '\n') return hexString(bytes, count);
  }
  static const char digits[] = "0123456789ABCDEF";
  for (int64_t i = 0; i < count; ++i) {
    const uint8_t b = bytes[i];
    const size_t unit = (b >= 0x20 && b <= 0x7E) ? 1 : 4;
    // Adds a unit only when it fits completely, so a mark such as "<0D>" is never cut in half.
    if (out.size() + unit > static_cast<size_t>(kSerialDebugTextSize - 1)) break;
    if (unit == 1) {
      out += static_cast<char>(b);
    } else {
      out += '<';
      out += digits[b >> 4];
      out += digits[b & 0x0F];
      out += '>';
    }
  }
  return out;
}

// Stop the read channel before this call and forget the descriptor after it, since the system may
// give the same number to the next file opened.
void closeSerialPort(int fd, const QString& label) {
  const QByteArray l = label.toUtf8();
  if (fd == -1) {
    logf("Error closing %s Serial Port %d", l.constData(), fd);
    return;
  }
  logf("Closing %s Serial Port %d", l.constData(), fd);
  logf("Draining Serial Port %d", fd);
  const auto start = Clock::now();
  // Lets the last command leave the port before it is closed, and blocks for as long as that
  // takes. A failed drain is logged and the port is closed all the same.
  if (::tcdrain(fd) != 0) logf("Error waiting for drain, Error:[%d - %s]", errno, std::strerror(errno));
  logf("Drained Serial Port %d, Elapsed %0.3f ms", fd, secondsSince(start) * 1000.0);
  ::close(fd);
}

void closeRotorPort(int fd, const QString& label, int rotCtldPort) {
  // The value can also be a marker or a port number instead of a descriptor, and closing that
  // number could hit an unrelated open file. A rotCtldPort of 0 is not compared, otherwise a real
  // descriptor 0 would match it.
  if (fd == kUdpRotorMarker || (rotCtldPort != 0 && fd == rotCtldPort)) {
    logLine("closeRotorPort:no serial port to close");
    return;
  }
  closeSerialPort(fd, label);
}

void closeRadioPort(int fd, const QString& label, int radioDriver) {
  if (radioDriver == 22) return;  // the UDP radio has no port
  closeSerialPort(fd, label);
}

}  // namespace zm
