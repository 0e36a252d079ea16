// An element file as an editor or a full disk leaves it: whole sets with or without a final line feed
// are whole; a file that stops inside its last set, without a final line feed, is cut short.

#include "orbit/catalogue/ElementFileReader.h"

#include <gtest/gtest.h>

namespace zm {
namespace {

TEST(ElementFileReader, OnlyAFileThatStopsInsideItsLastSetIsCutShort) {
  const QByteArray name = "AO-91\n";
  const QByteArray l1 = "1 43017U 17073E   22053.56944479  .00001120  00000-0  90934-4 0  9991\n";
  const QByteArray l2 = "2 43017  97.6615  14.8787 0224007 282.2938  75.3252 14.81535094230107\n";
  const QByteArray set = name + l1 + l2;
  const QByteArray whole = "ISS\n1 25544U 98067A   22053.88147859  .00006978  00000-0  13056-3 0  9990\n"
                           "2 25544  51.6424 191.2338 0005557 138.9082 345.4591 15.49770484327294\n";
  struct Case {
    const char* what;
    QByteArray file;
    bool cut;
    int sets;  // entries that decode as sets
  };
  const Case cases[] = {
      {"whole", whole + set, false, 2},
      {"no final line feed", whole + set.chopped(1), false, 2},
      {"CR line ends, no final line feed", whole + name.chopped(1) + "\r\n" + l1.chopped(1) + "\r\n" + l2.chopped(1), false, 2},
      {"blank lines after the last set", whole + set + "\n  \n", false, 2},
      {"a note after the sets", whole + set + "Elements from the weekly bulletin, checked by hand\n", false, 2},
      {"name alone", whole + name.chopped(1), true, 1},
      {"line 2 missing", whole + name + l1.chopped(1), true, 1},
      {"line 1 cut", whole + name + l1.left(40), true, 1},
      {"line 2 cut", whole + name + l1 + l2.left(50), true, 1},
      {"line 2 cut before its checksum", whole + name + l1 + l2.left(68), true, 1},
      // A rewrite ends in a line feed, and keeps a refused set as it was read, at the end.
      {"name alone, line feed", whole + name, false, 1},
      {"line 2 missing, line feed", whole + name + l1, false, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<ElementFileEntry> entries = readElementFile(c.file);
    EXPECT_EQ(elementFileCutShort(c.file, entries), c.cut);
    int sets = 0;
    for (const ElementFileEntry& e : entries) sets += e.isSet() && e.line2.trimmed().size() == 69;
    EXPECT_EQ(sets, c.sets);
  }
  EXPECT_FALSE(elementFileCutShort({}, {}));
}

}  // namespace
}  // namespace zm
