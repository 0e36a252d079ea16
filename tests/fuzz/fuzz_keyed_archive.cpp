// Binary property lists and keyed archives from disk (the contact archive, the zone and DXCC
// caches): the strict frame reader walked object by object, the archive decoder under the class
// sets the program uses, and the contact record, which must archive again and read back.

#include "contacts/qso/QSOObject.h"
#include "foundation/BinaryPlistReader.h"
#include "foundation/KeyedArchive.h"
#include "tests/fuzz/FuzzSupport.h"

using namespace zm;

namespace {

void walkPlist(const QByteArray& bytes) {
  BinaryPlistReader reader;
  if (!reader.open(bytes)) return;
  // Every index is read once: the reader answers for damaged ones without following references.
  const uint64_t count = std::min<uint64_t>(reader.objectCount(), 4096);
  for (uint64_t i = 0; i < count; ++i) {
    const std::optional<PlistObject> object = reader.object(i);
    if (object && object->kind == PlistObject::Dictionary) {
      reader.objectForKey(*object, QStringLiteral("$class"));
      reader.valueForKey(*object, QStringLiteral("NS.keys"));
    }
  }
  reader.object(reader.topObject());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArray bytes = fuzz::bytesOf(data, size);
  walkPlist(bytes);

  const QSet<QString> zoneClasses{QStringLiteral("NSDictionary"), QStringLiteral("NSMutableDictionary"),
                                  QStringLiteral("NSString")};
  const QSet<QString> cacheClasses{QStringLiteral("NSDictionary"), QStringLiteral("NSMutableDictionary"),
                                   QStringLiteral("NSNumber"), QStringLiteral("NSString")};
  const QSet<QString> everything{QStringLiteral("NSDictionary"), QStringLiteral("NSArray"),
                                 QStringLiteral("NSString"),     QStringLiteral("NSNumber"),
                                 QStringLiteral("NSDate"),       QStringLiteral("NSData"),
                                 QStringLiteral("QSOObject")};
  decodeObjectFromData(bytes, zoneClasses);
  decodeObjectFromData(bytes, cacheClasses);
  const QVariant any = decodeObjectFromData(bytes, everything);
  if (any.isValid()) {
    // What was read can be written again (the program re-archives what it loaded).
    const QByteArray again = encodeObjectToData(any);
    if (!again.isEmpty()) ZM_FUZZ_CHECK(decodeObjectFromData(again, everything).isValid());
  }

  if (const std::optional<QSOObject> qso = QSOObject::unarchiveFromData(bytes)) {
    const QByteArray archived = qso->archivedData();
    ZM_FUZZ_CHECK(!archived.isEmpty());
    const std::optional<QSOObject> back = QSOObject::unarchiveFromData(archived);
    ZM_FUZZ_CHECK(back.has_value());
    ZM_FUZZ_CHECK(back->call() == qso->call() && back->qso_start() == qso->qso_start());
  }
  return 0;
}
