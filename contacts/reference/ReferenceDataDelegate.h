#pragma once
// What the reference-data controllers need of the application controller. The defaults are the
// program's own folders and settings; the application controller and tests override what they need.
// The controllers call these from their load queues, so an override must be safe on any thread.

#include "contacts/reference/Dxcc.h"

#include <QMap>
#include <QString>

#include <memory>

namespace zm {

// Setting that holds the text whose first 32 bytes key the geolocation file's cipher.
inline constexpr const char* kGeolocKeySetting = "geoloc_key_text";
// The value that setting has when the user has not set it (the key the shipped tables are made with).
inline constexpr const char* kDefaultGeolocKeyText = "zelmora-geoloc-01:b7d3f19a5e2c4086d1a9f3e7c5b20d48a6e1f9c3b7d52";

class ReferenceDataDelegate {
 public:
  virtual ~ReferenceDataDelegate() = default;

  // The data folder, where downloaded data files land (no trailing separator needed).
  virtual QString dataPath() const;
  // The folder of cached reference data, ending with a path separator.
  virtual QString dataCachePath() const;
  // The resources folder "data_files" with the shipped copies of the data files.
  virtual QString resourcesDataPath() const;
  // The worked-continents tally, keyed by continent code; absent unless someone made it.
  virtual std::shared_ptr<const QMap<QString, int>> workedContinents() const { return nullptr; }
  // The whole-call DXCC exception record of a callsign (forwarded to the DXCC controller), or nothing.
  virtual DxccRef getDXCCException(const QString& call) {
    (void)call;
    return nullptr;
  }
  // The geolocation file's key text: the setting, else the built-in value.
  virtual QString geolocKeyText() const;
};

}  // namespace zm
