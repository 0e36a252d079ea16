#pragma once
// A satellite's mode list: its satellite-level settings and its channels. The modes catalogue
// lives on the main thread; the channel objects are shared with the catalogue satellite.

#include "orbit/model/ChannelObject.h"

#include <QString>

#include <memory>
#include <vector>

namespace zm {

class ModeObject {
 public:
  explicit ModeObject(const QString& name = {});  // initWithName:

  // A new mode list with the same channel objects (copyWithZone:).
  std::shared_ptr<ModeObject> copy() const { return std::make_shared<ModeObject>(*this); }

  // Name order with the reserved names last: Sun, Moon, OnExit, BetweenPasses.
  bool sortBySatelliteName(const ModeObject& other) const;
  // 24 flags of '0' and '1' whatever was stored.
  void fixTrackHours();

  QString satellite_name;
  std::vector<ChannelPtr> channels;
  QString trackHours = QStringLiteral("111111111111111111111111");
  QString speakName;
  double blat = 0;
  double blon = 0;
  int startMA = 0;
  int endMA = 0;
  bool enabled = true;
  int priority = 5;
};

using ModePtr = std::shared_ptr<ModeObject>;

// Comparison key of the mode lists' name order.
QString modeSortKey(const QString& name);
QString fixedTrackHours(const QString& flags);

}  // namespace zm
