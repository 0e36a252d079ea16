#include "foundation/KeyedArchive.h"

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

constexpr uint64_t kArchiveVersion = 100000;
constexpr qint64 kReferenceUnixMSecs = 978307200000LL;  // 2001-01-01 00:00:00 UTC
// Deeper nesting than any archive of ours; refusing it keeps the recursion bounded.
constexpr int kMaxDepth = 256;

const char* const kDictionaryClasses[] = {"NSMutableDictionary", "NSDictionary", "NSObject"};
const char* const kArrayClasses[] = {"NSMutableArray", "NSArray", "NSObject"};
const char* const kDateClasses[] = {"NSDate", "NSObject"};

struct PlistDeleter {
  void operator()(void* p) const {
    if (p) plist_free(static_cast<plist_t>(p));
  }
};
using PlistPtr = std::unique_ptr<void, PlistDeleter>;

QString stringOf(plist_t node) {
  char* s = nullptr;
  plist_get_string_val(node, &s);
  QString out = QString::fromUtf8(s ? s : "");
  std::free(s);
  return out;
}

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
  Encoder() : objects_(plist_new_array()) { plist_array_append_item(objects_.get(), plist_new_string("$null")); }

  std::optional<uint64_t> encode(const QVariant& value, int depth) {
    if (depth > kMaxDepth) return fail("nesting too deep");
    if (!value.isValid() || value.typeId() == QMetaType::Nullptr) return 0;  // the "$null" reference
    const int type = value.typeId();
    if (type == QMetaType::QString) return add(plist_new_string(value.toString().toUtf8().constData()));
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
        for (auto it = hash.cbegin(); it != hash.cend(); ++it) map.insert(it.key(), it.value());
      }
      plist_t keys = plist_new_array();
      plist_t values = plist_new_array();
      PlistPtr keysOwner(keys), valuesOwner(values);
      for (auto it = map.cbegin(); it != map.cend(); ++it) {
        const auto k = encode(QVariant(it.key()), depth + 1);
        const auto v = encode(it.value(), depth + 1);
        if (!k || !v) return std::nullopt;
        if (*v == 0) return fail("dictionary value missing for key " + it.key());
        plist_array_append_item(keys, plist_new_uid(*k));
        plist_array_append_item(values, plist_new_uid(*v));
      }
      plist_t dict = plist_new_dict();
      plist_dict_set_item(dict, "NS.keys", keysOwner.release());
      plist_dict_set_item(dict, "NS.objects", valuesOwner.release());
      plist_dict_set_item(dict, "$class", plist_new_uid(classUid(kDictionaryClasses)));
      return add(dict);
    }
    if (type == QMetaType::QVariantList || type == QMetaType::QStringList) {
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
    if (type == qMetaTypeId<KeyedObject>()) return encodeObject(value.value<KeyedObject>(), depth);
    return fail(QString("cannot archive a value of type %1").arg(QString::fromLatin1(value.typeName())));
  }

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
    if (bin) {
      out = QByteArray(bin, static_cast<qsizetype>(length));
      plist_to_bin_free(bin);
    }
    return out;
  }

  const QString& error() const { return error_; }

 private:
  std::optional<uint64_t> fail(const QString& why) {
    if (error_.isEmpty()) error_ = why;
    return std::nullopt;
  }

  uint64_t add(plist_t node) {
    plist_array_append_item(objects_.get(), node);
    return plist_array_get_size(objects_.get()) - 1;
  }

  plist_t number(const QVariant& value) {
    switch (value.typeId()) {
      case QMetaType::Bool:
        return plist_new_bool(value.toBool() ? 1 : 0);
      case QMetaType::Double:
      case QMetaType::Float:
        return plist_new_real(value.toDouble());
      case QMetaType::ULongLong:
      case QMetaType::ULong:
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

  template <size_t N>
  uint64_t classUid(const char* const (&hierarchy)[N]) {
    QStringList classes;
    for (const char* c : hierarchy) classes.append(QString::fromLatin1(c));
    return classUid(classes);
  }

  uint64_t classUid(const QStringList& hierarchy) {
    const QString name = hierarchy.first();
    if (auto it = classes_.constFind(name); it != classes_.cend()) return *it;
    plist_t dict = plist_new_dict();
    plist_t list = plist_new_array();
    for (const QString& c : hierarchy) plist_array_append_item(list, plist_new_string(c.toUtf8().constData()));
    plist_dict_set_item(dict, "$classes", list);
    plist_dict_set_item(dict, "$classname", plist_new_string(name.toUtf8().constData()));
    const uint64_t uid = add(dict);
    classes_.insert(name, uid);
    return uid;
  }

  std::optional<uint64_t> encodeObject(const KeyedObject& object, int depth) {
    if (object.className.isEmpty()) return fail("object without a class name");
    QStringList hierarchy{object.className};
    hierarchy += object.superclasses;
    if (hierarchy.last() != QLatin1String("NSObject")) hierarchy.append(QStringLiteral("NSObject"));
    plist_t dict = plist_new_dict();
    PlistPtr owner(dict);
    for (auto it = object.fields.cbegin(); it != object.fields.cend(); ++it) {
      if (it.key().isEmpty() || it.key().startsWith(u'$')) return fail("reserved key " + it.key());
      const QByteArray key = it.key().toUtf8();
      if (isNumberType(it.value().typeId())) {
        plist_t n = number(it.value());
        if (!n) return std::nullopt;
        plist_dict_set_item(dict, key.constData(), n);
      } else {
        const auto v = encode(it.value(), depth + 1);
        if (!v) return std::nullopt;
        plist_dict_set_item(dict, key.constData(), plist_new_uid(*v));
      }
    }
    plist_dict_set_item(dict, "$class", plist_new_uid(classUid(hierarchy)));
    return add(owner.release());
  }

  PlistPtr objects_;
  QHash<QString, uint64_t> classes_;
  QString error_;
};

// ---------------------------------------------------------------------------------------------
// Decoding

class Decoder {
 public:
  Decoder(plist_t objects, const QSet<QString>& allowed)
      : objects_(objects), count_(plist_array_get_size(objects)), allowed_(allowed), state_(count_, 0), memo_(count_) {}

  // Nothing on failure; malformed() then tells a damaged archive from a refused class.
  std::optional<QVariant> decode(uint64_t uid, int depth) {
    if (uid == 0) return QVariant();  // "$null"
    if (uid >= count_) return malformed("reference out of range");
    if (depth > kMaxDepth) return malformed("nesting too deep");
    if (state_[uid] == 2) return memo_[uid];
    if (state_[uid] == 1) return malformed("cyclic reference");
    state_[uid] = 1;
    std::optional<QVariant> value = decodeNode(plist_array_get_item(objects_, static_cast<uint32_t>(uid)), depth);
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
  std::nullopt_t refused(const QString& className) {
    if (reason_.isEmpty()) reason_ = "class not allowed: " + className;
    return std::nullopt;
  }

  bool allowedAny(std::initializer_list<const char*> hierarchy) const {
    for (const char* c : hierarchy)
      if (allowed_.contains(QString::fromLatin1(c))) return true;
    return false;
  }

  std::optional<QVariant> decodeNode(plist_t node, int depth) {
    switch (plist_get_node_type(node)) {
      case PLIST_STRING:
        if (!allowedAny({"NSString", "NSObject"})) return refused("NSString");
        return QVariant(stringOf(node));
      case PLIST_UINT: {
        if (!allowedAny({"NSNumber", "NSValue", "NSObject"})) return refused("NSNumber");
        uint64_t v = 0;
        plist_get_uint_val(node, &v);
        const qint64 s = static_cast<qint64>(v);
        if (s >= std::numeric_limits<int>::min() && s <= std::numeric_limits<int>::max())
          return QVariant(static_cast<int>(s));
        return QVariant(static_cast<qlonglong>(s));
      }
      case PLIST_REAL: {
        if (!allowedAny({"NSNumber", "NSValue", "NSObject"})) return refused("NSNumber");
        double d = 0;
        plist_get_real_val(node, &d);
        return QVariant(d);
      }
      case PLIST_BOOLEAN: {
        if (!allowedAny({"NSNumber", "NSValue", "NSObject"})) return refused("NSNumber");
        uint8_t b = 0;
        plist_get_bool_val(node, &b);
        return QVariant(b != 0);
      }
      case PLIST_DATA: {
        if (!allowedAny({"NSData", "NSObject"})) return refused("NSData");
        return QVariant(dataOf(node));
      }
      case PLIST_DATE: {
        if (!allowedAny({"NSDate", "NSObject"})) return refused("NSDate");
        int32_t sec = 0, usec = 0;
        plist_get_date_val(node, &sec, &usec);
        return QVariant(QDateTime::fromMSecsSinceEpoch(kReferenceUnixMSecs + qint64(sec) * 1000 + usec / 1000, Qt::UTC));
      }
      case PLIST_DICT:
        return decodeObject(node, depth);
      default:
        return malformed("unexpected object kind");
    }
  }

  static QByteArray dataOf(plist_t node) {
    char* bytes = nullptr;
    uint64_t length = 0;
    plist_get_data_val(node, &bytes, &length);
    QByteArray out(bytes ? bytes : "", static_cast<qsizetype>(bytes ? length : 0));
    std::free(bytes);
    return out;
  }

  static std::optional<uint64_t> uidOf(plist_t node) {
    if (!node || plist_get_node_type(node) != PLIST_UID) return std::nullopt;
    uint64_t v = 0;
    plist_get_uid_val(node, &v);
    return v;
  }

  // The references of an "NS.keys" / "NS.objects" array.
  std::optional<std::vector<uint64_t>> references(plist_t dict, const char* key) {
    plist_t list = plist_dict_get_item(dict, key);
    if (!list || plist_get_node_type(list) != PLIST_ARRAY) return malformed(QString("missing ") + key);
    std::vector<uint64_t> out;
    const uint32_t n = plist_array_get_size(list);
    out.reserve(n);
    for (uint32_t i = 0; i < n; ++i) {
      const auto uid = uidOf(plist_array_get_item(list, i));
      if (!uid) return malformed(QString("bad reference in ") + key);
      out.push_back(*uid);
    }
    return out;
  }

  std::optional<QVariant> decodeObject(plist_t dict, int depth) {
    const auto classRef = uidOf(plist_dict_get_item(dict, "$class"));
    if (!classRef || *classRef == 0 || *classRef >= count_) return malformed("object without a class");
    plist_t classDict = plist_array_get_item(objects_, static_cast<uint32_t>(*classRef));
    plist_t nameNode = classDict && plist_get_node_type(classDict) == PLIST_DICT
                           ? plist_dict_get_item(classDict, "$classname")
                           : nullptr;
    if (!nameNode || plist_get_node_type(nameNode) != PLIST_STRING) return malformed("class without a name");
    const QString name = stringOf(nameNode);

    if (name == QLatin1String("NSDictionary") || name == QLatin1String("NSMutableDictionary")) {
      if (!allowedAny({name == QLatin1String("NSMutableDictionary") ? "NSMutableDictionary" : "NSDictionary",
                       "NSDictionary", "NSObject"}))
        return refused(name);
      const auto keys = references(dict, "NS.keys");
      if (!keys) return std::nullopt;
      const auto values = references(dict, "NS.objects");
      if (!values) return std::nullopt;
      if (keys->size() != values->size()) return malformed("keys and objects differ in number");
      QVariantMap map;
      for (size_t i = 0; i < keys->size(); ++i) {
        const auto k = decode((*keys)[i], depth + 1);
        if (!k) return std::nullopt;
        if (k->typeId() != QMetaType::QString) return malformed("dictionary key that is not a string");
        const auto v = decode((*values)[i], depth + 1);
        if (!v) return std::nullopt;
        if (!v->isValid()) return malformed("dictionary value missing");
        map.insert(k->toString(), *v);
      }
      return QVariant(map);
    }
    if (name == QLatin1String("NSArray") || name == QLatin1String("NSMutableArray") ||
        name == QLatin1String("NSSet") || name == QLatin1String("NSMutableSet")) {
      const bool set = name.endsWith(QLatin1String("Set"));
      const bool mutableKind = name.startsWith(QLatin1String("NSMutable"));
      const char* base = set ? "NSSet" : "NSArray";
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
      plist_t s = plist_dict_get_item(dict, "NS.string");
      if (s && plist_get_node_type(s) == PLIST_STRING) return QVariant(stringOf(s));
      plist_t b = plist_dict_get_item(dict, "NS.bytes");
      if (b && plist_get_node_type(b) == PLIST_DATA) return QVariant(QString::fromUtf8(dataOf(b)));
      return malformed("string without text");
    }
    if (name == QLatin1String("NSDate")) {
      if (!allowedAny({"NSDate", "NSObject"})) return refused(name);
      plist_t t = plist_dict_get_item(dict, "NS.time");
      double seconds = 0;
      if (t && plist_get_node_type(t) == PLIST_REAL) {
        plist_get_real_val(t, &seconds);
      } else if (t && plist_get_node_type(t) == PLIST_UINT) {
        uint64_t v = 0;
        plist_get_uint_val(t, &v);
        seconds = static_cast<double>(static_cast<qint64>(v));
      } else {
        return malformed("date without time");
      }
      // Beyond some hundred million years a date has no meaning here (and would overflow).
      if (!std::isfinite(seconds) || std::fabs(seconds) > 1e15) return malformed("date out of range");
      return QVariant(QDateTime::fromMSecsSinceEpoch(kReferenceUnixMSecs + std::llround(seconds * 1000.0), Qt::UTC));
    }
    if (name == QLatin1String("NSData") || name == QLatin1String("NSMutableData")) {
      if (!allowedAny({name == QLatin1String("NSMutableData") ? "NSMutableData" : "NSData", "NSData", "NSObject"}))
        return refused(name);
      plist_t d = plist_dict_get_item(dict, "NS.data");
      if (!d) d = plist_dict_get_item(dict, "NS.bytes");
      if (!d || plist_get_node_type(d) != PLIST_DATA) return malformed("data without bytes");
      return QVariant(dataOf(d));
    }
    // A class of its own: allowed by its exact name only.
    if (!allowed_.contains(name)) return refused(name);
    KeyedObject object;
    object.className = name;
    plist_t classes = plist_dict_get_item(classDict, "$classes");
    if (classes && plist_get_node_type(classes) == PLIST_ARRAY) {
      for (uint32_t i = 1; i < plist_array_get_size(classes); ++i) {
        plist_t c = plist_array_get_item(classes, i);
        if (plist_get_node_type(c) == PLIST_STRING) object.superclasses.append(stringOf(c));
      }
    }
    plist_dict_iter it = nullptr;
    plist_dict_new_iter(dict, &it);
    for (;;) {
      char* key = nullptr;
      plist_t value = nullptr;
      plist_dict_next_item(dict, it, &key, &value);
      if (!key) break;
      const QString k = QString::fromUtf8(key);
      std::free(key);
      if (k == QLatin1String("$class")) continue;
      std::optional<QVariant> v;
      switch (plist_get_node_type(value)) {
        case PLIST_UID: {
          v = decode(*uidOf(value), depth + 1);
          if (v && !v->isValid()) continue;  // an absent value
          break;
        }
        case PLIST_UINT: {
          uint64_t n = 0;
          plist_get_uint_val(value, &n);
          v = QVariant(static_cast<qlonglong>(static_cast<qint64>(n)));
          break;
        }
        case PLIST_REAL: {
          double d = 0;
          plist_get_real_val(value, &d);
          v = QVariant(d);
          break;
        }
        case PLIST_BOOLEAN: {
          uint8_t b = 0;
          plist_get_bool_val(value, &b);
          v = QVariant(b != 0);
          break;
        }
        case PLIST_DATA:
          v = QVariant(dataOf(value));
          break;
        case PLIST_STRING:
          v = QVariant(stringOf(value));
          break;
        default:
          v = malformed("unexpected field kind");
      }
      if (!v) {
        std::free(it);
        return std::nullopt;
      }
      object.fields.insert(k, *v);
    }
    std::free(it);
    return QVariant::fromValue(object);
  }

  plist_t objects_;
  uint64_t count_;
  const QSet<QString>& allowed_;
  std::vector<char> state_;  // 0 not seen, 1 being decoded, 2 done
  std::vector<QVariant> memo_;
  bool malformed_ = false;
  QString reason_;
};

}  // namespace

QByteArray encodeObjectToData(const QVariant& object) {
  Encoder encoder;
  const std::optional<uint64_t> root = object.isValid() ? encoder.encode(object, 0) : std::nullopt;
  QByteArray data;
  if (!root) {
    logLine(QString("encodeObjectToData:error:[%1]").arg(object.isValid() ? encoder.error() : QString("no object")));
  } else {
    data = encoder.finish(*root);
  }
  if (data.isEmpty()) logLine("encodeObjectToData: returned 0 bytes");
  return data;
}

QVariant decodeObjectFromData(const QByteArray& data, const QSet<QString>& classes) {
  if (data.isEmpty()) {
    logLine("decodeObjectFromData: No data");
    return {};
  }
  const auto openFailed = [](const QString& why) {
    logLine(QString("decodeObjectFromData:initForReadingWithData failed with error: %1").arg(why));
    return QVariant();
  };
  if (data.size() > std::numeric_limits<uint32_t>::max()) return openFailed("archive too large");
  plist_t parsed = nullptr;
  plist_from_memory(data.constData(), static_cast<uint32_t>(data.size()), &parsed);
  PlistPtr top(parsed);
  if (!parsed || plist_get_node_type(parsed) != PLIST_DICT) return openFailed("not a property list archive");
  plist_t archiver = plist_dict_get_item(parsed, "$archiver");
  if (!archiver || plist_get_node_type(archiver) != PLIST_STRING || stringOf(archiver) != QLatin1String("NSKeyedArchiver"))
    return openFailed("not a keyed archive");
  plist_t version = plist_dict_get_item(parsed, "$version");
  uint64_t v = 0;
  if (version && plist_get_node_type(version) == PLIST_UINT) plist_get_uint_val(version, &v);
  if (v != kArchiveVersion) return openFailed("unknown archive version");
  plist_t objects = plist_dict_get_item(parsed, "$objects");
  plist_t topDict = plist_dict_get_item(parsed, "$top");
  if (!objects || plist_get_node_type(objects) != PLIST_ARRAY || !topDict || plist_get_node_type(topDict) != PLIST_DICT)
    return openFailed("archive without objects");
  plist_t rootRef = plist_dict_get_item(topDict, "root");
  if (!rootRef || plist_get_node_type(rootRef) != PLIST_UID) return openFailed("archive without a root object");
  uint64_t root = 0;
  plist_get_uid_val(rootRef, &root);

  Decoder decoder(objects, classes);
  const std::optional<QVariant> value = decoder.decode(root, 0);
  if (!value && decoder.isMalformed()) return openFailed(decoder.reason());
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
  if (data.isEmpty()) {
    logLine("decodeObjectAtPath: No data");
    return {};
  }
  QVariant value = decodeObjectFromData(data, classes);
  if (!value.isValid()) logLine("decodeObjectAtPath: No objects unarchived");
  return value;
}

}  // namespace zm
