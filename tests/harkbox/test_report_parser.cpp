/*
 * Checks how a received text becomes the fields shown on the window, and how texts are made fit
 * for the log. Most parser tests fill the fields with recognisable old values, pass one text to
 * messsageReceived, which changes the fields in place, and compare the result. This separates
 * three outcomes for a field: set to a new value, emptied, or left as it was. The remaining tests
 * call the helpers directly: the token search, the number reading, the decoding of raw bytes, the
 * escaping and the limiter that thins out repeated log lines.
 */
#include "platform/LogLimiter.h"
#include "harkbox/ReportParser.h"
#include "platform/LogEscape.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <clocale>
#include <map>
#include <string>
#include <vector>

namespace zm {
namespace {

using Field = QString ReportFields::*;

// The one list of text fields, shared by earlierReport and expectFields through pointers to
// members. A field missing here is neither given an old value nor checked. The grey flag and
// theMessage are not in it, so tests look at them separately.
const std::vector<std::pair<std::string, Field>>& namedFields() {
  using F = ReportFields;
  // Built once on the first call, so the returned reference stays valid for the whole run.
  static const std::vector<std::pair<std::string, Field>> all = {
      {"machine", &F::machine},       {"packet_type", &F::packet_type}, {"msg_number", &F::msg_number},
      {"rx_frequency", &F::rx_frequency}, {"tx_frequency", &F::tx_frequency}, {"az_degrees", &F::az_degrees},
      {"el_degrees", &F::el_degrees}, {"band", &F::band},               {"mode", &F::mode},
      {"upmode", &F::upmode},         {"power", &F::power},             {"logged", &F::logged},
      {"dxcc", &F::dxcc},             {"call", &F::call},               {"comment", &F::comment},
      {"statusField", &F::statusField},
  };
  return all;
}

// Every field holds "<name>-old", so a test sees which ones a report changed.
ReportFields earlierReport() {
  // The grey flag and theMessage keep their defaults here, and a test that needs other values sets
  // them itself.
  ReportFields f;
  for (const auto& [name, field] : namedFields()) f.*field = QString::fromStdString(name + "-old");
  return f;
}

// Checks that the fields named in `changed` hold those values and every other field kept its old text.
void expectFields(const ReportFields& f, const std::map<std::string, std::string>& changed) {
  // The loop goes over the fields, not over the map, so a key in the map has to be spelled as in
  // the list: one that matches no field is not looked at. An emptied field must be given as "",
  // since leaving it out means that it kept its old text.
  for (const auto& [name, field] : namedFields()) {
    const auto it = changed.find(name);
    const std::string expected = it != changed.end() ? it->second : name + "-old";
    EXPECT_EQ((f.*field).toStdString(), expected) << "field " << name;
  }
}

TEST(ReportParser, MainProgramRotorReportFillsAndEmptiesItsFields) {
  const QString text =
      "127.0.0.1:9932 msg:00000042 shack [AzEl Rotor Report:Azimuth:123.45, Elevation:12.30, SatName:ISS]";
  ReportFields f = earlierReport();
  // Set beforehand so that a parser clearing the flag for this type would be noticed.
  f.txFrequencyGrey = true;
  messsageReceived(f, text);
  // The frequencies and both modes are not named, so they must still hold their old texts. The
  // window can thus go on showing the last radio report's values beside a new rotor position.
  expectFields(f, {{"statusField", text.toStdString()},
                   {"msg_number", "00000042"},
                   {"machine", "shack"},
                   {"packet_type", "AzEl Rotor Report"},
                   {"az_degrees", "123.45"},
                   {"el_degrees", "12.30"},
                   {"comment", "Satellite:ISS, Azimuth:123.45, Elevation:12.30"},
                   {"band", ""},
                   {"dxcc", ""},
                   {"call", ""},
                   {"power", ""},
                   {"logged", ""}});
  EXPECT_TRUE(f.txFrequencyGrey);  // this type leaves the colour alone
  // Only the bracketed part is stored, without the address, number and machine in front of it.
  EXPECT_EQ(f.theMessage, "[AzEl Rotor Report:Azimuth:123.45, Elevation:12.30, SatName:ISS]");
}

// One report type with the fields it touches, whether set or emptied. Fields not named must keep
// their old text.
struct TypeCase {
  const char* name;
  const char* report;  // what follows "msg:00000007 host "
  std::map<std::string, std::string> changed;  // besides status, number and machine
};

TEST(ReportParser, EveryReportTypeSetsAndEmptiesItsFields) {
  // The types differ in what they clear: a radio report empties the comment but keeps the degrees,
  // while a lookup changes only the type and the comment. For an unknown type the text before the
  // colon becomes the type, and without a colon it is "Unknown". In the placeholder case, filling
  // a template one value at a time with QString::arg would take the "%2" in "A%2B" for the
  // azimuth's place and give "A1.00B".
  const std::vector<TypeCase> cases = {
      {"radio",
       "[Radio Report:RxMHz:14.074, TxMHz:14.076, Band:20m, Mode:FT8, Power:100]",
       {{"packet_type", "Radio Report"}, {"rx_frequency", "14.074"}, {"tx_frequency", "14.076"}, {"band", "20m"},
        {"mode", "FT8"}, {"power", "100"}, {"logged", ""}, {"dxcc", ""}, {"call", ""}, {"comment", ""}}},
      {"spot tune",
       "[SpotTune:RxMHz:7.074, TxMHz:7.074, Band:40m, Mode:FT8]",
       {{"packet_type", "SpotTune"}, {"rx_frequency", "7.074"}, {"tx_frequency", "7.074"}, {"band", "40m"},
        {"mode", "FT8"}, {"power", ""}, {"logged", ""}, {"dxcc", ""}, {"call", ""}, {"comment", ""}}},
      {"log",
       "[Log Report:RxMHz:21.074, TxMHz:21.074, Band:15m, Mode:FT8, Power:50, Call:K1ABC, "
       "logged_time:2024-05-01 12:00:00, dxcc_string:United States]",
       {{"packet_type", "Log Report"}, {"rx_frequency", "21.074"}, {"tx_frequency", "21.074"}, {"band", "15m"},
        {"mode", "FT8"}, {"power", "50"}, {"call", "K1ABC"}, {"logged", "2024-05-01 12:00:00"},
        {"dxcc", "United States"}, {"comment", ""}}},
      {"spot",
       "[Spot Report:RxMHz:14.025, TxMHz:14.027, Band:20m, Mode:CW, dxcc_string:Japan, Call:JA1XYZ, Comment:UP 2]",
       {{"packet_type", "Spot Report"}, {"rx_frequency", "14.025"}, {"tx_frequency", "14.027"}, {"band", "20m"},
        {"mode", "CW"}, {"dxcc", "Japan"}, {"call", "JA1XYZ"}, {"comment", "UP 2"}, {"power", ""},
        {"logged", ""}}},
      {"rotor",
       "[Rotor Report:Bearing:45, LongPath:225, Distance:1234]",
       {{"packet_type", "Rotor Report"}, {"az_degrees", "45"}, {"comment", "Bearing:45, Long Path:225, Distance:1234"},
        {"rx_frequency", ""}, {"tx_frequency", ""}, {"band", ""}, {"mode", ""}, {"dxcc", ""}, {"call", ""},
        {"power", ""}, {"logged", ""}, {"el_degrees", ""}}},
      {"sat radio",
       "[Sat Radio Report:Down Mhz:145.80000, Down Mode:FM, Up MHz:437.80000, Up Mode:FMN, tone:67.0, "
       "ctone:67.0, SatName:ISS]",
       {{"packet_type", "Sat Radio Report"}, {"rx_frequency", "145.80000"}, {"tx_frequency", "437.80000"},
        {"mode", "FM"}, {"upmode", "FMN"}, {"comment", "Satellite:ISS"}, {"band", ""}, {"dxcc", ""}, {"call", ""},
        {"power", ""}, {"logged", ""}}},
      {"lookup",
       "[Lookup Report:Bearing:123]",
       {{"packet_type", "Lookup Report"}, {"comment", "Bearing: 123 degrees"}}},
      {"a key missing from the report empties its field",
       "[Radio Report:RxMHz:3.573, Band:80m]",
       {{"packet_type", "Radio Report"}, {"rx_frequency", "3.573"}, {"tx_frequency", ""}, {"band", "80m"},
        {"mode", ""}, {"power", ""}, {"logged", ""}, {"dxcc", ""}, {"call", ""}, {"comment", ""}}},
      {"a value holding a placeholder stays as sent",
       "[AzEl Rotor Report:Azimuth:1.00, Elevation:2.00, SatName:A%2B]",
       {{"packet_type", "AzEl Rotor Report"}, {"az_degrees", "1.00"}, {"el_degrees", "2.00"},
        {"comment", "Satellite:A%2B, Azimuth:1.00, Elevation:2.00"}, {"band", ""}, {"dxcc", ""}, {"call", ""},
        {"power", ""}, {"logged", ""}}},
      {"unknown type", "[AzEl Rotor Status Report:Rotor parked]", {{"packet_type", "AzEl Rotor Status Report"}}},
      {"no colon", "[hello]", {{"packet_type", "Unknown"}}},
  };
  for (const TypeCase& c : cases) {
    SCOPED_TRACE(c.name);
    const QString text = QStringLiteral("127.0.0.1:9932 msg:00000007 host ") + QString::fromUtf8(c.report);
    // A new set of old values for each case, so nothing set by one report can hide a field missed
    // by the next.
    ReportFields f = earlierReport();
    messsageReceived(f, text);
    // A copy, because the cases are constant and the three entries common to them are added here.
    auto expected = c.changed;
    expected["statusField"] = text.toStdString();
    expected["msg_number"] = "00000007";
    expected["machine"] = "host";
    expectFields(f, expected);
  }
}

TEST(ReportParser, TextsWithoutAReportChangeOnlyTheStatus) {
  // The first text has a proper header, yet number and machine stay as they were: without a
  // bracketed report the header is not taken over. The empty text still replaces the status, with
  // an empty one.
  for (const char* text : {"127.0.0.1:9932 msg:00000001 host no report here", ""}) {
    SCOPED_TRACE(text);
    ReportFields f = earlierReport();
    // Not covered by expectFields, so it gets a value of its own to show that it is kept.
    f.theMessage = "[earlier]";
    messsageReceived(f, QString::fromUtf8(text));
    expectFields(f, {{"statusField", text}});
    EXPECT_EQ(f.theMessage, "[earlier]");
  }
}

TEST(ReportParser, HeaderGivesNumberAndFirstWordOfTheMachine) {
  struct Case {
    const char* text;
    const char* number;
    const char* machine;
  };
  // The machine is the third word of the header, so "Shack Mac mini" gives "Shack" and the other
  // words are dropped. A repeated "msg:" is removed as a whole, which leaves "7".
  const Case cases[] = {
      {"10.0.0.2:9932 msg:00000003 Shack Mac mini [Lookup Report:Bearing:1]", "00000003", "Shack"},
      {"10.0.0.2:9932 msg:msg:7 host [Lookup Report:Bearing:1]", "7", "host"},
      // Two parts only: number and machine keep what they showed.
      {"10.0.0.2:9932 msg:00000004[Lookup Report:Bearing:1]", "msg_number-old", "machine-old"},
      {"[Lookup Report:Bearing:1]", "msg_number-old", "machine-old"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    ReportFields f = earlierReport();
    messsageReceived(f, QString::fromUtf8(c.text));
    EXPECT_EQ(f.msg_number.toStdString(), c.number);
    EXPECT_EQ(f.machine.toStdString(), c.machine);
    // The type is found in the brackets alone, so an incomplete or absent header does not stop the
    // report from being read.
    EXPECT_EQ(f.packet_type, "Lookup Report");
  }
}

TEST(ReportParser, ParseForTokenReadsUpToTheNextCommaOrBracket) {
  struct Case {
    const char* message;
    const char* key;
    const char* value;
  };
  // The value runs from the end of the first match to the nearer of the comma and the bracket, so
  // it cannot contain a comma itself. The empty key needs its own rule: a plain search finds it at
  // position 0, and the result would be "[T:A:1". Since the first match wins, "Mode:" gives FM
  // from "Down Mode:" and never gets to CW.
  const Case cases[] = {
      {"[T:A:1, B:2]", "A:", "1"},
      {"[T:A:1, B:2]", "B:", "2"},              // the last item ends at the "]"
      {"[T:A:1, B:2", "B:", "2"},               // neither "," nor "]": the rest
      {"[T:A:1, B:2]", "C:", ""},               // absent key
      {"[T:A:1, B:2]", "", ""},                 // empty key
      {"[T:A: spaced , B:2]", "A:", " spaced "},  // blanks kept
      {"[T:Down Mode:FM, Mode:CW]", "Mode:", "FM"},  // a short key matches inside a longer one
      {"[T:A:, B:2]", "A:", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.message) + " / " + c.key);
    EXPECT_EQ(parseForToken(QString::fromUtf8(c.message), QString::fromUtf8(c.key)).toStdString(), c.value);
  }
}

TEST(ReportParser, TransmitFrequencyGreyWhenNumericallyEqual) {
  struct Case {
    const char* report;
    bool greyBefore;
    bool greyAfter;
  };
  // Where the type decides the colour, the flag starts as the opposite of the expected result, so
  // doing nothing would fail. For the satellite reports it starts as expected, and the frequencies
  // are chosen so that a comparison would flip it. The pair 0 and -0.5 would look equal if the
  // decimals were cut off.
  const Case cases[] = {
      {"[Radio Report:RxMHz:145.8, TxMHz:145.800, Band:2m, Mode:FM, Power:5]", false, true},
      {"[Radio Report:RxMHz:145.8, TxMHz:145.9, Band:2m, Mode:FM, Power:5]", true, false},
      {"[SpotTune:RxMHz: 7.0, TxMHz:+7]", false, true},
      {"[Log Report:RxMHz:abc, TxMHz:]", false, true},           // no number counts as 0
      {"[Spot Report:RxMHz:14.025 MHz, TxMHz:14.025]", false, true},  // the leading number counts
      {"[Spot Report:RxMHz:0, TxMHz:-0.5]", true, false},
      // Other types leave the colour as it was, even with different frequencies.
      {"[Sat Radio Report:Down Mhz:145.80000, Up MHz:437.80000]", true, true},
      {"[Sat Radio Report:Down Mhz:145.80000, Up MHz:145.80000]", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.report);
    ReportFields f;
    f.txFrequencyGrey = c.greyBefore;
    messsageReceived(f, QStringLiteral("127.0.0.1:9932 msg:00000001 host ") + QString::fromUtf8(c.report));
    EXPECT_EQ(f.txFrequencyGrey, c.greyAfter);
  }
}

TEST(ReportParser, NumbersDoNotDependOnTheLocale) {
  const char* before = std::setlocale(LC_NUMERIC, nullptr);
  // Copied at once, because a later setlocale call may overwrite the text the pointer refers to.
  const std::string saved = before ? before : "C";
  // A failed call leaves the locale unchanged, so there is nothing to restore before skipping.
  if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8")) GTEST_SKIP() << "de_DE.UTF-8 locale not installed";
  // The German locale has a decimal comma. A reading that followed it, as strtod does, would give
  // 145 here and 145.8 for the next line.
  EXPECT_DOUBLE_EQ(numericValue("145.8"), 145.8);
  EXPECT_DOUBLE_EQ(numericValue("145,8"), 145.0);
  // The locale belongs to the whole process, so later tests would inherit it. The checks above use
  // EXPECT, which goes on after a failure and so still reaches this line.
  std::setlocale(LC_NUMERIC, saved.c_str());
}

TEST(ReportParser, ReceivedTextStopsAtNulAndReadsUtf8) {
  // The two bytes c3 b6 are one letter in UTF-8, so reading them byte by byte would give two wrong
  // characters.
  const char bytes[] = "00000001 K\xc3\xb6nig [Lookup Report:Bearing:1]\0trailing";
  // The size leaves out only the terminator the compiler adds. The zero byte in the middle and
  // "trailing" are still within it, so it is the function that has to stop there.
  const QString text = receivedText("192.0.2.1", 9932, bytes, sizeof bytes - 1);
  EXPECT_EQ(text, QString::fromUtf8("192.0.2.1:9932 msg:00000001 K\xc3\xb6nig [Lookup Report:Bearing:1]"));
}

TEST(ReportParser, LogTextsStayOnOneLine) {
  // The backslash is doubled as well. Otherwise a sender's literal backslash and n would look the
  // same in the log as an escaped line break.
  EXPECT_EQ(escapedForLog("a\nb\r\t\x01\\"), "a\\nb\\r\\t\\x01\\\\");
  // Unicode line breaks and bidirectional overrides, which a log reader would honour, are escaped too;
  // other non-ASCII text stays as sent.
  const struct {
    char16_t c;
    const char* escaped;
  } unicode[] = {{0x0085, "\\u0085"}, {0x009b, "\\u009b"}, {0x2028, "\\u2028"}, {0x2029, "\\u2029"},
                 {0x202e, "\\u202e"}, {0x202a, "\\u202a"}, {0x2066, "\\u2066"}, {0x2069, "\\u2069"}};
  // Each character stands in the middle of a call, so the check also shows that its neighbours are
  // untouched. 0x009b is neither a line break nor an override but a control character that
  // terminals can take as the start of a control sequence.
  for (const auto& u : unicode) {
    const QString text = QStringLiteral("K1") + QChar(u.c) + QStringLiteral("ABC");
    EXPECT_EQ(escapedForLog(text), QStringLiteral("K1") + QLatin1String(u.escaped) + QStringLiteral("ABC"))
        << unsigned(u.c);
  }
  EXPECT_EQ(escapedForLog(QString::fromUtf8("K\xc3\xb6nig \xe2\x82\xac")), QString::fromUtf8("K\xc3\xb6nig \xe2\x82\xac"));
  ReportFields f;
  // In the description the values stand between quotes, so a quote inside one has to be escaped
  // too, or the value would seem to end after K1.
  f.call = "K1\"X\nY";
  const QString line = describeFields(f);
  EXPECT_TRUE(line.contains("call=\"K1\\\"X\\nY\""));
  EXPECT_FALSE(line.contains('\n'));
}

TEST(LogLimiter, AFloodIsLoggedAFewTimesAWindowAndSummarisedAfterwards) {
  // Allows three logged lines in a window of 1.0 second.
  LogLimiter limiter("socketCallback:", "datagrams", 3, 1.0);
  int logged = 0;
  QStringList summaries;
  // Spreads the calls evenly from the start time up to, but not including, the end time. The
  // limiter takes its time from the argument, so no real waiting is needed.
  auto feed = [&](double from, double to, int count) {
    for (int i = 0; i < count; ++i) {
      const auto v = limiter.admit(from + (to - from) * i / count);
      logged += v.log;
      if (!v.summary.isEmpty()) summaries << v.summary;
    }
  };
  // The calls run from 0 to 0.8991, all inside the first window: three are logged and 997 held
  // back. The summary does not appear yet, because it is given out with the first call after the
  // window.
  feed(0.0, 0.9, 1000);  // a flood within one window
  EXPECT_EQ(logged, 3);
  EXPECT_TRUE(summaries.isEmpty());
  feed(1.0, 1.1, 1);  // the next window opens with the summary of the last
  EXPECT_EQ(logged, 4);
  ASSERT_EQ(summaries.size(), 1);
  // 1000 calls less the 3 logged ones make 997. The 0.9 s is the rounded time the flood lasted,
  // not the full length of the window.
  EXPECT_TRUE(summaries[0].startsWith("socketCallback:997 more datagrams not logged in 0.9 s")) << summaries[0].toStdString();
  // Three calls at 5.0, 5.17 and 5.33 just fill the allowance, taking the total from 4 to 7. The
  // window before had a single call and held nothing back, so no second summary is added.
  feed(5.0, 5.5, 3);  // a quiet rate is logged whole, with nothing to summarise
  EXPECT_EQ(logged, 7);
  EXPECT_EQ(summaries.size(), 1);
  // Still inside the window that began at 5.0 and has used up its three lines, so all five calls
  // are held back.
  feed(5.6, 5.7, 5);
  // With no further call to open a new window, only a flush brings out the last count. It also
  // clears that count, so a second flush gives an empty text.
  EXPECT_TRUE(limiter.flush().startsWith("socketCallback:5 more datagrams not logged"));
  EXPECT_EQ(limiter.flush(), "");
}

}  // namespace
}  // namespace zm
