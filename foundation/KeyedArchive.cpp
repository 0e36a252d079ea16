/*
 * Converts a QVariant tree into a binary property list in the keyed-archive layout, and back. The
 * encoder flattens the tree into one object list in which containers name their members by index,
 * then wraps that list with a root reference. The decoder follows references from the root,
 * admitting only classes the caller allows. Index 0 stands for "nothing" on both sides, and both
 * apply the same text rule and depth limit. Failures are logged by the public functions, which
 * then return empty bytes or an invalid QVariant.
 */
#include "foundation/KeyedArchive.h"

#include "foundation/BinaryPlistReader.h"
#include "platform/log.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

#include <plist/plist.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <optional>
#include <vector>

namespace zm {
namespace {

// Written by finish() and required by decodeObjectFromData, so changing it makes existing archives
// unreadable.
constexpr uint64_t kArchiveVersion = 100000;
// "NS.time" counts seconds from this instant: the instant itself is stored as 0.0 and the Unix
// epoch as -978307200.0.
constexpr qint64 kReferenceUnixMSecs = 978307200000LL;  // 2001-01-01 00:00:00 UTC
// Deeper nesting than any archive of ours; refusing it keeps the recursion bounded.
constexpr int kMaxDepth = 256;

// Own class first, then its ancestors: classUid takes the first entry as the class name and writes
// the whole row as the hierarchy.
const char* const kDictionaryClasses[] = {"NSMutableDictionary", "NSDictionary", "NSObject"};
const char* const kArrayClasses[] = {"NSMutableArray", "NSArray", "NSObject"};
const char* const kDateClasses[] = {"NSDate", "NSObject"};

// Freeing a property-list container frees its children too. A node must therefore be released from
// its owner when a container takes it over, or it would be freed twice.
struct PlistDeleter {
  void operator()(void* p) const {
    if (p) plist_free(static_cast<plist_t>(p));
  }
};
using PlistPtr = std::unique_ptr<void, PlistDeleter>;


// A text as archives hold it: without NUL, at which readers that take a text as a C string stop (the
// property-list writer among them), and in valid Unicode (an unpaired surrogate becomes "?", as the
// UTF-8 the writer is handed has it). Both the writer and the reader apply it, so what is read is
// written again unchanged and two texts that differ only after a NUL never pass for the same one.
QString archivableText(const QString& text) {
  // Plain text, the usual case, is returned as it is. A valid surrogate pair also takes the slower
  // way through UTF-8 but comes back unchanged.
  bool plain = true;
  for (QChar c : text) plain = plain && !c.isNull() && !c.isSurrogate();
  if (plain) return text;
  QString out = QString::fromUtf8(text.toUtf8());
  // "A", NUL, "B" becomes "AB": only the NUL goes, and the text after it is kept.
  out.remove(QChar(0));
  return out;
}

QByteArray archivableUtf8(const QString& text) { return archivableText(text).toUtf8(); }

// These types are stored directly in a field of a KeyedObject, but as objects of their own inside
// lists and dictionaries.
bool isNumberType(int typeId) {
  switch (typeId) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Bool:
      return true;
    default:
      return false;
  }
}

// ---------------------------------------------------------------------------------------------
// Encoding

class Encoder {
 public:
  // "$null" has to be the first entry, so that reference 0 means "nothing" and real objects start
  // at 1.
  Encoder() : objects_(plist_new_array()) { plist_array_append_item(objects_.get(), plist_new_string("$null")); }

  // Returns the index of the value's entry in the object list, 0 for "nothing", or no value after
  // a failure. Members are added before their container, which needs their indexes: a list holding
  // only "A" puts "A" at 1, the array class at 2 and the list at 3. Equal values are not merged;
  // only class entries are shared.
  std::optional<uint64_t> encode(const QVariant& value, int depth) {
    // The root is at depth 0, so depth 256 still passes and 257 fails. The decoder uses the same
    // bound, so it does not reject for depth what was written here.
    if (depth > kMaxDepth) return fail("nesting too deep");
    if (!value.isValid() || value.typeId() == QMetaType::Nullptr) return 0;  // the "$null" reference
    const int type = value.typeId();
    if (type == QMetaType::QString) return add(plist_new_string(archivableUtf8(value.toString()).constData()));
    if (isNumberType(type)) {
      plist_t n = number(value);
      if (!n) return std::nullopt;
      return add(n);
    }
    if (type == QMetaType::QByteArray) {
      const QByteArray b = value.toByteArray();
      return add(plist_new_data(b.constData(), static_cast<uint64_t>(b.size())));
    }
    if (type == QMetaType::QDateTime) {
      const QDateTime date = value.toDateTime();
      if (!date.isValid()) return fail("invalid date");
      plist_t dict = plist_new_dict();
      // The milliseconds survive as a fraction: 1500 ms after the reference is stored as 1.5.
      plist_dict_set_item(dict, "NS.time",
                          plist_new_real(static_cast<double>(date.toMSecsSinceEpoch() - kReferenceUnixMSecs) / 1000.0));
      plist_dict_set_item(dict, "$class", plist_new_uid(classUid(kDateClasses)));
      return add(dict);
    }
    if (type == QMetaType::QVariantMap || type == QMetaType::QVariantHash) {
      QVariantMap map;
      if (type == QMetaType::QVariantMap) {
        map = value.toMap();
      } else {
        const QVariantHash hash = value.toHash();
        // Going through a map sorts the keys, so the entry order does not depend on the hash's
        // iteration order.
        for (auto it = hash.cbegin(); it != hash.cend(); ++it) map.insert(it.key(), it.value());
      }
      plist_t keys = plist_new_array();
      plist_t values = plist_new_array();
      // The loop below can return early; until the dictionary takes the arrays over, these owners
      // free them.
      PlistPtr keysOwner(keys), valuesOwner(values);
      QSet<QString> written;
      for (auto it = map.cbegin(); it != map.cend(); ++it) {
        const QString key = archivableText(it.key());
        // "A" and "A" followed by NUL would both be stored as "A", and reading would keep just one
        // of the two values, so the whole archive is refused.
        if (written.contains(key)) return fail("two keys the same without their NUL: " + key);
        written.insert(key);
        // encode applies archivableText to the key itself, so the stored key is the one checked
        // above.
        const auto k = encode(QVariant(it.key()), depth + 1);
        const auto v = encode(it.value(), depth + 1);
        if (!k || !v) return std::nullopt;
        // A missing value fails the archive instead of being dropped; the decoder refuses a
        // "$null" dictionary value as well.
        if (*v == 0) return fail("dictionary value missing for key " + it.key());
        plist_array_append_item(keys, plist_new_uid(*k));
        plist_array_append_item(values, plist_new_uid(*v));
      }
      plist_t dict = plist_new_dict();
      // From here the dictionary owns the arrays, hence release() and not get().
      plist_dict_set_item(dict, "NS.keys", keysOwner.release());
      plist_dict_set_item(dict, "NS.objects", valuesOwner.release());
      plist_dict_set_item(dict, "$class", plist_new_uid(classUid(kDictionaryClasses)));
      return add(dict);
    }
    if (type == QMetaType::QVariantList || type == QMetaType::QStringList) {
      // A QStringList converts to a QVariantList, so both types are written alike and are read
      // back as a QVariantList.
      const QVariantList list = value.toList();
      plist_t items = plist_new_array();
      PlistPtr itemsOwner(items);
      for (const QVariant& item : list) {
        const auto v = encode(item, depth + 1);
        if (!v) return std::nullopt;
        if (*v == 0) return fail("array item missing");
        plist_array_append_item(items, plist_new_uid(*v));
      }
      plist_t dict = plist_new_dict();
      plist_dict_set_item(dict, "NS.objects", itemsOwner.release());
      plist_dict_set_item(dict, "$class", plist_new_uid(classUid(kArrayClasses)));
      return add(dict);
    }
    // The type id of KeyedObject is assigned at run time, so it is compared here after the
    // built-in types.
    if (type == qMetaTypeId<KeyedObject>()) return encodeObject(value.value<KeyedObject>(), depth);
    return fail(QString("cannot archive a value of type %1").arg(QString::fromLatin1(value.typeName())));
  }

  // Call it once, after a successful encode, with the index that encode returned. It gives the
  // object list away, so the encoder cannot be used afterwards.
  QByteArray finish(uint64_t root) {
    plist_t top = plist_new_dict();
    PlistPtr topOwner(top);
    plist_dict_set_item(top, "$version", plist_new_uint(kArchiveVersion));
    plist_dict_set_item(top, "$archiver", plist_new_string("NSKeyedArchiver"));
    plist_t rootDict = plist_new_dict();
    plist_dict_set_item(rootDict, "root", plist_new_uid(root));
    plist_dict_set_item(top, "$top", rootDict);
    plist_dict_set_item(top, "$objects", objects_.release());
    char* bin = nullptr;
    uint32_t length = 0;
    plist_to_bin(top, &bin, &length);
    QByteArray out;
    // If the library could not write the list, the pointer stays null and an empty array is
    // returned, which encodeObjectToData logs.
    if (bin) {
      out = QByteArray(bin, static_cast<qsizetype>(length));
      plist_to_bin_free(bin);
    }
    return out;
  }

  const QString& error() const { return error_; }

 private:
  // Keeps the first reason only, the one closest to the value that caused the failure. The return
  // type lets encode and encodeObject fail in a single statement.
  std::optional<uint64_t> fail(const QString& why) {
    if (error_.isEmpty()) error_ = why;
    return std::nullopt;
  }

  // The list takes over the node, so the caller must not free it; the new entry's index is the old
  // size.
  uint64_t add(plist_t node) {
    plist_array_append_item(objects_.get(), node);
    return plist_array_get_size(objects_.get()) - 1;
  }

  // Returns null after a failure, with the reason already recorded; callers must check before
  // using the node.
  plist_t number(const QVariant& value) {
    switch (value.typeId()) {
      case QMetaType::Bool:
        return plist_new_bool(value.toBool() ? 1 : 0);
      case QMetaType::Double:
      case QMetaType::Float:
        return plist_new_real(value.toDouble());
      case QMetaType::ULongLong:
      case QMetaType::ULong:
        // The limit is the largest signed 64-bit number: readers take the stored bits as signed,
        // so 2^63 would come back as a negative number.
        if (value.toULongLong() > static_cast<qulonglong>(std::numeric_limits<qint64>::max())) {
          fail("number out of range");
          return nullptr;
        }
        return plist_new_uint(value.toULongLong());
      default:
        // Negative values are written as 64-bit two's complement, which readers take as signed.
        return plist_new_uint(static_cast<uint64_t>(value.toLongLong()));
    }
  }

  // The array's length is deduced, so the class tables above need no count or end mark.
  template <size_t N>
  uint64_t classUid(const char* const (&hierarchy)[N]) {
    QStringList classes;
    for (const char* c : hierarchy) classes.append(QString::fromLatin1(c));
    return classUid(classes);
  }

  uint64_t classUid(const QStringList& hierarchy) {
    const QString name = hierarchy.first();
    // A class is written once and found again by its name alone. The first hierarchy given for a
    // name serves later objects of that name too, so objects with one className must have the same
    // superclasses.
    if (auto it = classes_.constFind(name); it != classes_.cend()) return *it;
    plist_t dict = plist_new_dict();
    plist_t list = plist_new_array();
    for (const QString& c : hierarchy) plist_array_append_item(list, plist_new_string(archivableUtf8(c).constData()));
    plist_dict_set_item(dict, "$classes", list);
    plist_dict_set_item(dict, "$classname", plist_new_string(archivableUtf8(name).constData()));
    const uint64_t uid = add(dict);
    classes_.insert(name, uid);
    return uid;
  }

  std::optional<uint64_t> encodeObject(const KeyedObject& object, int depth) {
    if (object.className.isEmpty()) return fail("object without a class name");
    QStringList hierarchy{object.className};
    hierarchy += object.superclasses;
    // Class "A" with superclass "B" gives A, B, NSObject. A list that already ends in NSObject, as
    // one read by the decoder may, is left alone.
    if (hierarchy.last() != QLatin1String("NSObject")) hierarchy.append(QStringLiteral("NSObject"));
    plist_t dict = plist_new_dict();
    PlistPtr owner(dict);
    for (auto it = object.fields.cbegin(); it != object.fields.cend(); ++it) {
      const QString name = archivableText(it.key());
      // Names starting with "$" are kept for the archive's own entries such as "$class", which is
      // set below. A name can also become empty here by losing its NUL characters.
      if (name.isEmpty() || name.startsWith(u'$')) return fail("reserved key " + name);
      const QByteArray key = name.toUtf8();
      // The dictionary under construction serves as the record of the names used so far.
      if (plist_dict_get_item(dict, key.constData())) return fail("two keys the same without their NUL: " + name);
      if (isNumberType(it.value().typeId())) {
        plist_t n = number(it.value());
        if (!n) return std::nullopt;
        plist_dict_set_item(dict, key.constData(), n);
      } else {
        // Unlike in a dictionary or list, 0 is accepted here: an empty field is written as a
        // reference to "$null", and the decoder then leaves the field out.
        const auto v = encode(it.value(), depth + 1);
        if (!v) return std::nullopt;
        plist_dict_set_item(dict, key.constData(), plist_new_uid(*v));
      }
    }
    plist_dict_set_item(dict, "$class", plist_new_uid(classUid(hierarchy)));
    return add(owner.release());
  }

  // Owned here until finish() hands it to the top dictionary; if encoding fails, the entries added
  // so far are freed with the encoder.
  PlistPtr objects_;
  QHash<QString, uint64_t> classes_;
  QString error_;
};

// ---------------------------------------------------------------------------------------------
// Decoding, on our own strict reader: archives may come from outside and may be damaged.

class Decoder {
 public:
  // The reader and the allowed set are held by reference and must outlive the decoder. state_ and
  // memo_ take their sizes from objects_, which therefore has to stay declared before them.
  Decoder(const BinaryPlistReader& plist, std::vector<uint64_t> objects, const QSet<QString>& allowed)
      : plist_(plist), objects_(std::move(objects)), allowed_(allowed), state_(objects_.size(), 0),
        memo_(objects_.size()) {}

  // Nothing on failure; isMalformed() then tells a damaged archive from a refused class.
  std::optional<QVariant> decode(uint64_t uid, int depth) {
    // Answered without looking at entry 0, so an invalid QVariant is a success meaning "nothing",
    // distinct from the empty optional of a failure.
    if (uid == 0) return QVariant();  // "$null"
    if (uid >= objects_.size()) return malformed("reference out of range");
    if (depth > kMaxDepth) return malformed("nesting too deep");
    // An entry referenced repeatedly is decoded once. Without this, 30 lists that each hold the
    // previous one twice would take about 2^30 decodings.
    if (state_[uid] == 2) return memo_[uid];
    if (state_[uid] == 1) return malformed("cyclic reference");
    // Marked before its members are decoded, so a list that contains itself, directly or through
    // others, meets state 1 and stops. After a failure the mark stays, which does no harm because
    // the failure ends the whole decoding.
    state_[uid] = 1;
    const std::optional<PlistObject> node = plist_.object(objects_[uid]);
    if (!node) return malformed("damaged object");
    std::optional<QVariant> value = decodeNode(*node, depth);
    if (!value) return std::nullopt;
    state_[uid] = 2;
    memo_[uid] = *value;
    return value;
  }

  bool isMalformed() const { return malformed_; }
  const QString& reason() const { return reason_; }

 private:
  std::nullopt_t malformed(const QString& why) {
    if (reason_.isEmpty()) reason_ = why;
    malformed_ = true;
    return std::nullopt;
  }
  // Leaves malformed_ unset, so decodeObjectFromData treats a refused class as "No objects
  // unarchived" and not as a damaged archive.
  std::nullopt_t refused(const QString& className) {
    if (reason_.isEmpty()) reason_ = "class not allowed: " + className;
    return std::nullopt;
  }

  // One match is enough. "NSObject" in the allowed set thus admits the standard kinds that list
  // it, but not a class of its own, which is looked up by exact name.
  bool allowedAny(std::initializer_list<const char*> hierarchy) const {
    for (const char* c : hierarchy)
      if (allowed_.contains(QString::fromLatin1(c))) return true;
    return false;
  }

  // 5 comes back as int and 3000000000 as qlonglong, whatever type was encoded, so callers should
  // compare values and not type ids.
  static QVariant integer(int64_t v) {
    if (v >= std::numeric_limits<int>::min() && v <= std::numeric_limits<int>::max()) return QVariant(static_cast<int>(v));
    return QVariant(static_cast<qlonglong>(v));
  }

  std::optional<QVariant> date(double seconds) {
    // Beyond some ten million years a date has no meaning here (and would overflow).
    if (!std::isfinite(seconds) || std::fabs(seconds) > 1e14) return malformed("date out of range");
    // Relies on the range check above: 1e14 s is 1e17 ms, which fits in 64 bits, whereas a NaN or
    // a huge number has no valid llround result.
    return QVariant(QDateTime::fromMSecsSinceEpoch(kReferenceUnixMSecs + std::llround(seconds * 1000.0), Qt::UTC));
  }

  // Simple values stand in the object list without a class entry, so each is checked against the
  // class it represents. Dictionaries describe their class themselves and go to decodeObject. An
  // array or a reference standing directly in the list is malformed.
  std::optional<QVariant> decodeNode(const PlistObject& node, int depth) {
    switch (node.kind) {
      case PlistObject::String:
        if (!allowedAny({"NSString", "NSObject"})) return refused("NSString");
        return QVariant(archivableText(node.string));
      case PlistObject::Integer:
        if (!allowedAny({"NSNumber", "NSValue", "NSObject"})) return refused("NSNumber");
        return integer(node.integer);
      case PlistObject::Real:
        if (!allowedAny({"NSNumber", "NSValue", "NSObject"})) return refused("NSNumber");
        return QVariant(node.real);
      case PlistObject::Bool:
        if (!allowedAny({"NSNumber", "NSValue", "NSObject"})) return refused("NSNumber");
        return QVariant(node.boolean);
      case PlistObject::Data:
        if (!allowedAny({"NSData", "NSObject"})) return refused("NSData");
        return QVariant(node.data);
      case PlistObject::Date:
        if (!allowedAny({"NSDate", "NSObject"})) return refused("NSDate");
        return date(node.real);
      case PlistObject::Dictionary:
        return decodeObject(node, depth);
      default:
        return malformed("unexpected object kind");
    }
  }

  // The archive references of an "NS.keys" / "NS.objects" array.
  std::optional<std::vector<uint64_t>> references(const PlistObject& dict, const char* key) {
    const auto list = plist_.objectForKey(dict, QString::fromLatin1(key));
    if (!list || list->kind != PlistObject::Array) return malformed(QString("missing ") + key);
    std::vector<uint64_t> out;
    out.reserve(list->items.size());
    for (uint64_t item : list->items) {
      // The numbers collected are archive references, not property-list indexes; decode() checks
      // their range and translates them through objects_.
      const auto ref = plist_.object(item);
      if (!ref || ref->kind != PlistObject::Uid) return malformed(QString("bad reference in ") + key);
      out.push_back(ref->uid);
    }
    return out;
  }

  // The class name chooses the branch: standard containers, texts, dates and data become plain Qt
  // values, and any other class becomes a KeyedObject. The permission check comes before the
  // contents are decoded.
  std::optional<QVariant> decodeObject(const PlistObject& dict, int depth) {
    const auto classRef = plist_.objectForKey(dict, QStringLiteral("$class"));
    // Reference 0 is refused as well, since "$null" cannot describe a class.
    if (!classRef || classRef->kind != PlistObject::Uid || classRef->uid == 0 || classRef->uid >= objects_.size())
      return malformed("object without a class");
    const auto classDict = plist_.object(objects_[classRef->uid]);
    const auto nameNode = classDict ? plist_.objectForKey(*classDict, QStringLiteral("$classname")) : std::nullopt;
    if (!nameNode || nameNode->kind != PlistObject::String) return malformed("class without a name");
    const QString name = nameNode->string;

    if (name == QLatin1String("NSDictionary") || name == QLatin1String("NSMutableDictionary")) {
      // Allowing NSDictionary admits the mutable kind too; allowing only NSMutableDictionary does
      // not admit the plain one.
      if (!allowedAny({name == QLatin1String("NSMutableDictionary") ? "NSMutableDictionary" : "NSDictionary",
                       "NSDictionary", "NSObject"}))
        return refused(name);
      const auto keys = references(dict, "NS.keys");
      if (!keys) return std::nullopt;
      const auto values = references(dict, "NS.objects");
      if (!values) return std::nullopt;
      // Keys and values are paired by position, so the loop below relies on equal lengths.
      if (keys->size() != values->size()) return malformed("keys and objects differ in number");
      QVariantMap map;
      for (size_t i = 0; i < keys->size(); ++i) {
        const auto k = decode((*keys)[i], depth + 1);
        if (!k) return std::nullopt;
        // Also catches a "$null" key, whose QVariant has no type.
        if (k->typeId() != QMetaType::QString) return malformed("dictionary key that is not a string");
        const auto v = decode((*values)[i], depth + 1);
        if (!v) return std::nullopt;
        if (!v->isValid()) return malformed("dictionary value missing");
        // If a key occurs twice, the later value replaces the earlier one.
        map.insert(k->toString(), *v);
      }
      return QVariant(map);
    }
    if (name == QLatin1String("NSArray") || name == QLatin1String("NSMutableArray") ||
        name == QLatin1String("NSSet") || name == QLatin1String("NSMutableSet")) {
      // A set is returned as a list in stored order with no removal of duplicates; encoding that
      // list again writes an array, not a set.
      const bool set = name.endsWith(QLatin1String("Set"));
      const bool mutableKind = name.startsWith(QLatin1String("NSMutable"));
      const char* base = set ? "NSSet" : "NSArray";
      // For NSMutableSet, own is NSMutableSet and base is NSSet; for NSArray both are NSArray.
      const char* own = mutableKind ? (set ? "NSMutableSet" : "NSMutableArray") : base;
      if (!allowedAny({own, base, "NSObject"})) return refused(name);
      const auto items = references(dict, "NS.objects");
      if (!items) return std::nullopt;
      QVariantList list;
      list.reserve(static_cast<qsizetype>(items->size()));
      for (uint64_t ref : *items) {
        const auto v = decode(ref, depth + 1);
        if (!v) return std::nullopt;
        if (!v->isValid()) return malformed("collection item missing");
        list.append(*v);
      }
      return QVariant(list);
    }
    if (name == QLatin1String("NSString") || name == QLatin1String("NSMutableString")) {
      if (!allowedAny({name == QLatin1String("NSMutableString") ? "NSMutableString" : "NSString", "NSString",
                       "NSObject"}))
        return refused(name);
      const auto s = plist_.objectForKey(dict, QStringLiteral("NS.string"));
      // The text may be stored as a string or as raw bytes, which are read as UTF-8; the string is
      // preferred if both are there.
      if (s && s->kind == PlistObject::String) return QVariant(archivableText(s->string));
      const auto b = plist_.objectForKey(dict, QStringLiteral("NS.bytes"));
      if (b && b->kind == PlistObject::Data) return QVariant(archivableText(QString::fromUtf8(b->data)));
      return malformed("string without text");
    }
    if (name == QLatin1String("NSDate")) {
      if (!allowedAny({"NSDate", "NSObject"})) return refused(name);
      const auto t = plist_.objectForKey(dict, QStringLiteral("NS.time"));
      if (t && t->kind == PlistObject::Real) return date(t->real);
      // Whole seconds may be stored as an integer, so both number kinds are accepted.
      if (t && t->kind == PlistObject::Integer) return date(static_cast<double>(t->integer));
      return malformed("date without time");
    }
    if (name == QLatin1String("NSData") || name == QLatin1String("NSMutableData")) {
      if (!allowedAny({name == QLatin1String("NSMutableData") ? "NSMutableData" : "NSData", "NSData", "NSObject"}))
        return refused(name);
      auto d = plist_.objectForKey(dict, QStringLiteral("NS.data"));
      // The bytes are looked for under a second name only if the first is absent; an "NS.data"
      // entry of another kind is malformed.
      if (!d) d = plist_.objectForKey(dict, QStringLiteral("NS.bytes"));
      if (!d || d->kind != PlistObject::Data) return malformed("data without bytes");
      return QVariant(d->data);
    }
    // A class of its own: allowed by its exact name only.
    if (!allowed_.contains(name)) return refused(name);
    KeyedObject object;
    object.className = name;
    if (const auto classes = plist_.objectForKey(*classDict, QStringLiteral("$classes"));
        classes && classes->kind == PlistObject::Array) {
      // Starts at 1 because entry 0 is the class itself, which encodeObject puts back in front.
      // Unreadable entries are skipped: superclasses play no part in the permission check.
      for (size_t i = 1; i < classes->items.size(); ++i) {
        const auto c = plist_.object(classes->items[i]);
        if (c && c->kind == PlistObject::String) object.superclasses.append(archivableText(c->string));
      }
    }
    for (const auto& [keyIndex, valueIndex] : dict.entries) {
      const auto key = plist_.object(keyIndex);
      if (!key || key->kind != PlistObject::String) return malformed("field without a name");
      const QString field = archivableText(key->string);
      // Already used to find the class; as a field it would be refused as reserved when the object
      // is encoded again.
      if (field == QLatin1String("$class")) continue;
      const auto value = plist_.object(valueIndex);
      if (!value) return malformed("damaged field");
      std::optional<QVariant> v;
      switch (value->kind) {
        case PlistObject::Uid:
          v = decode(value->uid, depth + 1);
          // The counterpart of encodeObject writing reference 0: the field is missing from the
          // result, so an empty field and one that was not there look the same.
          if (v && !v->isValid()) continue;  // an absent value
          break;
        case PlistObject::Integer:
          // Integer fields stay qlonglong, without the narrowing to int that integer() applies to
          // list and dictionary members.
          v = QVariant(static_cast<qlonglong>(value->integer));
          break;
        case PlistObject::Real:
          v = QVariant(value->real);
          break;
        case PlistObject::Bool:
          v = QVariant(value->boolean);
          break;
        case PlistObject::Data:
          v = QVariant(value->data);
          break;
        case PlistObject::String:
          v = QVariant(archivableText(value->string));
          break;
        // Dates and containers must be reached through a reference; one placed directly in a field
        // is malformed.
        default:
          v = malformed("unexpected field kind");
      }
      if (!v) return std::nullopt;
      object.fields.insert(field, *v);
    }
    return QVariant::fromValue(object);
  }

  const BinaryPlistReader& plist_;
  std::vector<uint64_t> objects_;  // archive reference -> property-list object index
  const QSet<QString>& allowed_;
  // Indexed by archive reference, like objects_ and memo_; a memo_ entry has meaning only once its
  // state is 2.
  std::vector<char> state_;  // 0 not seen, 1 being decoded, 2 done
  std::vector<QVariant> memo_;
  bool malformed_ = false;
  QString reason_;
};

}  // namespace

QByteArray encodeObjectToData(const QVariant& object) {
  Encoder encoder;
  // An invalid value is stopped here, because encode would return 0 for it and the result would be
  // an archive whose root is "$null".
  const std::optional<uint64_t> root = object.isValid() ? encoder.encode(object, 0) : std::nullopt;
  QByteArray data;
  if (!root) {
    logLine(QString("encodeObjectToData:error:[%1]").arg(object.isValid() ? encoder.error() : QString("no object")));
  } else {
    data = encoder.finish(*root);
  }
  // Reached after an encoding error as well, so such a failure leaves two log lines.
  if (data.isEmpty()) logLine("encodeObjectToData: returned 0 bytes");
  return data;
}

// Checks the wrapper from the outside in: list format, archiver name, version, object list and
// root reference. Decoding starts only when all of them fit, and the first mismatch ends the call
// with its own reason in the log.
QVariant decodeObjectFromData(const QByteArray& data, const QSet<QString>& classes) {
  if (data.isEmpty()) {
    logLine("decodeObjectFromData: No data");
    return {};
  }
  const auto openFailed = [](const QString& why) {
    logLine(QString("decodeObjectFromData:initForReadingWithData failed with error: %1").arg(why));
    return QVariant();
  };
  BinaryPlistReader plist;
  if (!plist.open(data)) return openFailed("not a binary property list");
  const auto top = plist.object(plist.topObject());
  if (!top || top->kind != PlistObject::Dictionary) return openFailed("not a keyed archive");
  const auto archiver = plist.objectForKey(*top, QStringLiteral("$archiver"));
  if (!archiver || archiver->kind != PlistObject::String || archiver->string != QLatin1String("NSKeyedArchiver"))
    return openFailed("not a keyed archive");
  const auto version = plist.objectForKey(*top, QStringLiteral("$version"));
  if (!version || version->kind != PlistObject::Integer || version->integer != static_cast<int64_t>(kArchiveVersion))
    return openFailed("unknown archive version");
  const auto objects = plist.objectForKey(*top, QStringLiteral("$objects"));
  const auto topDict = plist.objectForKey(*top, QStringLiteral("$top"));
  if (!objects || objects->kind != PlistObject::Array || !topDict || topDict->kind != PlistObject::Dictionary)
    return openFailed("archive without objects");
  const auto rootRef = plist.objectForKey(*topDict, QStringLiteral("root"));
  if (!rootRef || rootRef->kind != PlistObject::Uid) return openFailed("archive without a root object");

  // The reader and the class set both live until this function returns, as the decoder's
  // references require.
  Decoder decoder(plist, objects->items, classes);
  const std::optional<QVariant> value = decoder.decode(rootRef->uid, 0);
  if (!value && decoder.isMalformed()) return openFailed(decoder.reason());
  // Covers a refused class and a root that is "$null"; the caller gets an invalid QVariant for
  // either.
  if (!value || !value->isValid()) {
    logLine("decodeObjectFromData: No objects unarchived");
    return {};
  }
  return *value;
}

QVariant decodeObjectAtPath(const QString& path, const QSet<QString>& classes) {
  if (path.isEmpty() || !QFileInfo(path).isFile()) {
    logLine(QString("decodeObjectAtPath: No file at path: %1").arg(path));
    return {};
  }
  QFile file(path);
  QByteArray data;
  if (file.open(QIODevice::ReadOnly)) data = file.readAll();
  // A file that cannot be opened and an empty one end here alike.
  if (data.isEmpty()) {
    logLine("decodeObjectAtPath: No data");
    return {};
  }
  QVariant value = decodeObjectFromData(data, classes);
  // Comes on top of the line decodeObjectFromData has already logged with the closer reason.
  if (!value.isValid()) logLine("decodeObjectAtPath: No objects unarchived");
  return value;
}

}  // namespace zm
