// The HamCall tag-byte reply: line cleaning, error and not-found lines, and the tags of the record line.

#include "contacts/callbook/HamCallRecord.h"

#include <QFile>
#include <gtest/gtest.h>

namespace zm {
namespace {

TEST(HamCallRecord, LineCleaning) {
  struct Case {
    const char* line;
    const char* clean;
  } cases[] = {
      {"<b>K1ABC</b>", "K1ABC"},
      {"> <b>K1ABC</b>", "> <b>K1ABC</b>"},  // the first ">" has no "<" before it: markup stays
      {"A&amp;B", "AB"},
      {"x{y", "x"},
      {"a{b}c", "ac"},
      {"junk}rest{more}", "rest"},
      {"a<<b>c", "a<c"},
      {"{<i>}", ""},
      {"plain", "plain"},
      {"<a<b>c>", ""},  // nested: innermost first, then the outer one
      {"{x}<b>K1ABC</b>&nbsp;{y", "K1ABC"},
      {"a{>}<b>c", "ac"},  // the ">" that stopped markup removal went with the braces
      {"x}<b>y", "y"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(cleanHamCallLine(c.line).toStdString(), c.clean) << c.line;
}

TEST(HamCallRecord, CraftedLinesCleanInOnePass) {
  // Lines of the format's longest length, made of thousands of spans each, nested or in a row.
  const int spans = HamCallRecord::kMaxLineLength / 3;
  const QByteArray nested = QByteArray(spans, '<') + QByteArray(spans, '>');
  EXPECT_EQ(cleanHamCallLine(nested), "");
  const QByteArray inRow = QByteArray("<b>").repeated(spans / 2) + "K1ABC" + QByteArray("&a;").repeated(spans / 2);
  EXPECT_EQ(cleanHamCallLine(inRow), "K1ABC");
  const QByteArray braces = QByteArray("{").repeated(spans) + "x" + QByteArray("}").repeated(spans - 1);
  EXPECT_EQ(cleanHamCallLine(braces), "") << "the one brace left open cuts the line";
  // A whole reply of such lines: the record line after them is still found.
  const QByteArray filler = QByteArray("<b>x</b>&a;").repeated(spans).left(HamCallRecord::kMaxLineLength);
  QByteArray reply;
  for (int i = 0; i < 50; ++i) reply += filler + "\n";
  reply += "K1ABC\xbf" "Hartford\n";
  HamCallRecord r;
  ASSERT_TRUE(r.parseHamCallBuffer(reply.constData(), "K1ABC"));
  EXPECT_EQ(r.city(), "Hartford");
}

TEST(HamCallRecord, ErrorsAndMissingBuffers) {
  HamCallRecord r;
  EXPECT_FALSE(r.parseHamCallBuffer(nullptr, "K1ABC"));
  EXPECT_EQ(r.comments(), "Buffer Error");
  EXPECT_FALSE(r.parseHamCallBuffer("", "K1ABC"));
  EXPECT_EQ(r.comments(), "Buffer Error");

  EXPECT_FALSE(r.parseHamCallBuffer("\n\nERROR: bad login\n", "K1ABC"));
  EXPECT_EQ(r.comments(), "HamCall Error: ERROR: bad login");

  // A record line holding "error" anywhere counts as an error report.
  EXPECT_FALSE(r.parseHamCallBuffer("\xb5K1ABC\xbcTerror Rd\n", "K1ABC"));
  EXPECT_TRUE(r.call().isNull());
}

TEST(HamCallRecord, NotFoundAndSubstringSearch) {
  HamCallRecord r;
  EXPECT_TRUE(r.parseHamCallBuffer("header\nK1ABC NOT FOUND\n", "k1abc"));
  EXPECT_TRUE(r.call_NotFound());
  EXPECT_EQ(r.comments(), "HamCall: K1ABC NOT FOUND");

  HamCallRecord first;
  EXPECT_TRUE(first.parseHamCallBuffer("\xb5K1ABC\xb8" "ANN\n\xb5K1AB\xb8" "BOB\n", "K1AB"));
  EXPECT_FALSE(first.call_NotFound());
  EXPECT_EQ(first.call(), "K1ABC");  // substring match; the first matching line wins
  EXPECT_EQ(first.first_name(), "ANN");

  HamCallRecord noTags;
  EXPECT_TRUE(noTags.parseHamCallBuffer("<b>K1ABC</b>\n", "K1ABC"));
  EXPECT_TRUE(noTags.call().isNull());
  EXPECT_EQ(noTags.comments(), "");

  HamCallRecord absent;
  EXPECT_TRUE(absent.parseHamCallBuffer("one\ntwo\n", "K1ABC"));
  EXPECT_FALSE(absent.call_NotFound());
}

TEST(HamCallRecord, TagsOfTheRecordLine) {
  HamCallRecord r;
  ASSERT_TRUE(r.parseHamCallBuffer("\xb5K1ABC\xb7" "CK1ABC\xc3" "20030417\xb5K1ABD\xc2" "1961\xd6" "555-1234\n", "K1AB"));
  EXPECT_EQ(r.call(), "K1ABD");  // a repeated tag leaves the last value
  EXPECT_EQ(r.dfi(), "2003-04-17");
  EXPECT_EQ(r.dob(), "1961");  // too short for the dashes: kept as sent
  EXPECT_EQ(r.comments(), "Club:CK1ABC, First Issued:2003-04-17, TEL:555-1234");

  struct Code {
    char code;
    const char* comment;
  } codes[] = {{'A', "International"},      {'I', "U.S. Individual"}, {'W', "LoTW"},
               {'D', "FCC Delete:Dx"},      {'L', "FCC Delete Requested:Lx"},
               {'M', "Military:Mx"},        {'Q', "SK in QST:Qx"},    {'R', "Races:Rx"},
               {'V', "Vanity:Vx"},          {'X', "Cross Reference:Xx"}, {'Z', "Internal:Zx"},
               {'-', "Not in FCC DB:-x"},   {'B', ""}};
  for (const Code& c : codes) {
    HamCallRecord s;
    const QByteArray line = QByteArray("K1ABC\xb7") + c.code + "x\n";
    ASSERT_TRUE(s.parseHamCallBuffer(line.constData(), "K1ABC"));
    EXPECT_EQ(s.comments().toStdString(), c.comment) << c.code;
  }
}

TEST(HamCallRecord, FixtureReply) {
  QFile file(ZM_FIXTURES_DIR "/contacts/callbook/hamcall_k1abc.dat");
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray reply = file.readAll();
  HamCallRecord r;
  ASSERT_TRUE(r.parseHamCallBuffer(reply.constData(), "K1ABC"));
  EXPECT_EQ(r.call(), "K1ABC");
  EXPECT_EQ(r.license_class(), "E");
  EXPECT_EQ(r.first_name(), "ANNA");
  EXPECT_EQ(r.middle_name(), "M");
  EXPECT_EQ(r.last_name(), "EXAMPLE");
  EXPECT_EQ(r.suffix(), "JR");
  EXPECT_EQ(r.street(), "12 ELM ST");
  EXPECT_EQ(r.city(), "WEST HARTFORD");
  EXPECT_EQ(r.state(), "CT");
  EXPECT_EQ(r.zip(), "06107");
  EXPECT_EQ(r.dob(), "1961-04-05");
  EXPECT_EQ(r.dex(), "2033-04-17");
  EXPECT_EQ(r.county(), "HARTFORD");
  EXPECT_EQ(r.latitude(), "41.7621");
  EXPECT_EQ(r.longitude(), "-72.742");
  EXPECT_EQ(r.grid(), "FN31PR");
  EXPECT_EQ(r.previous_call(), "KA1XYZ");
  EXPECT_EQ(r.email(), "k1abc@example.org");
  EXPECT_EQ(r.qsl_manager(), "W1QSL");
  EXPECT_EQ(r.postal_country(), "USA");
  EXPECT_EQ(r.web(), "https://example.org/k1abc");
  EXPECT_EQ(r.ten_ten(), "12345");
  EXPECT_EQ(r.iota(), "NA-046");
  EXPECT_EQ(r.cq(), "5");
  EXPECT_EQ(r.itu(), "8");
  EXPECT_EQ(r.continent(), "NA");
  EXPECT_EQ(r.comments(),
            "U.S. Individual, First Issued:2003-04-17, Expires:2033-04-17, Prev Class:N, FISTS:4321");
}

TEST(HamCallRecord, LongLinesAndTokenScan) {
  EXPECT_EQ(scanForToken(nullptr), 0);
  EXPECT_EQ(scanForToken(""), 0);
  EXPECT_EQ(scanForToken("abc\xb5x"), 3);
  const QByteArray huge(70000, 'a');
  EXPECT_EQ(scanForToken(huge.constData()), 65535);

  // A record line beyond the format's limit is read only up to it, and never past its end.
  QByteArray line = "\xb5K1ABC\xb8" + QByteArray(40000, 'N') + "\xba" "LATE\n";
  HamCallRecord r;
  ASSERT_TRUE(r.parseHamCallBuffer(line.constData(), "K1ABC"));
  EXPECT_EQ(r.first_name().size(), HamCallRecord::kMaxLineLength - 7);
  EXPECT_TRUE(r.last_name().isNull());
}

}  // namespace
}  // namespace zm
