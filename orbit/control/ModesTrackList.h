#pragma once
// The Track List's operations on a satellite's modes, which the modes editor's edits go through: the
// satellite takes its mode list again after an edit, and a whole mode list is deleted.

#include <QString>

namespace zm {

class ModesTrackList {
 public:
  virtual ~ModesTrackList() = default;

  virtual void updateSatelliteRecord(const QString& satelliteName) = 0;
  // False when nothing could delete it (no Track List yet).
  virtual bool deleteSatelliteMode(const QString& satelliteName) = 0;
};

}  // namespace zm
