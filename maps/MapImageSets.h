#pragma once
// The 2D map's image sets: the picture of a set at a width, and the sets worth offering in the
// image-set pop-up (some sets ship the very same pictures as another).

#include <QString>

#include <vector>

namespace zm {

inline constexpr int kMapSetCount = 3;  // 0 "Map", 1 "Blue Marble", 2 "No Clouds"

// The file name, without folder and extension, of a set's picture at a map width: "map_2048",
// "bm_1024", "2_no_clouds_2k"; empty for an unknown set.
QString mapImageName(int mapSet, int width);

struct MapSetChoice {
  int mapSet = 0;
  QString title;
};
// The sets with pictures in the folder, in set order; a set whose pictures are byte for byte those
// of a set offered before it is left out.
std::vector<MapSetChoice> offeredMapSets(const QString& imagesFolder);
// The offered set that stands for a set: itself when offered, else the offered set with the same
// pictures, else the first offered one. The set itself when nothing is offered.
int offeredMapSetFor(int mapSet, const std::vector<MapSetChoice>& offered, const QString& imagesFolder);

// Whether two files hold the same bytes (false when either cannot be read).
bool sameFileBytes(const QString& a, const QString& b);

}  // namespace zm
