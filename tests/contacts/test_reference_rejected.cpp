// The replaceable list of callsign parts that name no location, and the continent tallies' reset.

#include "contacts/reference/RejectedPrefixes.h"
#include "foundation/Callsign.h"
#include "tests/contacts/ReferenceTestSupport.h"
#include "tests/support/LogCapture.h"

#include <QFileInfo>
#include <gtest/gtest.h>

namespace zm {
namespace {

class RejectedPrefixes : public ::testing::Test {
 protected:
  void TearDown() override { setNonIdentifyingPrefixes({}); }  // the built-in words again

  QSet<QString> load(const QByteArray* text) {
    if (text) {
      EXPECT_TRUE(delegate.writeData("rejected_prefixes.dat", *text));
    }
    return loadRejectedPrefixes(delegate.dataPath(), [this](const QString& path) {
      alertedPath = path;
      return QFileInfo(path).isReadable();
    });
  }

  test::TestReferenceDelegate delegate;
  QString alertedPath;
};

TEST_F(RejectedPrefixes, EntriesReplaceTheBuiltInWords) {
  test::LogCapture log;
  const QByteArray text = "// parts that name no place\n\nAM\r\nMM \nlid\n";
  const QSet<QString> set = load(&text);
  EXPECT_EQ(alertedPath, delegate.dataPath() + "/rejected_prefixes.dat");
  EXPECT_EQ(set, (QSet<QString>{"AM", "MM ", "lid"}));  // taken as written
  EXPECT_TRUE(log.contains("setNonIdentifyingPrefixes:loaded with 3 downloaded prefixes"));
  EXPECT_TRUE(nonIdentifyingPrefix("am"));   // the part is upper-cased, not the entries
  EXPECT_FALSE(nonIdentifyingPrefix("LID"));  // lower-case entries never match ...
  EXPECT_FALSE(nonIdentifyingPrefix("P"));    // ... and the built-in words are out of force
  EXPECT_TRUE(nonIdentifyingPrefix("QRP"));   // the rules of form still hold
}

TEST_F(RejectedPrefixes, NothingLoadedKeepsTheBuiltInWords) {
  struct Case {
    const char* name;
    std::optional<QByteArray> text;
    const char* logged;
  };
  const Case cases[] = {
      {"comments only", QByteArray("// one\n//two\n\n"), nullptr},
      {"empty file", QByteArray(), "loadRejectedPrefixes:no lines read from "},
      {"not UTF-8", QByteArray("AM\n\xff\xfe\n"), "loadRejectedPrefixes:error:["},
      {"missing", std::nullopt, nullptr},
  };
  for (const Case& c : cases) {
    QFile::remove(delegate.dataPath() + "/rejected_prefixes.dat");
    test::LogCapture log;
    const QSet<QString> set = c.text ? load(&*c.text) : load(nullptr);
    EXPECT_TRUE(set.isEmpty()) << c.name;
    EXPECT_TRUE(log.contains("setNonIdentifyingPrefixes:loaded with 0 downloaded prefixes")) << c.name;
    if (c.logged) {
      EXPECT_TRUE(log.contains(c.logged)) << c.name;
    }
    EXPECT_TRUE(nonIdentifyingPrefix("lid")) << c.name;
    EXPECT_TRUE(nonIdentifyingPrefix("P")) << c.name;
  }
  // A read error is also reported as nothing read.
  test::LogCapture log;
  const QByteArray bad("\xff\n");
  load(&bad);
  EXPECT_TRUE(log.contains("loadRejectedPrefixes:no lines read from "));
}

TEST(ZeroContinents, SetsEveryCodeInBothTallies) {
  QMap<QString, int> worked{{"EU", 12}, {"XX", 3}};
  QMap<QString, int> confirmed;
  zeroContinents(&worked, &confirmed);
  for (const char* code : {"AS", "EU", "AF", "OC", "NA", "SA", "AN"}) {
    EXPECT_EQ(worked.value(code, -1), 0) << code;
    EXPECT_EQ(confirmed.value(code, -1), 0) << code;
  }
  EXPECT_EQ(worked.value("XX"), 3);
  zeroContinents(nullptr, &confirmed);  // a missing tally is left alone
}

}  // namespace
}  // namespace zm
