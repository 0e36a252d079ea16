#include "platform/log.h"

#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <ctime>
#include <mutex>
#include <vector>

namespace zm {
namespace {

std::mutex& captureMutex() {
  static std::mutex m;
  return m;
}

LogCapture& capture() {
  static LogCapture c;
  return c;
}

std::string& programName() {
  static std::string name = "zelmora";
  return name;
}

std::string timestamp() {
  using namespace std::chrono;
  const auto now = system_clock::now();
  const std::time_t secs = system_clock::to_time_t(now);
  const auto millis = duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000;
  std::tm local{};
  localtime_r(&secs, &local);
  char buf[64];
  const size_t n = std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &local);
  std::snprintf(buf + n, sizeof buf - n, ".%03d", static_cast<int>(millis));
  return buf;
}

// Bytes of the text written before an error stopped it.
size_t writeAll(int fd, const std::string& text) {
  const char* p = text.data();
  size_t left = text.size();
  while (left > 0) {
    const ssize_t w = ::write(fd, p, left);
    if (w < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (w == 0) break;
    p += w;
    left -= static_cast<size_t>(w);
  }
  return text.size() - left;
}

// Lines go out one at a time; a line cut short by a full disk is ended before the next one, so a
// later line never runs on from a cut one.
std::mutex& writeMutex() {
  static std::mutex m;
  return m;
}
bool gLineOpen = false;  // under writeMutex

void writeLine(const std::string& line) {
  std::lock_guard<std::mutex> lock(writeMutex());
  const bool ending = gLineOpen;
  const std::string out = ending ? "\n" + line : line;
  const size_t written = writeAll(STDERR_FILENO, out);
  if (written == out.size()) {
    gLineOpen = false;
  } else if (written == 0) {
    gLineOpen = ending;
  } else {
    // Only the line feed that ended the earlier line went out: nothing of this line is there.
    gLineOpen = !(ending && written == 1);
    // Try at once to end the piece; when even that fails the next line starts with it.
    if (gLineOpen && writeAll(STDERR_FILENO, "\n") == 1) gLineOpen = false;
  }
}

}  // namespace

void logLine(std::string_view line) {
  std::string bare(line);
  while (!bare.empty() && bare.back() == '\n') bare.pop_back();

  std::string out = timestamp();
  out += ' ';
  out += programName();
  out += '[';
  out += std::to_string(::getpid());
  out += "] ";
  out += bare;
  out += '\n';
  writeLine(out);

  LogCapture hook;
  {
    std::lock_guard<std::mutex> lock(captureMutex());
    hook = capture();
  }
  if (hook) hook(bare);
}

void logLine(const QString& line) { logLine(std::string_view(line.toStdString())); }

void logf(const char* format, ...) {
  va_list args;
  va_start(args, format);
  va_list copy;
  va_copy(copy, args);
  const int needed = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  std::vector<char> buf(needed > 0 ? static_cast<size_t>(needed) + 1 : 1);
  std::vsnprintf(buf.data(), buf.size(), format, args);
  va_end(args);
  logLine(std::string_view(buf.data()));
}

void setLogCapture(LogCapture c) {
  std::lock_guard<std::mutex> lock(captureMutex());
  capture() = std::move(c);
}

void setLogProgramName(const std::string& name) { programName() = name; }

}  // namespace zm
