#pragma once
// The program's long version text and the version of the running system.

#include <QString>

#include <cstdint>

namespace zm {

// "v" followed by the running program's version (its Qt application version, else the suite's).
QString displayLongVersionString();

// Major, minor and patch of the running system: the distribution's VERSION_ID from /etc/os-release,
// else the kernel release from uname. All three 0 when neither can be read. Null pointers are skipped.
void getOSVersion(int64_t* major, int64_t* minor, int64_t* patch);

// The system's name for the log ("Debian GNU/Linux"): NAME from /etc/os-release, else uname's sysname.
QString osName();

// Reads "KEY=value" or KEY="value" from os-release text; empty when the key is absent.
QString osReleaseValue(const QString& osReleaseText, const QString& key);

// Up to three leading dot-separated numbers of a version text ("12", "6.1.0-18-amd64" -> 6, 1, 0).
// False when the text does not begin with a digit; missing parts are 0.
bool parseVersionTriple(const QString& text, int64_t* major, int64_t* minor, int64_t* patch);

}  // namespace zm
