#pragma once
// The orbit subsystem's operations of the application controller: the satellite catalogue (element
// files, merging, duplicates, import, export, restore), the Sun and Moon pseudo-satellites, the
// modes file and the binding of satellites to their modes, the pass search and the antenna squint.
// It reaches the shared state through the AppController's accessors.

#include "orbit/catalogue/ElementFileReader.h"
#include "orbit/control/CatalogueListener.h"
#include "orbit/control/CatalogueViews.h"
#include "orbit/control/OrbitCataloguePort.h"
#include "orbit/catalogue/ModesFile.h"
#include "orbit/model/SatelliteObject.h"
#include "orbit/model/SiteRec.h"
#include "orbit/propagation/PassReuse.h"
#include "orbit/propagation/PassSearch.h"
#include "orbit/propagation/Propagation.h"
#include "orbit/propagation/Squint.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <QByteArray>

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

namespace zm {

class AppController;

class OrbitController {
 public:
  // What the catalogue's changes ask of the running station and of the views that show it.
  OrbitController(AppController& app, CatalogueListener& listener, CatalogueViews& views);
  ~OrbitController();
  OrbitController(const OrbitController&) = delete;
  OrbitController& operator=(const OrbitController&) = delete;

  CatalogueListener& listener() { return listener_; }
  CatalogueViews& views() { return views_; }

  // The catalogue as the shell calls it.
  CataloguePort& cataloguePort() { return shellCatalogue_; }

  // Element catalogue.
  // How a load tells the operator which element sets it refused: an alert after the operator's own
  // command, a user notification otherwise.
  enum class Tell { byNotification, byAlert };
  // Reads an element file into the catalogue, in place of it (overwrite) or into it; the number of
  // satellites added plus replaced, 0 when the locks were not had or nothing was read.
  int loadKeps(const QString& path, bool overWrite, Tell tell = Tell::byNotification);
  SatellitePtr findSatellite(const QString& name);
  void removeDuplicateSatellites();
  // Adds whichever of Sun and Moon is missing. The modes catalogue is the main thread's: called on
  // another queue (the sun task), the work is posted to the main queue and done there.
  void loadSunAndMoon();
  // The Moon's elements are per UTC month: when those loaded are of another month than now, the Moon
  // is replaced by one with this month's elements (main thread). True when it was replaced.
  bool refreshMoonForMonth();
  // A check of the Moon's month shortly after every UTC midnight, on the main queue, re-armed each
  // time; the first one is armed here.
  void scheduleMoonMonthCheck();
  // Element sets of the loaded files that the loader refused, kept verbatim so that rewriting the
  // user's element file never drops what the operator wrote.
  QByteArray refusedElementSets() const;
  // The element file start-up loads: the user's copy, else the data folder's, else the resources'.
  QString chooseKepsFile() const;
  // The import, once a file was chosen: loads a private copy of it.
  int importKeps(const QString& chosenPath, bool overWrite);
  bool exportKeps(const QString& path);
  // Restores the shipped modes and elements after the operator confirms ("Defaults").
  bool defaultModes();
  // The satellite pop-up: "Add Satellite", then one item per satellite, and its title.
  QStringList satellitePopUpItems() const;
  QString satellitePopUpTitle() const;

  // Sun and Moon.
  bool loadSunKeps(SatelliteObject& sat);
  bool loadMoonKeps(SatelliteObject& sat, int year, int month);

  // Modes.
  int readAllModes();
  int mergeModes(const QString& path);
  bool writeModeFile(const QString& path);
  void modeFileChanged();
  bool betweenPassesEnabled() const;
  ModePtr findSatMode(const QString& name) const;
  // Binds the satellite to its mode list; the number of channels, or -1 when it has none.
  int setSatObjectWithModes(SatelliteObject& sat);
  // The import, once a file was chosen: merge it, bind every satellite again, keep the main one.
  int importModes(const QString& chosenPath);
  bool exportModes(const QString& path);
  ModePtr betweenPassesModeObject() const;
  ChannelPtr bp_mode_rec() const;  // the first channel of "BetweenPasses", or nullptr

  // Name translation.
  void loadLotwSatNameTranslations();
  void loadAllLotwSatNames();
  QString translateSatName(const QString& name) const;

  // Propagation.
  void kepPreCalc(SatelliteObject& sat) { orbit::kepPreCalc(sat); }
  // The pass search of one satellite from mCurrentTime (look-ahead in days, utc in program seconds);
  // writes the satellite under its lock and the site's deadSpotCrossed. The main satellite's search,
  // run on every cycle, is reused between cycles while it holds.
  void satelliteCalculations(SatelliteObject& sat, double lookAhead, double utc, SiteRec& site);
  // Full searches of the main satellite and cycles that reused one.
  long mainFullSearches() const;
  long mainSearchesReused() const;
  double calcSquintAngle(const geom3d::Point3D& sitePoint, SatelliteObject& sat);
  // The quick position for the rotor at day number t; the caller holds the satellite's lock.
  void satelliteRealTimePosition(SatelliteObject& sat, double t);

 private:
  // An export the operator asked for and that could not be written: an alert.
  void tellExportFailed(const QString& path);
  static bool reservedName(const QString& name);
  // A refused entry: its upper-cased name and its lines as read.
  struct KeptEntry {
    QString key;
    QByteArray text;
  };
  void keepRefused(std::vector<KeptEntry> refused, const QSet<QString>& acceptedKeys, bool overWrite);
  void tellRefused(const std::vector<RefusedElementSet>& told, bool kept, Tell tell);
  static int utcYearMonth();
  void rebuildPopUp(const std::vector<SatellitePtr>& list);
  void relinkMainSatellite();
  // After a reload that looked the main satellite up again by name: its cycle restarts, or, when the
  // name is gone, the station is handed over to no satellite.
  void restartMainSatellite(const SatellitePtr& old, const SatellitePtr& fresh);
  void refreshBetweenPasses();
  AppController& app_;
  CatalogueListener& listener_;
  CatalogueViews& views_;
  OrbitCataloguePort shellCatalogue_{*this, app_};
  mutable std::mutex popUpMutex_;
  QStringList popUpItems_;
  QString popUpTitle_;
  mutable std::mutex bpMutex_;
  ModePtr betweenPassesModeObject_;
  ChannelPtr bpModeRec_;
  std::vector<KeptEntry> kept_;                // main thread
  std::atomic<int> moonYearMonth_{0};          // year * 12 + month - 1 of the Moon's elements
  std::atomic<bool> sunMoonPosted_{false};
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);  // posted work checks it
  // The main satellite's search: the satellite queue computes it, the sun queue too when the main
  // satellite is the Sun or the Moon.
  mutable std::mutex mainSearchMutex_;
  orbit::PassReuse mainSearch_;
};

}  // namespace zm
