/*
 * Registers a callback with the platform log that appends lines to a mutex-guarded list, which
 * tests can query or clear meanwhile.
 */
#pragma once
// Collects the log lines written while it lives.

#include "platform/log.h"

#include <mutex>
#include <string>
#include <vector>

namespace zm::test {

class LogCapture {
 public:
  LogCapture() {
    // The callback holds this, so the object must stay at its address until the destructor
    // unregisters it.
    setLogCapture([this](const std::string& line) {
      std::lock_guard<std::mutex> lock(mutex_);
      lines_.push_back(line);
    });
  }
  ~LogCapture() { setLogCapture(nullptr); }

  std::vector<std::string> lines() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return lines_;
  }
  // Lines containing the text.
  int count(const std::string& text) const {
    std::lock_guard<std::mutex> lock(mutex_);
    int n = 0;
    // Counts lines, not occurrences: "a a" adds 1 for "a"; an empty text matches every line.
    for (const auto& l : lines_)
      if (l.find(text) != std::string::npos) ++n;
    return n;
  }
  bool contains(const std::string& text) const { return count(text) > 0; }
  void clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    lines_.clear();
  }

 private:
  // Mutable so the const readers can lock it.
  mutable std::mutex mutex_;
  std::vector<std::string> lines_;
};

}  // namespace zm::test
