// The encoders against the frames an independent encoder (hamlib's rigctl) writes for the same
// settings; the reference file is made by tests/tools/radio_reference/make_radio_reference.py.

#include "station/radio/FrequencyRules.h"
#include "station/radio/IcomCiv.h"
#include "station/radio/TextCat.h"
#include "station/radio/YaesuCat.h"

#include "test_radio_support.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QStringList>

namespace zm {
namespace {

using test::hexOf;
using test::ScriptedLink;

// Replays rigctl settings through our encoders and compares the first frame written, as hex or
// text, with the one in the reference file. Each line there has four tab-separated fields, of
// which the family, the command and the expected frame are used. Tones arrive in tenths of a
// hertz, so 885 becomes 88.5 before the index lookup.
int toneIndexOfTenths(int driver, long tenths) {
  return ToneToIndex(driver, "reference", false, double(tenths) / 10.0);
}

// The first frame our encoder writes for a rigctl setting.
std::string encode(const std::string& family, const QStringList& command) {
  ScriptedLink link;
  const QString what = command.value(0);
  const QString arg = command.value(1);
  if (family == "civ") {
    // The address is part of each frame, so the reference frames have to be made for 60 as well.
    const Civ civ{link, 0x60, false};
    if (what == "F") SetIcomFrequency(civ, arg.toLongLong());
    if (what == "C") SetIcomTone(civ, toneIndexOfTenths(15, arg.toLong()));
    if (what == "O") SetIcomDuplexOffset(civ, arg.toLongLong());
    if (what == "R") SetIcomDup(civ, arg == "-");
    if (what == "M") SetIcomMode(civ, arg == "CW" ? kCivCW : arg == "USB" ? kCivUSB : kCivFM);
    return link.writes.empty() ? "" : hexOf(link.writes.front());
  }
  if (family == "yaesu" && what == "F") {
    const YaesuFrame f = yaesuFrequencyFrame(0x01, arg.toLongLong());
    return hexOf(Bytes(f.begin(), f.end()));
  }
  if (family == "kenwood" && what == "C") {
    // The tone command is picked out by its TN prefix, as the call may write others around it.
    Do790Tone(link, toneIndexOfTenths(20, arg.toLong()));
    for (const std::string& w : link.textWrites())
      if (w.rfind("TN", 0) == 0) return w;
  }
  // An unknown family or setting ends up here and fails against its expected frame instead of
  // being skipped.
  return "";
}

TEST(RadioReference, EncodersMatchHamlib) {
  QFile file(QStringLiteral(ZM_SOURCE_DIR "/tests/tools/radio_reference/radio_reference.txt"));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly | QIODevice::Text));
  int cases = 0;
  while (!file.atEnd()) {
    const QString line = QString::fromUtf8(file.readLine()).trimmed();
    if (line.isEmpty()) continue;
    const QStringList fields = line.split('\t');
    ASSERT_EQ(fields.size(), 4) << line.toStdString();
    const std::string family = fields[0].toStdString();
    const QStringList command = fields[2].split(' ');
    EXPECT_EQ(encode(family, command), fields[3].toStdString()) << line.toStdString();
    ++cases;
  }
  // Guards against an empty or cut-off file, with which the loop would pass without comparing
  // much.
  EXPECT_GE(cases, 15);
}

}  // namespace
}  // namespace zm
