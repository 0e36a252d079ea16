/*
 * Answers the reference data's questions about folders and key text from the program's own paths
 * and settings. The object keeps no state, so each call asks again and the load queues have no
 * member to share.
 */
#include "contacts/reference/ReferenceDataDelegate.h"

#include "platform/defaults.h"
#include "platform/paths.h"

namespace zm {

QString ReferenceDataDelegate::dataPath() const { return paths::dataFilesFolder(); }

QString ReferenceDataDelegate::dataCachePath() const { return paths::lorvexCacheFolder() + "/Cached Data/"; }

QString ReferenceDataDelegate::resourcesDataPath() const { return paths::resourcesFolder() + "/data_files"; }

QString ReferenceDataDelegate::geolocKeyText() const {
  const Defaults defaults(QStringLiteral("com.brambleworks.Zelmora"), true);
  const QString text = defaults.stringForKey(QString::fromLatin1(kGeolocKeySetting));
  // A setting stored as empty text counts as not set, so the cipher is not keyed from nothing.
  return text.isEmpty() ? QString::fromLatin1(kDefaultGeolocKeyText) : text;
}

}  // namespace zm
