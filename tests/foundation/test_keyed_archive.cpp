/*
 * Exercises the keyed archive in both directions: values are encoded to a binary property list and
 * decoded again, and prepared archives are read from disk. Decoding takes a list of allowed class
 * names, and an archive that holds any class outside it yields an invalid value as a whole.
 * Failures are reported through the log and an empty or invalid result, so most tests look at
 * both. The raw layout is checked separately through libplist, so that an error made alike in
 * writing and reading does not go unnoticed.
 */
#include "foundation/KeyedArchive.h"

#include "tests/support/LogCapture.h"

#include <QDateTime>
#include <QFile>
#include <QPointF>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <plist/plist.h>

using namespace zm;

namespace {
// The classes behind plain values: maps, lists, texts, numbers, dates and bytes. Objects with a
// class of their own need its name added.
const QSet<QString> kPlain = {"NSDictionary", "NSArray", "NSString", "NSNumber", "NSDate", "NSData"};

QString tool(const char* name) { return QString(ZM_SOURCE_DIR "/tests/tools/") + name; }

QByteArray readFile(const QString& path) {
  QFile f(path);
  // A file that cannot be opened and an empty one both give an empty array, so callers check for
  // emptiness first.
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The archive's top-level property list, to check the layout itself.
plist_t parse(const QByteArray& data) {
  plist_t p = nullptr;
  // The pointer stays null if the data cannot be parsed; otherwise the caller owns the tree and
  // frees it with plist_free.
  plist_from_memory(data.constData(), static_cast<uint32_t>(data.size()), &p);
  return p;
}
}  // namespace

TEST(KeyedArchive, RoundTripAndLayout) {
  // A map holding a list of mixed types shows that nesting keeps both structure and types.
  QVariantMap inner{{"a", 1}, {"b", QVariantList{"x", 2.5, true}}};
  const QVariantMap object{
      {"text", QString::fromUtf8("Grüße")},
      {"empty", QString("")},
      {"int", 42},
      {"negative", -7},
      {"big", qlonglong(1) << 40},
      {"real", 0.1},
      {"flag", false},
      {"date", QDateTime(QDate(2000, 1, 1), QTime(12, 0, 0, 250), Qt::UTC)},
      {"old", QDateTime(QDate(1904, 1, 1), QTime(0, 0), Qt::UTC)},
      {"bytes", QByteArray("\x00\x01\xFF", 3)},
      {"inner", inner},
      {"list", QStringList{"FN31", "FN32"}},
  };
  // The values include the awkward ones: an empty text, a number beyond 32 bits, a date with
  // milliseconds, a date before 1970, and bytes containing a zero.
  const QByteArray data = encodeObjectToData(object);
  ASSERT_FALSE(data.isEmpty());
  EXPECT_TRUE(data.startsWith("bplist00"));

  const QVariant back = decodeObjectFromData(data, kPlain);
  ASSERT_EQ(back.typeId(), QMetaType::QVariantMap);
  const QVariantMap m = back.toMap();
  EXPECT_EQ(m.value("text").toString(), QString::fromUtf8("Grüße"));
  EXPECT_EQ(m.value("date").toDateTime(), object.value("date").toDateTime());
  EXPECT_EQ(m.value("old").toDateTime(), object.value("old").toDateTime());
  EXPECT_EQ(m.value("big").toLongLong(), qlonglong(1) << 40);
  EXPECT_EQ(m.value("negative").toInt(), -7);
  EXPECT_EQ(m.value("list").toStringList(), QStringList({"FN31", "FN32"}));
  for (auto it = object.cbegin(); it != object.cend(); ++it) {
    if (it.key() == "list") continue;  // a QStringList comes back as a list of texts
    EXPECT_EQ(m.value(it.key()), it.value()) << it.key().toStdString();  // numbers compare by value
  }

  plist_t top = parse(data);
  ASSERT_NE(top, nullptr);
  char* archiver = nullptr;
  // libplist hands out a copy of the string, which has to be released separately from the tree.
  plist_get_string_val(plist_dict_get_item(top, "$archiver"), &archiver);
  EXPECT_STREQ(archiver, "NSKeyedArchiver");
  free(archiver);
  uint64_t version = 0;
  plist_get_uint_val(plist_dict_get_item(top, "$version"), &version);
  EXPECT_EQ(version, 100000u);
  // The root is stored as a reference into the $objects array, not as the object itself.
  EXPECT_EQ(plist_get_node_type(plist_dict_get_item(plist_dict_get_item(top, "$top"), "root")), PLIST_UID);
  plist_t objects = plist_dict_get_item(top, "$objects");
  char* null = nullptr;
  // Entry 0 is the placeholder that references to an absent value point to, so real objects start
  // at 1.
  plist_get_string_val(plist_array_get_item(objects, 0), &null);
  EXPECT_STREQ(null, "$null");
  free(null);
  // Frees the whole tree, including the items fetched from it above, which are only borrowed.
  plist_free(top);
}

TEST(KeyedArchive, ClassAllowListAtEveryLevel) {
  // The archive needs three classes: a dictionary at the root, an array inside it, and strings for
  // both the key and the item.
  const QByteArray data = encodeObjectToData(QVariantMap{{"zone", QVariantList{QString("5")}}});
  ASSERT_FALSE(data.isEmpty());
  test::LogCapture log;
  EXPECT_TRUE(decodeObjectFromData(data, {"NSDictionary", "NSArray", "NSString"}).isValid());
  // Allowing a mutable class also admits its immutable form, which is what the archive contains.
  EXPECT_TRUE(decodeObjectFromData(data, {"NSMutableDictionary", "NSMutableArray", "NSString"}).isValid());
  EXPECT_FALSE(decodeObjectFromData(data, {"NSArray", "NSString"}).isValid());        // the root
  EXPECT_FALSE(decodeObjectFromData(data, {"NSDictionary", "NSString"}).isValid());   // one level down
  EXPECT_FALSE(decodeObjectFromData(data, {"NSDictionary", "NSArray"}).isValid());    // keys and leaves
  // One line for each of the three refusals and none for the two successes.
  EXPECT_EQ(log.count("decodeObjectFromData: No objects unarchived"), 3);
}

TEST(KeyedArchive, ArchivesWrittenByPlistlibDecode) {
  // Numbers need not be allowed here, because the zones are stored as texts.
  const QVariant zones = decodeObjectAtPath(tool("keyed_archive_zones.bplist"), {"NSDictionary", "NSString"});
  EXPECT_EQ(zones, QVariant(QVariantMap{{"FN31", "5"}, {"JO62", "14"}}));

  const QVariant mixed = decodeObjectAtPath(tool("keyed_archive_mixed.bplist"), kPlain);
  ASSERT_EQ(mixed.typeId(), QMetaType::QVariantMap);
  const QVariantMap m = mixed.toMap();
  EXPECT_EQ(m.value("name").toString(), "W1AW");
  EXPECT_EQ(m.value("count").toInt(), 42);
  EXPECT_EQ(m.value("negative").toInt(), -7);
  EXPECT_EQ(m.value("big").toLongLong(), qlonglong(1) << 40);
  EXPECT_DOUBLE_EQ(m.value("ratio").toDouble(), 0.25);
  EXPECT_EQ(m.value("flag"), QVariant(true));
  EXPECT_EQ(m.value("when").toDateTime(), QDateTime(QDate(2000, 1, 1), QTime(12, 0), Qt::UTC));
  EXPECT_EQ(m.value("list"), QVariant(QVariantList{"a", 3}));

  test::LogCapture log;
  // The dictionary of texts and numbers, with only the array class allowed: nothing.
  EXPECT_FALSE(decodeObjectAtPath(tool("keyed_archive_mixed.bplist"), {"NSArray"}).isValid());
  EXPECT_TRUE(log.contains("decodeObjectAtPath: No objects unarchived"));
}

TEST(KeyedArchive, ObjectsOfTheirOwnClass) {
  const QVariant v = decodeObjectAtPath(tool("keyed_archive_object.bplist"), {"QSOObject", "NSString", "NSDate"});
  // An object that is not one of the plain classes comes back as a KeyedObject, with its class
  // name and its fields by key.
  ASSERT_EQ(v.typeId(), qMetaTypeId<KeyedObject>());
  const KeyedObject o = v.value<KeyedObject>();
  EXPECT_EQ(o.className, "QSOObject");
  EXPECT_EQ(o.fields.value("call").toString(), "W1AW");
  EXPECT_EQ(o.fields.value("dxcc_id").toInt(), 291);
  EXPECT_DOUBLE_EQ(o.fields.value("power").toDouble(), 50.0);
  EXPECT_EQ(o.fields.value("qso_start").toDateTime(), QDateTime(QDate(2000, 1, 1), QTime(12, 0), Qt::UTC));
  EXPECT_FALSE(o.fields.contains("imageURLString"));  // archived as absent
  // The date in qso_start makes NSDate necessary: one field of a class not allowed rejects the
  // whole object.
  EXPECT_FALSE(decodeObjectAtPath(tool("keyed_archive_object.bplist"), {"QSOObject", "NSString"}).isValid());
  // Allowing the base class NSObject does not let in the classes derived from it; the object's own
  // class has to be named.
  EXPECT_FALSE(decodeObjectAtPath(tool("keyed_archive_object.bplist"), {"NSObject", "NSString", "NSDate"}).isValid());

  KeyedObject colour{"NSColor", {}, {{"NSColorSpace", 1}, {"NSRGB", QByteArray("1 0 0")}, {"NSName", "red"}}};
  const QByteArray data = encodeObjectToData(QVariant::fromValue(colour));
  const QVariant back = decodeObjectFromData(data, {"NSColor", "NSString", "NSData"});
  ASSERT_EQ(back.typeId(), qMetaTypeId<KeyedObject>());
  EXPECT_EQ(back.value<KeyedObject>(), colour);
  // NSObject is written as the superclass although the object above does not spell it out.
  EXPECT_EQ(back.value<KeyedObject>().superclasses, QStringList({"NSObject"}));
}

TEST(KeyedArchive, DamagedArchivesGiveNothing) {
  const QSet<QString> all = kPlain + QSet<QString>{"NSObject"};
  test::LogCapture log;
  // The archive refers back to itself. Decoding must notice this and stop with an error rather
  // than recurse without end.
  EXPECT_FALSE(decodeObjectAtPath(tool("keyed_archive_cyclic.bplist"), all).isValid());
  EXPECT_TRUE(log.contains("decodeObjectFromData:initForReadingWithData failed with error: cyclic reference"));

  const QByteArray good = readFile(tool("keyed_archive_mixed.bplist"));
  ASSERT_FALSE(good.isEmpty());
  // Every truncation and a sweep of single-byte damage: nothing, and never a crash.
  for (qsizetype n = 0; n < good.size(); ++n) EXPECT_FALSE(decodeObjectFromData(good.left(n), all).isValid()) << n;
  for (qsizetype i = 0; i < good.size(); ++i) {
    // XOR with these masks flips the lowest bit, the highest bit or all eight, so the byte differs
    // from the original in each case.
    for (const char x : {'\x01', '\x80', '\xFF'}) {
      QByteArray bad = good;
      // A changed byte may still leave a readable archive, for example inside a text, so the
      // result is not checked; the loop only has to get through.
      bad[i] = static_cast<char>(bad[i] ^ x);
      (void)decodeObjectFromData(bad, all);
    }
  }
  EXPECT_FALSE(decodeObjectFromData(QByteArray("not an archive"), all).isValid());
  EXPECT_FALSE(decodeObjectFromData(QByteArray(), all).isValid());
  EXPECT_TRUE(log.contains("decodeObjectFromData: No data"));

  // A property list that is not a keyed archive.
  plist_t dict = plist_new_dict();
  // A well-formed property list with the wrong archiver name, so the refusal comes from the
  // archive check and not from parsing.
  plist_dict_set_item(dict, "$archiver", plist_new_string("SomethingElse"));
  char* bin = nullptr;
  uint32_t len = 0;
  plist_to_bin(dict, &bin, &len);
  // The QByteArray takes its own copy of the bytes. The buffer from libplist and the tree are then
  // released separately.
  EXPECT_FALSE(decodeObjectFromData(QByteArray(bin, len), all).isValid());
  EXPECT_TRUE(log.contains("initForReadingWithData failed with error: not a keyed archive"));
  plist_to_bin_free(bin);
  plist_free(dict);
}

TEST(KeyedArchive, FilesAndEncodingFailures) {
  QTemporaryDir dir;
  test::LogCapture log;
  EXPECT_FALSE(decodeObjectAtPath("", kPlain).isValid());
  EXPECT_FALSE(decodeObjectAtPath(dir.filePath("missing"), kPlain).isValid());
  // An empty path and a path to nothing are reported alike, hence two lines.
  EXPECT_EQ(log.count("decodeObjectAtPath: No file at path: "), 2);
  QFile(dir.filePath("empty")).open(QIODevice::WriteOnly);
  EXPECT_FALSE(decodeObjectAtPath(dir.filePath("empty"), kPlain).isValid());
  EXPECT_TRUE(log.contains("decodeObjectAtPath: No data"));

  // QPointF has no counterpart among the archived classes. The log names the type, and the result
  // is empty rather than partial.
  EXPECT_TRUE(encodeObjectToData(QVariant::fromValue(QPointF(1, 2))).isEmpty());
  EXPECT_TRUE(log.contains("encodeObjectToData:error:[cannot archive a value of type QPointF]"));
  EXPECT_TRUE(log.contains("encodeObjectToData: returned 0 bytes"));
  // An invalid QVariant inside a list fails the whole encoding: leaving it out would shift the
  // items after it.
  EXPECT_TRUE(encodeObjectToData(QVariantList{QVariant()}).isEmpty());  // no item may be missing
  EXPECT_TRUE(encodeObjectToData(QVariant()).isEmpty());
}

TEST(KeyedArchive, TextsLoseTheirNulAlikeWhenReadAndWritten) {
  const QSet<QString> all = kPlain + QSet<QString>{"NSObject", "QSOObject"};
  const QString odd = QString("K1") + QChar(0) + "ABC" + QChar(0xD800);  // a NUL and an unpaired surrogate
  // The NUL is dropped and the text after it kept. The lone surrogate has no UTF-8 form and
  // becomes a question mark, so the result is K1, ABC and "?".
  const QString kept = QStringLiteral("K1ABC?");
  // Written: the texts, dictionary keys and field names without their NUL; keys that differed after
  // a NUL stay apart.
  const QVariantMap map{{QString("K1") + QChar(0) + "A", odd}, {QString("K1") + QChar(0) + "B", 2}};
  const QVariant back = decodeObjectFromData(encodeObjectToData(map), all);
  EXPECT_EQ(back.toMap(), QVariantMap({{"K1A", kept}, {"K1B", 2}}));
  // Field names of an object follow the same rule as dictionary keys: call, NUL, x becomes callx.
  const KeyedObject object{"QSOObject", {}, {{QString("call") + QChar(0) + "x", odd}}};
  EXPECT_EQ(decodeObjectFromData(encodeObjectToData(QVariant::fromValue(object)), all).value<KeyedObject>(),
            KeyedObject({"QSOObject", {}, {{"callx", kept}}}));

  // Read: the same texts, so what was read is written again unchanged.
  for (const char* name : {"keys_nul.bplist", "qso_record_nul.bplist"}) {
    SCOPED_TRACE(name);
    const QVariant read = decodeObjectAtPath(QString(ZM_SOURCE_DIR "/tests/fuzz/corpus/keyed_archive/") + name, all);
    ASSERT_TRUE(read.isValid());
    // Reading has already removed the NULs, so a second pass through the encoder must not change
    // anything.
    EXPECT_EQ(decodeObjectFromData(encodeObjectToData(read), all), read);
  }
  EXPECT_EQ(decodeObjectAtPath(QString(ZM_SOURCE_DIR "/tests/fuzz/corpus/keyed_archive/keys_nul.bplist"), all).toMap(),
            QVariantMap({{"K1A", "x"}, {"K1B", "x"}}));

  // Keys that are the same once the NUL is gone cannot both be written: nothing is, with the reason.
  test::LogCapture log;
  // K1, NUL, A and plain K1A are different keys in the map but would both be written as K1A, so
  // one value would silently replace the other.
  EXPECT_TRUE(encodeObjectToData(QVariantMap{{QString("K1") + QChar(0) + "A", 1}, {"K1A", 2}}).isEmpty());
  const KeyedObject twice{"QSOObject", {}, {{QString("a") + QChar(0), 1}, {"a", 2}}};
  EXPECT_TRUE(encodeObjectToData(QVariant::fromValue(twice)).isEmpty());
  // One line from the map and one from the object, since both kinds of key are checked for this
  // clash.
  EXPECT_EQ(log.count("encodeObjectToData:error:[two keys the same without their NUL: "), 2);
}
