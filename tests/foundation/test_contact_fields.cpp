/*
 * Checks the text rules for single contact fields, then the contents of the ADIF mode tables and
 * the lookups that run on them. The contents test makes its own tables, while the lookup test
 * builds the shared ones first, since its calls name no tables. The last test passes null tables
 * explicitly, so its result does not depend on whether the shared ones were built earlier. The
 * lookups lead from a submode, satellite or native name to a main mode, and the signal report test
 * relies on that mapping.
 */
#include "foundation/AdifModeTables.h"
#include "foundation/ContactFields.h"

#include "tests/support/LogCapture.h"

#include <QSet>
#include <gtest/gtest.h>

using namespace zm;

TEST(ContactFields, Zones) {
  struct Case {
    const char* text;
    bool cq, itu;
  };
  // CQ zones run from 1 to 40 and ITU zones from 1 to 90. Leading zeros are fine, but a sign or a
  // blank is not, as only digits are read.
  const Case cases[] = {
      {"40", true, true}, {"41", false, true}, {"0", false, false}, {"05", true, true},
      {"+5", false, false}, {"", false, false}, {"90", false, true}, {"91", false, false},
      {"1234567890123456789012345", false, false},  // saturates, never wraps into range
      {"4294967301", false, false},                 // 2^32 + 5 must not read as 5
      {" 5", false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(validCqZone(c.text), c.cq) << c.text;
    EXPECT_EQ(validItuZone(c.text), c.itu) << c.text;
  }
}

TEST(ContactFields, QslValuesAndDates) {
  // The sent status takes Q in either case, while the received status refuses it; each value must
  // be a single letter.
  EXPECT_TRUE(validQSLSentEnumeration("q"));
  EXPECT_FALSE(validQSLReceivedEnumeration("Q"));
  EXPECT_FALSE(validQSLSentEnumeration("YY"));
  EXPECT_FALSE(validQSLReceivedEnumeration("YY"));
  EXPECT_FALSE(validQSLSentEnumeration(""));
  EXPECT_TRUE(qslStatus("Y"));
  EXPECT_TRUE(qslStatus("V"));
  EXPECT_TRUE(qslStatus("Rcvd"));  // only the exact letters mean "no card"
  EXPECT_FALSE(qslStatus("r"));
  EXPECT_FALSE(qslStatus(""));
  EXPECT_TRUE(ignoreQsl("i"));
  EXPECT_TRUE(ignoreQsl("I"));
  EXPECT_FALSE(ignoreQsl("Y"));
  EXPECT_FALSE(ignoreQsl(""));

  // Eight digits are all that is asked, so dashes or a missing digit fail but month 13 passes.
  EXPECT_TRUE(validADIFDate("20240131"));
  EXPECT_TRUE(validADIFDate("20241331"));  // the calendar is not consulted
  EXPECT_FALSE(validADIFDate("2024-01-31"));
  EXPECT_FALSE(validADIFDate("2024013"));
  EXPECT_TRUE(validTrackHoursFlags("0101"));
  EXPECT_TRUE(validTrackHoursFlags(""));
  EXPECT_FALSE(validTrackHoursFlags("012"));
}

TEST(ContactFields, GridSquares) {
  EXPECT_TRUE(zeroGrid("jj00"));
  EXPECT_TRUE(zeroGrid("JJ00AA"));
  EXPECT_TRUE(zeroGrid("aa00aa"));
  // The last pair has to be AA too, so JJ00ab is an ordinary square near the origin.
  EXPECT_FALSE(zeroGrid("JJ00ab"));
  EXPECT_FALSE(zeroGrid("AA00a"));
  EXPECT_FALSE(zeroGrid(""));
  // Only a full six-character grid gets its last pair in lower case; with five characters
  // everything is upper-cased.
  EXPECT_EQ(formattedGrid("fn31PR"), "FN31pr");
  EXPECT_EQ(formattedGrid("fn31"), "FN31");
  EXPECT_EQ(formattedGrid("fn31p"), "FN31P");
  EXPECT_EQ(formattedGrid(""), "");
}

TEST(ContactFields, BandsSpotsAndNames) {
  // The frequency in MHz is 299.792458 divided by the wavelength in metres: 20 gives 14.9896229,
  // and 70 cm, or 0.7 m, gives 428.27494.
  EXPECT_NEAR(anyBandToFrequency("20M"), 14.9896229, 1e-7);
  EXPECT_NEAR(anyBandToFrequency("70CM"), 428.27494, 1e-5);
  EXPECT_EQ(anyBandToFrequency(""), 0.0);
  EXPECT_EQ(anyBandToFrequency("M"), 0.0);  // no number: no division by zero
  // Bands are ordered by frequency, not by text: 20M is about 15 MHz and 40M about 7.5, so 20M is
  // the greater.
  EXPECT_EQ(compareBand("20M", "40M"), 1);
  EXPECT_EQ(compareBand("70CM", "2M"), 1);
  EXPECT_EQ(compareBand("2M", "2M"), 0);
  // By letters alone "lookup" would follow "Log", since o comes after g, so this order is a
  // special rule.
  EXPECT_EQ(compareDXDE("lookup", "Log"), -1);
  EXPECT_EQ(compareDXDE("Zed", "LOG"), 1);
  EXPECT_EQ(compareDXDE("Alpha", "Beta"), -1);

  // The time is read from column 70, hence the 70 blanks in front. It needs four digits in range
  // before the Z: 2561 fails on the hour as well as the minute.
  const QString spot = QString(70, ' ') + "1234Z JN58";
  int hour = -1, minute = -1;
  EXPECT_TRUE(clusterZulu(spot, &hour, &minute));
  EXPECT_EQ(hour, 12);
  EXPECT_EQ(minute, 34);
  EXPECT_FALSE(clusterZulu(QString(70, ' ') + "2561Z", &hour, &minute));
  EXPECT_FALSE(clusterZulu(QString(70, ' ') + "123Z", &hour, &minute));
  EXPECT_FALSE(clusterZulu(spot, nullptr, &minute));

  EXPECT_TRUE(isAllPotaRef("K-0001"));
  EXPECT_FALSE(isAllPotaRef("K 0001"));
  EXPECT_TRUE(isAllCW("CQ DE W1AW <AR> ?"));
  EXPECT_EQ(removeNonCW(QString::fromUtf8("DÉ W1AW\t")), "D W1AW");
  EXPECT_EQ(expandMeters("2M"), "2 Meters");
  EXPECT_EQ(fixDxccNameCaps("Cote D'ivoire"), "Cote d'Ivoire");
  EXPECT_EQ(fixDxccNameCaps("Isle Of Man And The Uk Hq"), "Isle of Man and the UK HQ");
  // Each letter becomes a regional indicator counted from U+1F1E6 for A: D is 3 further, U+1F1E9,
  // and E is 4 further, U+1F1EA.
  EXPECT_EQ(emojiFlagForISOCountryCode("DE"), QString::fromUtf8("\U0001F1E9\U0001F1EA"));
  test::LogCapture log;
  EXPECT_EQ(emojiFlagForISOCountryCode("DEU"), "");
  EXPECT_TRUE(log.contains("emojiFlagForISOCountryCode:Expecting ISO country code DEU"));
}

TEST(AdifModeTables, ContentsAndPairing) {
  const auto t = makeADIFModeTables();
  // The fixed sizes reveal an entry that was lost or added; update them together with the tables.
  EXPECT_EQ(t->modeDictionary.size(), 48);
  EXPECT_EQ(t->modeTypes.size(), 49);
  EXPECT_EQ(t->nativeModes.size(), 42);
  EXPECT_EQ(t->sotaModes.size(), 50);
  EXPECT_EQ(t->satModes.size(), 26);
  EXPECT_EQ(t->commonModes.size(), 7);
  EXPECT_EQ(t->commonModeTypes.size(), 15);
  // The two lists are paired by index, so the loop may run only if their lengths agree.
  ASSERT_EQ(t->allMajorModes.size(), t->allSubModes.size());
  QSet<QString> seen;
  for (qsizetype i = 0; i < t->allMajorModes.size(); ++i) {
    EXPECT_EQ(t->modeDictionary.value(t->allMajorModes[i]), t->allSubModes[i]);
    // Splitting an empty text yields one empty string, which would look like a duplicate at the
    // second mode without submodes.
    if (t->allSubModes[i].isEmpty()) continue;
    for (const QString& sub : t->allSubModes[i].split(", ")) {
      // A submode in two lists would have no single main mode, and subADIFMode could not give one
      // answer.
      EXPECT_FALSE(seen.contains(sub)) << sub.toStdString() << " in two lists";
      EXPECT_FALSE(t->modeDictionary.contains(sub)) << sub.toStdString() << " is also a mode";
      seen.insert(sub);
    }
  }
  EXPECT_EQ(t->modeDictionary.value("PSK").split(", ").size(), 60);
  EXPECT_EQ(t->satModes.value("T_CW"), "CW");
  EXPECT_EQ(t->nativeModes.value("Data"), "PKT");
  EXPECT_FALSE(t->sotaModes.contains("Data"));
  EXPECT_EQ(t->sotaModes.value("Data-U"), "Data");
  EXPECT_TRUE(t->modeDictionary.contains("DYNAMIC"));
  EXPECT_FALSE(t->modeTypes.contains("DYNAMIC"));
  EXPECT_EQ(t->modeTypes.value("C4FM"), 2);
  EXPECT_FALSE(t->modeDictionary.contains("DSTAR"));
}

TEST(AdifModeTables, Lookups) {
  buildADIFModeTables();
  const auto first = adifModeTables();
  buildADIFModeTables();
  // The second build must leave the same object in place, so pointers taken earlier stay current.
  EXPECT_EQ(adifModeTables(), first);  // built once
  EXPECT_EQ(subADIFMode("lsb"), "SSB");
  EXPECT_EQ(subADIFMode("ft4"), "MFSK");
  EXPECT_EQ(subADIFMode("PSK31"), "PSK");
  EXPECT_EQ(subADIFMode("jt9h fast"), "JT9");
  // SSB is itself a main mode and has no parent, so the answer is empty.
  EXPECT_EQ(subADIFMode("SSB"), "");
  EXPECT_EQ(subADIFMode(""), "");
  EXPECT_EQ(adifMapSatModes("T_CW"), "CW");
  EXPECT_EQ(adifMapSatModes("Beacon"), "CW");
  // Satellite names are matched with their exact case, unlike submodes, where "lsb" is found.
  EXPECT_EQ(adifMapSatModes("BEACON"), "");
  EXPECT_EQ(adifMapSatModes(""), "");
  EXPECT_EQ(adifMapNativeModes("USB-D"), "SSB");
  EXPECT_EQ(adifMapNativeModes("DV"), "DIGITALVOICE");
  EXPECT_EQ(adifMapNativeModes("NoMap"), "");

  EXPECT_FALSE(isRSTMode("usb"));
  EXPECT_FALSE(isRSTMode("C4FM"));
  EXPECT_TRUE(isRSTMode("CW"));
  EXPECT_TRUE(isRSTMode("psk31"));
  EXPECT_FALSE(isRSTMode("FM Wide"));  // via the native table to FM
  EXPECT_FALSE(isRSTMode("B_FM"));     // via the satellite table
  // An unknown mode is assumed to use RST, but an empty one is not.
  EXPECT_TRUE(isRSTMode("NoSuchMode"));
  EXPECT_FALSE(isRSTMode(""));
  EXPECT_EQ(mappedModeType("VARA HF", adifModeTables().get()), 0);  // DYNAMIC has no category
}

TEST(AdifModeTables, WithoutTablesTheLookupsSaySo) {
  test::LogCapture log;
  // Without tables the submode lookup returns nothing, whereas the two mapping lookups hand the
  // name back unchanged.
  EXPECT_EQ(subADIFMode("lsb", nullptr), "");
  EXPECT_EQ(adifMapNativeModes("DV", nullptr), "DV");
  EXPECT_EQ(adifMapSatModes("T_CW", nullptr), "T_CW");
  EXPECT_TRUE(log.contains("subADIFMode:not initialized"));
  EXPECT_TRUE(log.contains("adifMapNativeModes:nativeModes not initialized"));
  EXPECT_TRUE(log.contains("adifMapSatModes:satModes not initialized"));
}
