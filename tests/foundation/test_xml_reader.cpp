// The table-driven XML reply reader: records in document order, attributes, texts, errors, and
// documents that try to read local files or blow up through entities.

#include "foundation/XMLReaderSAX.h"

#include "tests/support/LogCapture.h"

#include <QFile>
#include <QTemporaryDir>
#include <QUrl>
#include <gtest/gtest.h>

#include <optional>

namespace zm {
namespace {

// A record whose table ties element names to setters. The fields are optional so that a test can
// tell a setter that was never called from one that was called with an empty text.
class TestSession : public XMLModelRecord<TestSession> {
 public:
  static const XMLModelClass& modelClass() {
    static const XMLModelClass cls = XMLModelClassBuilder<TestSession>("TestSession")
                                         .element("Key", "setKey", &TestSession::setKey)
                                         .element("Count", "setCount", &TestSession::setCount)
                                         .childOnly("QRZDatabase")
                                         .build();
    return cls;
  }
  void setKey(const QString& v) { key = v; }
  void setCount(const QString& v) { count = v; }

  std::optional<QString> key, count;
};

class TestCallsign : public XMLModelRecord<TestCallsign> {
 public:
  static const XMLModelClass& modelClass() {
    static const XMLModelClass cls = XMLModelClassBuilder<TestCallsign>("TestCallsign")
                                         .element("call", "setCall", &TestCallsign::setCall)
                                         .element("fname", "setFname", &TestCallsign::setFname)
                                         .element("name", "setName", &TestCallsign::setName)
                                         .element("addr1", "setAddr1", &TestCallsign::setAddr1)
                                         .element("addr2", "setAddr2", &TestCallsign::setAddr2)
                                         // In the setter table only, so never filled; "class" is taken and dropped.
                                         .setterEntry("license", "setLicense")
                                         .method("setLicense", &TestCallsign::setLicense)
                                         .childOnly("class")
                                         .build();
    return cls;
  }
  void setCall(const QString& v) { call = v; ++setterCalls; }
  void setFname(const QString& v) { fname = v; ++setterCalls; }
  void setName(const QString& v) { name = v; ++setterCalls; }
  void setAddr1(const QString& v) { addr1 = v; ++setterCalls; }
  void setAddr2(const QString& v) { addr2 = v; ++setterCalls; }
  void setLicense(const QString& v) { license = v; ++setterCalls; }

  std::optional<QString> call, fname, name, addr1, addr2, license;
  // Counts calls over all setters, so a second call that stores the same text, or a call to a
  // setter no test looks at, still shows up.
  int setterCalls = 0;
};

class XMLReaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // SetUp runs before each test, so when several run in one process, registering an already
    // known class has to answer true as well.
    ASSERT_TRUE(registerXMLModelClass<TestSession>());
    ASSERT_TRUE(registerXMLModelClass<TestCallsign>());
    reader.setModelObjectDictionary(
        {{"QRZDatabase", ""}, {"Session", "TestSession"}, {"Callsign", "TestCallsign"}, {"Bogus", "NoSuchClass"}});
  }

  // Answers nullptr both for an index past the end and for a record of another class. The pointer
  // is borrowed from the reader's list, so fetch it again after another parseXMLData.
  template <class T>
  T* object(size_t i) {
    if (i >= reader.parsedModelObjects().size()) return nullptr;
    return dynamic_cast<T*>(reader.parsedModelObjects()[i].get());
  }

  // Every text any record received.
  QStringList allTexts() {
    QStringList texts;
    for (const auto& o : reader.parsedModelObjects()) {
      if (auto* s = dynamic_cast<TestSession*>(o.get())) texts << s->key.value_or("") << s->count.value_or("");
      // Takes only call, name and addr1 from a callsign. The local-file test puts its entities in
      // call; a document that fills another field would need that field added here.
      if (auto* c = dynamic_cast<TestCallsign*>(o.get()))
        texts << c->call.value_or("") << c->name.value_or("") << c->addr1.value_or("");
    }
    return texts;
  }

  XMLReaderSAX reader;
  test::LogCapture log;
};

TEST_F(XMLReaderTest, ReplyBecomesRecordsInDocumentOrder) {
  QFile file(ZM_FIXTURES_DIR "/xml/reply_session_callsign.xml");
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  ASSERT_TRUE(reader.parseXMLData(file.readAll()));

  ASSERT_EQ(reader.parsedModelObjects().size(), 2u);
  auto* session = object<TestSession>(0);
  auto* callsign = object<TestCallsign>(1);
  ASSERT_NE(session, nullptr);
  ASSERT_NE(callsign, nullptr);

  // The root's attributes came before any record and are dropped.
  EXPECT_EQ(session->XMLAttributes(), nullptr);
  EXPECT_EQ(session->key, "f0e1d2c3");
  EXPECT_EQ(session->count, "12");

  ASSERT_NE(callsign->XMLAttributes(), nullptr);
  // Each attribute is stored twice, under its bare name and under "element.name", so one id="7"
  // gives two entries.
  EXPECT_EQ(*callsign->XMLAttributes(), (XMLAttributeMap{{"id", "7"}, {"Callsign.id", "7"}}));
  EXPECT_EQ(callsign->call, "K1ABC");
  EXPECT_FALSE(callsign->fname.has_value()) << "an empty child calls no setter";
  EXPECT_EQ(callsign->name, "A & B");
  EXPECT_EQ(callsign->addr1, "12 <Main> St");
  // Blanks at both ends of a text are kept: the reader does not trim.
  EXPECT_EQ(callsign->addr2, "  Springfield  ");
  EXPECT_FALSE(callsign->license.has_value());
  // The four are call, name, addr1 and addr2. The empty fname, and license, which has no element
  // entry, add nothing.
  EXPECT_EQ(callsign->setterCalls, 4);
  EXPECT_TRUE(log.lines().empty());
}

TEST_F(XMLReaderTest, ClassTablesAreBuiltOnce) {
  // Compares addresses, not contents: both calls must return the same table object, not an equal
  // copy built again.
  EXPECT_EQ(&TestCallsign::childElements(), &TestCallsign::childElements());
  EXPECT_EQ(&TestCallsign::setterMethodsAndChildElementNames(), &TestCallsign::setterMethodsAndChildElementNames());
  EXPECT_TRUE(TestSession::childElements().contains("QRZDatabase"));
  // childOnly makes a name an accepted child without giving it a setter, so it is in the first
  // table and absent from the second.
  EXPECT_FALSE(TestSession::setterMethodsAndChildElementNames().contains("QRZDatabase"));
}

TEST_F(XMLReaderTest, UnknownClassMakesNoRecordAndTheParseGoesOn) {
  // "Bogus" maps to a class that does not exist: no record, so the session stays current and takes
  // both the later child texts and the attribute.
  ASSERT_TRUE(reader.parseXMLData(
      "<r><Session><Key>a</Key></Session><Bogus x=\"1\"><Key>b</Key></Bogus><Count>3</Count></r>"));
  ASSERT_EQ(reader.parsedModelObjects().size(), 1u);
  auto* session = object<TestSession>(0);
  ASSERT_NE(session, nullptr);
  // The Key inside Bogus calls setKey a second time on the session, and the later text "b"
  // replaces "a".
  EXPECT_EQ(session->key, "b");
  EXPECT_EQ(session->count, "3");
  ASSERT_NE(session->XMLAttributes(), nullptr);
  // The qualified key takes its prefix from the element in the document, Bogus, not from the
  // record that receives the attribute.
  EXPECT_EQ(*session->XMLAttributes(), (XMLAttributeMap{{"x", "1"}, {"Bogus.x", "1"}}));
}

TEST_F(XMLReaderTest, LatinOneReplyIsDecoded) {
  // The single byte 0xE9 is é in Latin-1 but malformed as UTF-8 before "<", so this passes only if
  // the declared encoding is honoured.
  QByteArray doc = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><r><Callsign><name>Jos\xe9</name></Callsign></r>";
  ASSERT_TRUE(reader.parseXMLData(doc));
  auto* callsign = object<TestCallsign>(0);
  ASSERT_NE(callsign, nullptr);
  EXPECT_EQ(callsign->name, QString::fromUtf8("Jos\u00e9"));
}

TEST_F(XMLReaderTest, MalformedDocumentAnswersNoAndKeepsRecordsMadeSoFar) {
  ASSERT_FALSE(reader.parseXMLData("<r><Session><Key>a</Key></Session><Callsign><call>K1"));
  // The finished session counts, and so does the callsign whose element was still open when the
  // input ended.
  EXPECT_EQ(reader.parsedModelObjects().size(), 2u);
  const auto lines = log.lines();
  ASSERT_EQ(lines.size(), 1u);
  // rfind with position 0 can match only at the start, so this is a prefix test. The reader's own
  // error text after the bracket is left open.
  EXPECT_EQ(lines[0].rfind("XMLReaderSAX:parseErrorOccurred: [", 0), 0u) << lines[0];
  EXPECT_NE(lines[0].find("Line: [1], Column: ["), std::string::npos) << lines[0];

  // The next parse starts a fresh list; an empty reply is an error too.
  ASSERT_FALSE(reader.parseXMLData(QByteArray()));
  EXPECT_TRUE(reader.parsedModelObjects().empty());
}

TEST_F(XMLReaderTest, LocalFilesNamedInTheDocumentAreNeverRead) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString secretPath = dir.filePath("secret.txt");
  const QString dtdPath = dir.filePath("secret.dtd");
  {
    // The inner block closes both files, which flushes their buffers. Were the text still
    // unwritten during the parse, finding no TOPSECRET in the results would prove nothing.
    QFile f(secretPath);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("TOPSECRET");
    QFile d(dtdPath);
    ASSERT_TRUE(d.open(QIODevice::WriteOnly));
    d.write("<!ENTITY leak \"TOPSECRET\">");
  }
  const QByteArray secretUrl = QUrl::fromLocalFile(secretPath).toEncoded();
  const QByteArray dtdUrl = QUrl::fromLocalFile(dtdPath).toEncoded();

  // Three ways to reach a local file: an external general entity used in the text, an external
  // parameter entity that pulls in declarations, and an external DTD named by the DOCTYPE. In the
  // last two, &leak; is declared only inside the file, so its text can appear only if that file
  // was read.
  const QByteArray documents[] = {
      "<?xml version=\"1.0\"?><!DOCTYPE r [<!ENTITY ext SYSTEM \"" + secretUrl +
          "\">]><r><Callsign><call>a&ext;b</call></Callsign></r>",
      "<?xml version=\"1.0\"?><!DOCTYPE r [<!ENTITY % p SYSTEM \"" + dtdUrl +
          "\"> %p;]><r><Callsign><call>a&leak;b</call></Callsign></r>",
      "<?xml version=\"1.0\"?><!DOCTYPE r SYSTEM \"" + dtdUrl + "\"><r><Callsign><call>a&leak;b</call></Callsign></r>",
  };
  for (const QByteArray& doc : documents) {
    log.clear();
    reader.parseXMLData(doc);  // may succeed without the entity or fail on it; either way nothing leaks
    EXPECT_FALSE(allTexts().join('|').contains("TOPSECRET")) << doc.constData();
    // The log is searched too, since an error message could quote file contents even when no
    // record holds them.
    for (const auto& line : log.lines()) EXPECT_EQ(line.find("TOPSECRET"), std::string::npos) << line;
  }
}

TEST_F(XMLReaderTest, EntityExpansionBombsEndInAnError) {
  // Each level refers ten times to the one below, so l9 stands for 10^9 copies of "lol", three
  // billion characters, from a document of less than a kilobyte.
  QByteArray laughs = "<?xml version=\"1.0\"?><!DOCTYPE r [<!ENTITY l0 \"lol\">";
  for (int i = 1; i < 10; ++i) {
    laughs += "<!ENTITY l" + QByteArray::number(i) + " \"";
    for (int j = 0; j < 10; ++j) laughs += "&l" + QByteArray::number(i - 1) + ";";
    laughs += "\">";
  }
  laughs += "]><r><Callsign><call>&l9;</call></Callsign></r>";

  // One entity just under the per-entity limit, referenced a hundred thousand times (400 M characters).
  QByteArray quadratic = "<?xml version=\"1.0\"?><!DOCTYPE r [<!ENTITY a \"" + QByteArray(4000, 'x') +
                         "\">]><r><Callsign><call>";
  // There is no nesting here, so a limit on depth alone would not stop it; the total expanded size
  // has to be bounded. The document itself is only about 300 KB.
  for (int i = 0; i < 100000; ++i) quadratic += "&a;";
  quadratic += "</call></Callsign></r>";

  for (const QByteArray* doc : {&laughs, &quadratic}) {
    log.clear();
    EXPECT_FALSE(reader.parseXMLData(*doc));
    EXPECT_EQ(log.count("XMLReaderSAX:parseErrorOccurred: ["), 1);
    for (const auto& o : reader.parsedModelObjects()) {
      if (auto* c = dynamic_cast<TestCallsign*>(o.get())) {
        // The call element never completes, so its setter must not have been handed a partly
        // expanded text.
        EXPECT_FALSE(c->call.has_value());
      }
    }
  }

  // A modest internal entity is still expanded.
  ASSERT_TRUE(reader.parseXMLData(
      "<?xml version=\"1.0\"?><!DOCTYPE r [<!ENTITY co \"Contest Club\">]><r><Callsign><name>&co; &amp; &co;</name>"
      "</Callsign></r>"));
  auto* callsign = object<TestCallsign>(0);
  ASSERT_NE(callsign, nullptr);
  // Text, two entity expansions and &amp; reach the setter joined as one value, not as the last
  // piece alone.
  EXPECT_EQ(callsign->name, "Contest Club & Contest Club");
}

}  // namespace
}  // namespace zm
