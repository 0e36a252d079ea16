#pragma once
// What every fuzz target shares: the process set up as the programs set it up (C numeric locale),
// the input as Qt bytes, and a private scratch folder for readers that only take a path.

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>

namespace zm::fuzz {

inline QByteArray bytesOf(const uint8_t* data, size_t size) {
  return QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
}

// A path in this process's own 0700 scratch folder (made once, removed at exit).
QString scratchPath(const char* fileName);
// Replaces the file's contents; false when it could not be written.
bool writeScratch(const QString& path, const uint8_t* data, size_t size);

// Ends the run with a report naming the broken promise (a finding, like a sanitizer report).
[[noreturn]] void fail(const char* what);

}  // namespace zm::fuzz

#define ZM_FUZZ_CHECK(condition) \
  do {                           \
    if (!(condition)) ::zm::fuzz::fail(#condition); \
  } while (0)
