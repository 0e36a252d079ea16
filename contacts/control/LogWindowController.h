#pragma once
// The log window's logic: the prefill from the main satellite, the radio and the site, the callsign
// lookup (the sibling logger's cached callbook replies, the running logger, or one QK2Q web request),
// the DXCC entity and position of the call, and the logging of the filled window as one ADIF record
// appended to "Zelmora.ADI" and handed to the sibling logger.
//
// The window's contents are plain texts in LogWindowFields; a view (contacts/ui) shows and edits them.
// Everything runs on the main thread; the web request runs on a queue of its own and hands its reply
// back to the main queue. Each lookup supersedes the one before: a request still in flight is
// cancelled, and a late answer is shown only while its lookup is the current one.

#include "contacts/control/LogWindowDesk.h"
#include "contacts/control/LogWindowView.h"
#include "contacts/lookup/LorvexPeer.h"
#include "contacts/qso/QSOObject.h"

#include <QByteArray>
#include <QDateTime>
#include <QImage>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

namespace zm {

class BWDXCCController;
class BWGeolocController;
class Defaults;
class Notifications;
class SerialQueue;
class ShellContext;

// The texts of the log window's fields.
struct LogWindowFields {
  QString call, firstName, lastName, street, city, state, zip, email, comments, grid;
  QString country, utc, up, down, mode, satellite, azimuth, elevation, myGrid;
  QString rsts, rstr, power, status;
  bool lookupInLorvex = false;  // the check box
  bool progressSpinning = false;
  QImage picture;               // flag or QSL picture; null when removed
};

// Reply of the QK2Q web request: data, or the error's description.
struct Qk2qReply {
  bool ok = false;
  QByteArray data;
  QString error;
};
// Runs on the web queue; gives up soon after cancelled turns true (a newer lookup, or the quit).
using Qk2qFetcher = std::function<Qk2qReply(const QString& url, const std::atomic<bool>& cancelled)>;

// The folders, settings and peers the controller works with.
struct LogWindowServices {
  ShellContext* shell = nullptr;          // site, VFO, main satellite, station callsign, radio choice
  Defaults* defaults = nullptr;           // lookup_in_lorvex, lookup_rsts, lookup_rstr, qk2q base address
  BWDXCCController* dxcc = nullptr;       // may be null: no country, no position
  BWGeolocController* geoloc = nullptr;   // may be null
  QString logPath;                        // folder of "Zelmora.ADI"
  QString lorvexCachePath;                // the sibling logger's cache folder
  QString resourcesPath;                  // folder holding "flags" and "image_not_available.png"
  std::shared_ptr<LorvexPeer> lorvex;     // null: the logger is never running
  Qk2qFetcher fetch;                      // runs on the web queue; null: the request fails
};

// Setting with the QK2Q service's scheme and host, and its value when unset.
inline constexpr const char* kQk2qBaseAddressKey = "qk2q_base_address";
inline constexpr const char* kQk2qDefaultBaseAddress = "https://www.qk2q.com";
// The first sibling-logger version that takes contacts by distributed notification.
inline constexpr double kLorvexNotificationVersion = 6.16;
// What the prefill shows where there is no main satellite, no channel or no mode for the channel:
// texts for the operator, never values of a logged contact.
inline constexpr const char* kNoSatellitePlaceholder = "NoSat";
inline constexpr const char* kNoChannelPlaceholder = "NoChan";
inline constexpr const char* kNoModeMapPlaceholder = "NoMap";
inline constexpr const char* kNoChannelModePlaceholder = "NocMode";
// The UTC field's form ("yyyyMMdd HHmmss").
inline constexpr const char* kLogWindowTimeFormat = "yyyyMMdd HHmmss";

// The leading decimal number of a version text ("6.16" 6.16, "6.2" 6.2, "7.0.1" 7.0); 0 when none.
double leadingVersionNumber(const QString& versionText);
// The QK2Q request address of a base call.
QString qk2qRequestAddress(const QString& baseAddress, const QString& baseCall);

class LogWindowController {
 public:
  // The desk, the view and the notifications (where a logging is announced, with the window's
  // picture) outlive the controller.
  LogWindowController(LogWindowServices services, LogWindowDesk& desk, LogWindowView& view,
                      Notifications& notifications);
  ~LogWindowController();
  LogWindowController(const LogWindowController&) = delete;
  LogWindowController& operator=(const LogWindowController&) = delete;

  LogWindowFields& fields() { return fields_; }

  // Lookup state.
  const std::optional<QDateTime>& lastLookupTime() const { return lastLookupTime_; }
  double logLatitude() const { return logLatitude_; }
  double logLongitude() const { return logLongitude_; }
  const QString& logPostalCountry() const { return logPostalCountry_; }
  bool lookupPortable() const { return lookupPortable_; }

  // The cache folders (each ends with "/").
  QString qrzXMLPath() const;
  QString hamCallPath() const;
  QString hamQTHXMLPath() const;
  QString qrzCQXMLPath() const;
  QString qk2qXMLPath() const;
  QString picPath() const;

  // Actions of the window's controls.
  void logWindow_activate();
  void logWindow_Lookup();
  void logWindow_clear();
  void logWindow_rsts_changed();
  void logWindow_rstr_changed();
  void logWindow_power_changed();
  void logWindow_LookupInLorvexButtonChanged();
  // Logs the window's contact; true when it was written to the own log or posted to the logger. An
  // import hand-over answers later: the status and the notification follow its reply.
  bool logWindow_LogIt();
  void logWindow_done();

  // Operations of the lookup road.
  void clearLogWindow();
  void logWindow_setSatAndSiteValues();
  // Asks the running logger to look the call up (it refreshes its cache); then runs after the answer.
  void lookupInLorvex(const QString& call, std::function<void()> then);
  bool cacheLookup(const QString& baseCall, QSOObject* qso);
  void displayQSO(const QSOObject& qso);
  void dxccLookup(const QString& call);
  QImage flagImage(const QString& entityName) const;
  QString fullPicPath(const QString& call) const;
  void showQSlPic(const QString& baseCall);

  // The contact of the window, with the texts cleaned for loggers before version 6.16. Where the
  // operator changed the UTC field, the contact is at that time.
  QSOObject fillInQSO(double lorvexVersion);
  // The time the operator typed into the UTC field: nothing when the field still shows the prefill
  // (or is empty); an invalid time when the text is not of the field's form.
  std::optional<QDateTime> editedContactTime() const;
  // The running logger's version number; 0 when it is not running.
  double appVersionRunning();
  // Appends the text to the file, creating it when missing; false (logged) when it was not written
  // whole, and then the file is cut back to its size before, so no part of a record stays in it.
  static bool appendToFile(const QString& path, const QString& text);

  // Runs queued web work and waits for it (tests).
  void waitForWebRequest();
  // Cancels the web request in flight and drops every answer still to come (the quit).
  void cancelLookups();

 private:
  double appVersionRunning(bool* running);
  void changed();
  void placeAt(double latitude, double longitude);
  // A new current lookup: the one before is cancelled and its answers are dropped.
  void beginLookup();
  void startWebRequest(const QString& baseCall);
  void finishWebRequest(const Qk2qReply& reply);
  void takeCacheHit(const QSOObject& qso);
  // The status line and, when notify, the user notification of a logging.
  void finishLogging(const QSOObject& qso, bool written, bool handedOver, const QString& logFile, bool notify = true);
  void saveReportFields();

  LogWindowServices services_;
  LogWindowDesk& desk_;
  LogWindowView& view_;
  Notifications& notifications_;
  LogWindowFields fields_;
  std::optional<QDateTime> lastLookupTime_;
  double logLatitude_ = 0;
  double logLongitude_ = 0;
  QString logPostalCountry_;
  bool lookupPortable_ = false;
  QString prefillUtc_;  // what the prefill last put into the UTC field
  std::shared_ptr<bool> alive_;
  unsigned lookupGeneration_ = 0;  // the current lookup; answers of older ones are dropped
  std::shared_ptr<std::atomic<bool>> webCancel_;  // the flag of the web request in flight
  std::unique_ptr<SerialQueue> webQueue_;
};

}  // namespace zm
