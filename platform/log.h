#pragma once
// One-line diagnostics. Every line goes to standard error in a single write (the main program
// redirects standard error into its debug log); tests can capture the bare lines.

#include <QString>

#include <functional>
#include <string>
#include <string_view>

namespace zm {

// Writes one diagnostic line (without its trailing newline).
void logLine(std::string_view line);
void logLine(const QString& line);
inline void logLine(const char* line) { logLine(std::string_view(line)); }

// printf-style form for the C-level code.
void logf(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Test hook: while set, every line is also handed to the callback (from the logging thread).
using LogCapture = std::function<void(const std::string&)>;
void setLogCapture(LogCapture capture);

// Name shown in front of each line on standard error ("zelmora[1234]").
void setLogProgramName(const std::string& name);

}  // namespace zm
