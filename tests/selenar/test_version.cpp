// The long version text and the system version parsing.

#include "platform/version.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

namespace zm {
namespace {

TEST(Version, LongVersionIsTheProgramsVersionAfterAV) {
  // The expected text is worked out from the application's version, with the built-in one as
  // fallback, so the test holds whether or not the test binary sets a version.
  EXPECT_EQ(displayLongVersionString(), QString("v") + (QCoreApplication::applicationVersion().isEmpty()
                                                            ? QString(ZM_VERSION_SHORT)
                                                            : QCoreApplication::applicationVersion()));
  EXPECT_TRUE(displayLongVersionString().startsWith("v"));
}

TEST(Version, OsReleaseValues) {
  const QString text =
      "PRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\nNAME=\"Debian GNU/Linux\"\nVERSION_ID=\"12\"\n"
      "ID=debian\nVERSION_CODENAME='bookworm'\n";
  // The key must match from the start of a line: PRETTY_NAME comes first in the text and also ends
  // in NAME.
  EXPECT_EQ(osReleaseValue(text, "NAME"), "Debian GNU/Linux");
  EXPECT_EQ(osReleaseValue(text, "VERSION_ID"), "12");
  EXPECT_EQ(osReleaseValue(text, "ID"), "debian");
  EXPECT_EQ(osReleaseValue(text, "VERSION_CODENAME"), "bookworm");
  EXPECT_EQ(osReleaseValue(text, "VERSION"), "");  // VERSION_ID is not VERSION
}

TEST(Version, VersionTriples) {
  struct Case {
    const char* text;
    bool ok;
    int64_t major, minor, patch;
  };
  // Missing parts become 0, a fourth number is dropped, and reading stops at the dash of a kernel
  // release. "04" is read as 4. A text without a leading number fails.
  const Case cases[] = {
      {"12", true, 12, 0, 0},
      {"22.04", true, 22, 4, 0},
      {"6.1.0-18-amd64", true, 6, 1, 0},
      {"3.19.1.5", true, 3, 19, 1},
      {"5.", true, 5, 0, 0},
      {"", false, 0, 0, 0},
      {"rolling", false, 0, 0, 0},
  };
  for (const Case& c : cases) {
    // Starting from -1 shows that missing parts are really written as 0 and not just left alone.
    int64_t a = -1, b = -1, p = -1;
    EXPECT_EQ(parseVersionTriple(c.text, &a, &b, &p), c.ok) << c.text;
    if (!c.ok) continue;
    EXPECT_EQ(a, c.major) << c.text;
    EXPECT_EQ(b, c.minor) << c.text;
    EXPECT_EQ(p, c.patch) << c.text;
  }
}

TEST(Version, TheRunningSystemHasAVersion) {
  int64_t a = 0, b = 0, p = 0;
  getOSVersion(&a, &b, &p);
  EXPECT_GT(a, 0);  // os-release or uname always answers on Linux
  EXPECT_FALSE(osName().isEmpty());
  // Passes by returning: null places must be skipped.
  getOSVersion(nullptr, nullptr, nullptr);  // places are optional
}

}  // namespace
}  // namespace zm
