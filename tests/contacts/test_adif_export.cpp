// One contact record as an ADIF record: field order and texts, mode mapping, QSL fields, positions,
// SIG references, tagged comments, and what happens without tables or DXCC data.

#include "contacts/qso/AdifExport.h"

#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

namespace zm {
namespace {

// The trailing Z makes Qt read the text as UTC; without it the time would be taken as local and
// shifted by the machine's zone.
QDateTime utc(const char* text) { return QDateTime::fromString(text, Qt::ISODate).toUTC(); }

class AdifExport : public ::testing::Test {
 protected:
  std::shared_ptr<const AdifModeTables> tables = makeADIFModeTables();
  // A loaded entity snapshot in miniature: 291 is in North America, other ids are known but have
  // no continent. Passing no lookup at all is the separate not-loaded case.
  DxccContinentLookup continents = [](int id) -> std::optional<QString> {
    return id == 291 ? QStringLiteral("NA") : QStringLiteral("");
  };

  // The exporter writes to a C stream, so the record is collected in memory. buffer and size are
  // final after fclose(), and the buffer must then be released with free(). Passing the size lets
  // a NUL in the output survive into the text, where the NUL test can see it.
  QString exported(const QSOObject& q, const AdifModeTables* t, const DxccContinentLookup* c) {
    char* buffer = nullptr;
    size_t size = 0;
    FILE* stream = open_memstream(&buffer, &size);
    exportAdifQSO(stream, q, t, c);
    std::fclose(stream);
    const QString text = QString::fromLatin1(buffer, static_cast<qsizetype>(size));
    std::free(buffer);
    return text;
  }
  QString exported(const QSOObject& q) { return exported(q, tables.get(), &continents); }

  static QSOObject minimal(const char* call = "K1ABC") {
    QSOObject q;
    q.setCall(call);
    return q;
  }
};

TEST_F(AdifExport, FullRecordInFieldOrder) {
  QSOObject q;
  q.setCall("W1AW");
  q.setFirst_name("Hiram");
  q.setLast_name("Maxim");
  q.setCity("Newington");
  q.setState("CT");
  q.setCounty("Hartford");
  q.setStreet("225 Main St");
  q.setZip("06111");
  q.setPostal_country("USA");
  q.setQso_start(utc("2024-01-15T12:34:56Z"));
  q.setQso_done(utc("2024-01-15T12:40:00Z"));
  q.setSatellite("AO-91");
  q.setTx_frequency(435.25);
  q.setRx_frequency(145.96);
  q.setBand_tx("70CM");
  q.setBand_rx("2M");
  q.setMode("usb");
  q.setPower(5);
  q.setAzimuth(123.5);
  q.setElevation(10);
  q.setRst_sent("59");
  q.setRst_received("57");
  q.setQsl_via("W1XYZ");
  q.setQsl_sent("y");
  q.setQsl_received("LoTW:20240120 CardC:20240201");
  q.setDxcc_id(291);
  q.setDxcc_country("United States");
  q.setCq_zone("5");
  q.setItu("8");
  q.setSkcc("1234");
  q.setPota("K-0001");
  q.setSota("W1/HA-001");
  q.setMy_sota("W1/XX-002");
  q.setStx_numeric(3);
  q.setGrid("FN31,FN32");
  q.setLatitude(41.5);
  q.setLongitude(-72.75);
  q.setDistance(1234.5);
  q.setMy_grid("FN42");
  q.setMy_call("K1XYZ");
  q.setMy_rig("IC-9700");
  q.setEmail("w1aw@example.org");
  q.setExt_val_1("Middlesex");
  q.setComments("Nice STATION_CALLSIGN:K1XYZ/P, MY_STATE:MA");

  // Lengths count CR and LF as two characters: the address is 17+2, 11+2, 9+2, 8+2 and 3, which
  // makes 56. Latitude 41.5 becomes 41 degrees and 0.5 x 60 = 30.000 minutes. GRIDSQUARE takes the
  // first locator of the list, VUCC_GRIDS the whole list. Tagged values stay in COMMENT and are
  // also written as fields of their own.
  const QString expected =
      "<CALL:4>W1AW<NAME:11>Hiram Maxim<QTH:9>Newington<STATE:2>CT<CNTY:11>CT,Hartford"
      "\n<ADDRESS:56>Hiram Maxim, W1AW\r\n225 Main St\r\nNewington\r\nCT 06111\r\nUSA\n"
      "<QSO_DATE:8>20240115<TIME_ON:6>123456<QSO_DATE_OFF:8>20240115<TIME_OFF:6>124000"
      "<FREQ_RX:6>145.96<FREQ:6>435.25<BAND:4>70CM<BAND_RX:2>2M<MODE:3>SSB<SUBMODE:3>USB"
      "<TX_PWR:1>5<ANT_AZ:5>123.5<ANT_EL:2>10<SAT_NAME:5>AO-91<PROP_MODE:3>SAT"
      "<RST_SENT:2>59<RST_RCVD:2>57<QSL_VIA:5>W1XYZ<QSL_SENT:1>Y"
      "<LOTW_QSL_RCVD:1>Y<LOTW_QSLRDATE:8>20240120<QSL_RCVD:1>Y<QSLRDATE:8>20240201"
      "<DXCC:3>291<COUNTRY:13>United States<CONT:2>NA<CQZ:1>5<ITUZ:1>8<SKCC:4>1234"
      "<POTA_REF:6>K-0001<SIG:4>POTA<SIG_INFO:6>K-0001<SOTA_REF:9>W1/HA-001"
      "<MY_SOTA_REF:9>W1/XX-002<MY_SIG:4>SOTA<MY_SIG_INFO:9>W1/XX-002<STX:1>3"
      "<GRIDSQUARE:4>FN31<VUCC_GRIDS:9>FN31,FN32<LAT:11>N041 30.000<LON:11>W072 45.000<DISTANCE:6>1234.5"
      "<MY_GRIDSQUARE:4>FN42<OPERATOR:5>K1XYZ<MY_RIG:7>IC-9700<EMAIL:16>w1aw@example.org<MY_CNTY:9>Middlesex"
      "<COMMENT:42>Nice STATION_CALLSIGN:K1XYZ/P, MY_STATE:MA<STATION_CALLSIGN:7>K1XYZ/P<MY_STATE:2>MA"
      "<EOR>\n";
  EXPECT_EQ(exported(q).toStdString(), expected.toStdString());
}

// A submode goes out with its parent mode, so usb gives SSB and USB, while SSB or FT8 stands
// alone. An unrecognised mode is still exported, upper-cased, and leaves a log line.
TEST_F(AdifExport, ModeFields) {
  struct Case {
    const char* mode;
    const char* fields;
    bool unrecognised;
  } cases[] = {
      {"usb", "<MODE:3>SSB<SUBMODE:3>USB", false}, {"SSB", "<MODE:3>SSB", false},
      {"FT8", "<MODE:3>FT8", false},              {"ft4", "<MODE:4>MFSK<SUBMODE:3>FT4", false},
      {"PSK31", "<MODE:3>PSK<SUBMODE:5>PSK31", false}, {"USB-D", "<MODE:3>SSB", false},
      {"DV", "<MODE:12>DIGITALVOICE", false},      {"t_cw", "<MODE:2>CW", false},
      {"NoMap", "<MODE:5>NOMAP", true},            {"DATA", "<MODE:4>DATA", true},
      {"Beacon", "<MODE:6>BEACON", true},  // the mixed-case table keys are looked up upper-cased
  };
  for (const Case& c : cases) {
    QSOObject q = minimal();
    q.setMode(c.mode);
    test::LogCapture log;
    const QString text = exported(q);
    // With nothing else set, the slice from MODE up to DXCC holds the mode fields alone, so an
    // unexpected SUBMODE shows as well.
    const qsizetype from = text.indexOf("<MODE:");
    const qsizetype to = text.indexOf("<DXCC:");
    ASSERT_GE(from, 0) << c.mode;
    EXPECT_EQ(text.mid(from, to - from).toStdString(), c.fields) << c.mode;
    EXPECT_EQ(log.contains("emitADIFModeCheck:unrecognized mode:"), c.unrecognised) << c.mode;
    if (c.unrecognised) {
      EXPECT_TRUE(log.contains(QString("emitADIFModeCheck:unrecognized mode:[%1] for K1ABC").arg(QString(c.mode).toUpper()).toStdString()));
    }
  }
}

// The address length 13 is the call's 5 characters and four line breaks of 2 each: the breaks stay
// even when street, town, state and country are empty.
TEST_F(AdifExport, SmallestRecordAndMissingCall) {
  // No times, no frequency, no entity: FREQ 0 and DXCC 0 are still written, with the empty postal block.
  EXPECT_EQ(exported(minimal()).toStdString(), "<CALL:5>K1ABC\n<ADDRESS:13>K1ABC\r\n\r\n\r\n\r\n\n<FREQ:1>0<DXCC:1>0<EOR>\n");

  // Blanks are no call either: a record without CALL would start with no "<" and read as a header.
  for (const char* call : {"", "   ", " \t "}) {
    SCOPED_TRACE(call);
    test::LogCapture log;
    EXPECT_EQ(exported(minimal(call)), "");
    EXPECT_EQ(log.count("exportAdifQSO:Missing Call Sign - cannot export"), 1);
  }
  EXPECT_TRUE(exported(minimal(" K1ABC ")).startsWith("<CALL:5>K1ABC\n"));
}

// The length is that of the text without the NUL: five characters in, COMMENT:4 out.
TEST_F(AdifExport, NulNeverReachesAValue) {
  QSOObject q = minimal();
  q.setComments(QStringLiteral("ab") + QChar(u'\0') + QStringLiteral("cd"));
  q.setCity(QString(QChar(u'\0')));
  const QString text = exported(q);
  EXPECT_FALSE(text.contains(QChar(u'\0')));
  EXPECT_TRUE(text.contains("<COMMENT:4>abcd"));
  EXPECT_FALSE(text.contains("<QTH:")) << "a value of NUL alone is empty";
}

// The state prefix depends on the entity: 291 gives 2+1+8 = 11 characters, while 230, for which
// the fixture's lookup has no continent, gives the county alone.
TEST_F(AdifExport, CountyStatePrefixOnlyForNorthAmericanEntities) {
  QSOObject q = minimal();
  q.setState("CT");
  q.setCounty("Hartford");
  q.setDxcc_id(291);
  EXPECT_TRUE(exported(q).contains("<CNTY:11>CT,Hartford"));
  q.setDxcc_id(230);
  EXPECT_TRUE(exported(q).contains("<CNTY:8>Hartford"));
}

// A zone list such as 4,5 is left out, whereas a grid list is split into its first locator and a
// VUCC list.
TEST_F(AdifExport, ListsWithCommas) {
  QSOObject q = minimal();
  q.setCq_zone("4,5");
  q.setItu("7");
  q.setMy_grid("FN31,FN41");
  const QString text = exported(q);
  EXPECT_FALSE(text.contains("<CQZ:"));
  EXPECT_TRUE(text.contains("<ITUZ:1>7"));
  EXPECT_TRUE(text.contains("<MY_GRIDSQUARE:4>FN31<MY_VUCC_GRIDS:9>FN31,FN41"));
}

TEST_F(AdifExport, PositionTexts) {
  struct Case {
    double value;
    bool latitude;
    const char* text;
  } cases[] = {{-33.5, true, "S033 30.000"},   {41.5, true, "N041 30.000"},   {-72.75, false, "W072 45.000"},
               {0.0, true, "N000 00.000"},     {95.0, true, "N090 00.000"},   {-200.0, false, "W180 00.000"},
               {12.9999999, true, "N013 00.000"},  // minutes never read 60.000
               {151.2093, false, "E151 12.558"}};
  for (const Case& c : cases) EXPECT_EQ(adifPositionText(c.value, c.latitude), c.text) << c.value;

  QSOObject q = minimal();
  q.setLatitude(-33.5);
  EXPECT_TRUE(exported(q).contains("<LAT:11>S033 30.000"));
  EXPECT_FALSE(exported(q).contains("<LON:"));
  q.setLatitude(0.0);
  EXPECT_FALSE(exported(q).contains("<LAT:"));
}

// Negative zero loses its sign and NaN becomes 0, so the field still reads as a plain number.
TEST_F(AdifExport, DecimalTexts) {
  EXPECT_EQ(adifDecimal(145.825), "145.825");
  EXPECT_EQ(adifDecimal(50), "50");
  EXPECT_EQ(adifDecimal(0), "0");
  EXPECT_EQ(adifDecimal(-0.0), "0");
  EXPECT_EQ(adifDecimal(10368.1), "10368.1");
  EXPECT_EQ(adifDecimal(0.0001), "0.0001");
  EXPECT_EQ(adifDecimal(std::nan("")), "0");
}

// Lengths are those of the converted text: Zurich, a space and two question marks make 9. The
// address comes to 10+2 for name and call, 2 for the empty street, 9+2 for the town and 2 for the
// empty state line, 27 in all.
TEST_F(AdifExport, AsciiConversionCountsConvertedCharacters) {
  QSOObject q = minimal();
  q.setFirst_name(QString::fromUtf8("Zoë"));
  q.setCity(QString::fromUtf8("Zürich 東京"));
  q.setComments(QString::fromUtf8("73 \U0001F600"));
  const QString text = exported(q);
  EXPECT_TRUE(text.contains("<NAME:3>Zoe"));
  EXPECT_TRUE(text.contains("<QTH:9>Zurich ??"));
  EXPECT_TRUE(text.contains("<COMMENT:4>73 ?"));  // one character, not two halves
  // The name line and the town line of the postal block, with their line breaks.
  EXPECT_TRUE(text.contains("\n<ADDRESS:27>Zoe, K1ABC\r\n\r\nZurich ??\r\n\r\n\n")) << text.toStdString();
}

// Each marker in the received text sets its own confirmation. A date is taken when eight digits
// follow the colon at once: a space in between, or seven digits, leaves the flag without a date.
// Two markers for the same field, as in the last case, write it once.
TEST_F(AdifExport, QslFields) {
  struct Case {
    const char* sent;
    const char* received;
    const char* fields;
  } cases[] = {
      {"q", "y", "<QSL_SENT:1>Q<QSL_RCVD:1>Y"},
      {"Sent by bureau", "v", "<QSL_SENT:1>Y<QSL_RCVD:1>Y"},
      {"N", "LoTW:20240115", "<QSL_SENT:1>N<LOTW_QSL_RCVD:1>Y<LOTW_QSLRDATE:8>20240115"},
      {"", "LoTW: 20240115", "<LOTW_QSL_RCVD:1>Y"},
      {"", "CardC:2024011", "<QSL_RCVD:1>Y"},  // too short for a date
      {"", "via eQSL.cc and Receive QSL", "<EQSL_QSL_RCVD:1>Y<QSL_RCVD:1>Y"},
      {"", "lotw:20240115", ""},  // the markers are case-sensitive here
      {"", "Receive QSL CardC:x", "<QSL_RCVD:1>Y"},
  };
  for (const Case& c : cases) {
    QSOObject q = minimal();
    q.setQsl_sent(c.sent);
    q.setQsl_received(c.received);
    const QString text = exported(q);
    // 9 is the length of the FREQ tag with its value 0.
    const qsizetype from = text.indexOf("<FREQ:1>0") + 9;
    EXPECT_EQ(text.mid(from, text.indexOf("<DXCC:") - from).toStdString(), c.fields) << c.sent << " / " << c.received;
  }
}

// A record carries one SIG pair. The contact's own pair wins; without a complete one a reference
// supplies it, here POTA ahead of SOTA and WWFF. MY_SIG is derived from a MY_ reference in the
// same way.
TEST_F(AdifExport, SigFromOwnFieldsOrFromOneReference) {
  QSOObject q = minimal();
  q.setPota("K-0001");
  q.setSota("W1/HA-001");
  q.setWwff("KFF-0001");
  QString text = exported(q);
  EXPECT_TRUE(text.contains("<POTA_REF:6>K-0001<SIG:4>POTA<SIG_INFO:6>K-0001<SOTA_REF:9>W1/HA-001<WWFF_REF:8>KFF-0001"));
  EXPECT_EQ(text.count("<SIG:"), 1);

  q.setSig("IOTA");
  q.setSig_info("NA-046");
  text = exported(q);
  EXPECT_TRUE(text.contains("<SIG:4>IOTA<SIG_INFO:6>NA-046<POTA_REF:6>K-0001<SOTA_REF:"));
  EXPECT_EQ(text.count("<SIG:"), 1);

  q.setSig("");  // half a SIG is not written, and leaves the reference to supply one
  text = exported(q);
  EXPECT_TRUE(text.contains("<POTA_REF:6>K-0001<SIG:4>POTA<SIG_INFO:6>K-0001"));

  QSOObject mine = minimal();
  mine.setMy_wwff("KFF-0002");
  EXPECT_TRUE(exported(mine).contains("<MY_WWFF_REF:8>KFF-0002<MY_SIG:4>WWFF<MY_SIG_INFO:8>KFF-0002"));
}

TEST_F(AdifExport, TaggedValuesInComments) {
  QSOObject q = minimal();
  q.setComments("POTA_REF:K-1234,SIG:BOTA, SIG_INFO:B-0001, SAT_MODE:U/V,MY_IOTA:EU-005, STATION_CALLSIGN:dl/k1abc#!");
  q.setPota("K-0001");
  QString text = exported(q);
  // The COMMENT value holds the tags too, so the check starts after it; 27 is the length of the
  // searched text. Fields come out in the exporter's order, not the comment's: STATION_CALLSIGN is
  // last in the comment and first here. Its value keeps the slash and the # but ends before the
  // exclamation mark.
  const QString tail = text.mid(text.indexOf("STATION_CALLSIGN:dl/k1abc#!") + 27);
  EXPECT_EQ(tail.toStdString(), "<STATION_CALLSIGN:9>dl/k1abc#<POTA_REF:6>K-1234<SIG:4>BOTA<SIG_INFO:6>B-0001"
                  "<MY_IOTA:6>EU-005<SAT_MODE:3>U/V<EOR>\n");
  // A POTA reference of the record and one from the comments both go out.
  EXPECT_EQ(text.count("<POTA_REF:"), 2);

  q.setSig("WAB");  // a record SIG keeps SIG, MY_IOTA and SAT_MODE from the comments out
  text = exported(q);
  EXPECT_FALSE(text.contains("<SIG:4>BOTA"));
  EXPECT_FALSE(text.contains("<MY_IOTA:"));
  EXPECT_FALSE(text.contains("<SAT_MODE:"));
  EXPECT_TRUE(text.contains("<SIG_INFO:6>B-0001"));
}

// A lone receive frequency is written as FREQ. With a satellite set the two stay apart, so FREQ is
// 0 and FREQ_RX holds 14.074. The name eme, trimmed and upper-cased, is a propagation mode and not
// a satellite, hence no SAT_NAME.
TEST_F(AdifExport, FrequenciesAndPropagation) {
  QSOObject q = minimal();
  q.setRx_frequency(14.074);
  EXPECT_TRUE(exported(q).contains("<FREQ:6>14.074<DXCC:"));
  EXPECT_FALSE(exported(q).contains("<FREQ_RX:"));
  q.setSatellite(" eme ");
  q.setTx_frequency(0);
  const QString eme = exported(q);
  EXPECT_TRUE(eme.contains("<FREQ_RX:6>14.074<FREQ:1>0"));
  EXPECT_TRUE(eme.contains("<PROP_MODE:3>EME"));
  EXPECT_FALSE(eme.contains("<SAT_NAME:"));
}

// Three cases that look alike in the record differ in the log: a missing lookup is reported as not
// loaded, an empty answer is silent, and id 0 is silent even without a lookup.
TEST_F(AdifExport, ContinentNeedsTheEntitySnapshot) {
  QSOObject q = minimal();
  q.setDxcc_id(291);
  test::LogCapture log;
  EXPECT_FALSE(exported(q, tables.get(), nullptr).contains("<CONT:"));
  EXPECT_TRUE(log.contains("getContinentForDXCC:Not Loaded"));
  log.clear();
  q.setDxcc_id(230);  // known snapshot, entity without a continent
  EXPECT_FALSE(exported(q).contains("<CONT:"));
  EXPECT_FALSE(log.contains("getContinentForDXCC"));
  q.setDxcc_id(0);
  EXPECT_FALSE(exported(q, tables.get(), nullptr).contains("<CONT:"));
  EXPECT_FALSE(log.contains("getContinentForDXCC"));
}

// Each mapping step reports its missing table and lets the mode pass, so usb ends as USB in MODE
// instead of as a submode of SSB.
TEST_F(AdifExport, WithoutModeTables) {
  QSOObject q = minimal();
  q.setMode("usb");
  test::LogCapture log;
  EXPECT_TRUE(exported(q, nullptr, &continents).contains("<MODE:3>USB"));
  EXPECT_TRUE(log.contains("commonADIFMode:commonModes not initialized"));
  EXPECT_TRUE(log.contains("majorADIFMode:modeDictionary not initialized"));
  EXPECT_TRUE(log.contains("subADIFMode:not initialized"));
  EXPECT_TRUE(log.contains("adifMapSatModes:satModes not initialized"));
}

}  // namespace
}  // namespace zm
