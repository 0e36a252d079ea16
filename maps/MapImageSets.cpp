/*
 * Finds which image sets have pictures in a folder and leaves out those that repeat another.
 * picturesOf turns a set into a list of paths, offeredMapSets compares these lists to build the
 * choices, and offeredMapSetFor uses the same comparison to lead a set that was left out to its
 * twin. Nothing is cached, so each call looks at the files again.
 */
#include "maps/MapImageSets.h"

#include <QFile>
#include <QFileInfo>
#include <QObject>

namespace zm {

namespace {

constexpr int kWidths[] = {1024, 2048, 4096, 8192};

// The set's pictures that are in the folder, by width.
QStringList picturesOf(int mapSet, const QString& folder) {
  QStringList out;
  for (int width : kWidths) {
    const QString path = QStringLiteral("%1/%2.jpg").arg(folder, mapImageName(mapSet, width));
    // A missing width keeps its slot as an empty string, so that one index means the same width in
    // both lists samePictures compares.
    out << (QFileInfo(path).isFile() ? path : QString());
  }
  return out;
}

// b must be at least as long as a, which holds for lists from picturesOf. Two sets without any
// picture would count as equal, so callers test hasPictures first.
bool samePictures(const QStringList& a, const QStringList& b) {
  for (qsizetype i = 0; i < a.size(); ++i) {
    if (a[i].isEmpty() != b[i].isEmpty()) return false;
    if (!a[i].isEmpty() && !sameFileBytes(a[i], b[i])) return false;
  }
  return true;
}

bool hasPictures(const QStringList& pictures) {
  for (const QString& p : pictures)
    if (!p.isEmpty()) return true;
  return false;
}

}  // namespace

QString mapImageName(int mapSet, int width) {
  switch (mapSet) {
    case 0: return QStringLiteral("map_%1").arg(width);
    case 1: return QStringLiteral("bm_%1").arg(width);
    case 2: return QStringLiteral("2_no_clouds_%1k").arg(width / 1024);
    default: return {};
  }
}

bool sameFileBytes(const QString& a, const QString& b) {
  QFile fa(a), fb(b);
  // Different sizes differ without a read: only copies are read whole.
  if (fa.size() != fb.size() || !fa.open(QIODevice::ReadOnly) || !fb.open(QIODevice::ReadOnly)) return false;
  return fa.readAll() == fb.readAll();
}

std::vector<MapSetChoice> offeredMapSets(const QString& folder) {
  const QString titles[kMapSetCount] = {QObject::tr("Map"), QObject::tr("Blue Marble"), QObject::tr("No Clouds")};
  std::vector<MapSetChoice> out;
  std::vector<QStringList> offeredPictures;
  for (int set = 0; set < kMapSetCount; ++set) {
    const QStringList pictures = picturesOf(set, folder);
    if (!hasPictures(pictures)) continue;
    bool copy = false;
    // Once copy is true the call is skipped, which saves reading further files.
    for (const QStringList& other : offeredPictures) copy = copy || samePictures(pictures, other);
    if (copy) continue;
    offeredPictures.push_back(pictures);
    out.push_back({set, titles[set]});
  }
  return out;
}

int offeredMapSetFor(int mapSet, const std::vector<MapSetChoice>& offered, const QString& folder) {
  if (offered.empty()) return mapSet;
  for (const MapSetChoice& c : offered)
    if (c.mapSet == mapSet) return mapSet;
  const QStringList pictures = picturesOf(mapSet, folder);
  // An unknown set has an empty image name, so picturesOf would look for ".jpg" itself; the range
  // test keeps such a find from counting.
  if (mapSet >= 0 && mapSet < kMapSetCount && hasPictures(pictures))
    for (const MapSetChoice& c : offered)
      if (samePictures(pictures, picturesOf(c.mapSet, folder))) return c.mapSet;
  return offered.front().mapSet;
}

}  // namespace zm
