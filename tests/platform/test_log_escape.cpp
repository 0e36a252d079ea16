// A device's reply bytes in a log line: nothing in them can end the line, start another or send the
// terminal control sequences.

#include "platform/LogEscape.h"

#include <gtest/gtest.h>

using namespace zm;

TEST(LogEscape, DeviceBytesAreWrittenSoTheyStayOnOneLine) {
  const struct {
    const char* bytes;
    std::size_t max;
    const char* logged;
  } cases[] = {
      {"AZ=180 EL=045", 64, "AZ=180 EL=045"},
      {"?>\nzelmora: forged\r", 64, "?>\\nzelmora: forged\\r"},
      {"\x1b[2J\x07\t\\", 64, "\\x1b[2J\\x07\\t\\\\"},
      {"\xc3\xa9\x7f", 64, "\\xc3\\xa9\\x7f"},
      {"abcdef", 3, "abc"},  // a reply without its end stops at the bound
      {"ab\0cd", 64, "ab"},
      {"", 64, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(escapedBytesForLog(c.bytes, c.max), c.logged) << c.logged;
  EXPECT_EQ(escapedBytesForLog(nullptr, 10), "");
}
