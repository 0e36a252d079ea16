#pragma once
// One transponder channel. The same object is held by the satellite's mode list and by the
// catalogue satellite, so the tuning offsets written by one are seen by the other; the radio queue
// reads it while the main thread edits it, hence whole-value fields.

#include "orbit/model/AtomicField.h"

#include <QString>

#include <memory>

namespace zm {

// Mode kinds -1 (Beacon) to 27.
inline constexpr int kModeKindMin = -1;
inline constexpr int kModeKindMax = 27;
// The stored name of a kind; "UNKNOWN" outside -1..27.
QString modeKindName(int kind);
// The modes editor's title of a kind (kind 0 has an empty title, -1 none).
QString modeKindTitle(int kind);
// The kind of a stored name, case-insensitive; 2 (J_FM) for empty, "UNKNOWN" or unknown names.
int modeKindFromName(const QString& name);

class ChannelObject {
 public:
  explicit ChannelObject(const QString& name = {});  // initWithName:
  ChannelObject(const ChannelObject&) = default;
  ChannelObject& operator=(const ChannelObject&) = default;

  std::shared_ptr<ChannelObject> copy() const { return std::make_shared<ChannelObject>(*this); }

  void setCModeWithInt(int kind) { cMode = modeKindName(kind); }
  int cModeInt() const { return modeKindFromName(cMode); }

  LockedText channelName;
  LockedText cMode;
  Atomic<double> uplink;    // MHz, 0 when none
  Atomic<double> downlink;  // MHz
  Atomic<double> beacon;    // MHz, 0 when none
  Atomic<double> tone;      // Hz
  Atomic<double> cTone;     // Hz
  Atomic<double> txVrtrUp;  // MHz
  Atomic<double> txVrtrDn;  // MHz
  Atomic<double> beamUp;
  Atomic<double> beamDwn;
  Atomic<double> rxOffset;  // MHz
  Atomic<double> txOffset;  // MHz
  Atomic<double> beOffset;  // MHz
};

using ChannelPtr = std::shared_ptr<ChannelObject>;

}  // namespace zm
