/*
 * Downloads a Keplerian element file on a worker queue, puts it in place of the operator's file
 * and reloads the catalogue from it. downloadKepsFromKepSource claims downloading_ and posts the
 * transfer; finish then runs on the main queue, checks, saves and reports, calls reloadCatalogue
 * and releases the claim. The date check for automatic updates uses the same worker queue and the
 * server date that finish stored for the source. Posted tasks hold alive_ weakly, so results that
 * arrive after destruction are dropped, and share cancelled_, which their request options point
 * to.
 */
#include "orbit/control/ElementDownloadController.h"

#include "shell/SettingsLimits.h"
#include "shell/ShellCore.h"
#include "shell/ports/SpeechPort.h"
#include "foundation/ui/Alerts.h"
#include "foundation/FileHelpers.h"
#include "orbit/control/OrbitController.h"
#include "orbit/catalogue/ElementDownload.h"
#include "orbit/catalogue/ElementSets.h"
#include "platform/dispatch.h"
#include "platform/log.h"


#include <chrono>

namespace zm {
namespace {

// The steady clock keeps the logged time right when the system clock is set during a transfer.
double secondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

constexpr const char* kAutoUpdateKeps = "auto_update_keps";
constexpr const char* kAutoUpdateKepSource = "auto_update_kep_source";

}  // namespace

ElementDownloadController::ElementDownloadController(ShellCore& shell, OrbitController& orbit, SpeechPort& speech,
                                                     AutoUpdateSettings& settings, ElementDownloadViews& views)
    : shell_(shell),
      orbit_(orbit),
      speech_(speech),
      settings_(settings),
      views_(views),
      alive_(std::make_shared<bool>(true)) {}

// Tasks may still be queued or running here. Clearing alive_ makes their main queue part return
// without touching this object, and cancelled_ is the flag that their requests were given.
ElementDownloadController::~ElementDownloadController() {
  *alive_ = false;
  *cancelled_ = true;
}

// The options carry a bare pointer to the flag. Whoever passes them to another thread must also
// hold a copy of cancelled_ until the request ends, as both posted tasks do.
HttpOptions ElementDownloadController::requestOptions() const {
  HttpOptions options = httpOptions;
  options.cancelled = cancelled_.get();
  return options;
}

QString ElementDownloadController::kepSourceToURL(int index, QString& name) const {
  return keps::kepSourceToURL(index, name, shell_.app.dataPath());
}

// Leans towards downloading: a source without an address or a server that gives no date counts as
// newer. It waits for the server's reply in the calling thread, which is why the automatic check
// reaches it through the worker queue.
bool ElementDownloadController::newerKepsOnServer(int index) {
  const QString key = keps::serverModDateKey(index);
  std::optional<QDateTime> stored;
  if (!key.isEmpty()) {
    const QVariant value = shell_.app.defaults().value(key);
    // A missing or unreadable date leaves stored empty, which is logged as "none".
    if (value.isValid() && value.toDateTime().isValid()) stored = value.toDateTime();
  }
  QString name;
  const QString url = kepSourceToURL(index, name);
  if (url.isEmpty()) return true;
  const std::optional<QDateTime> server = remoteFileModDate(url, requestOptions());
  if (!server) return true;
  const bool newer = keps::serverFileIsNewer(server, stored);
  const QString storedText = stored ? keps::fileTimeText(*stored) : QStringLiteral("none");
  // "%1" stands twice in the pattern and both are filled with the source name. Passing all four
  // texts in one call also keeps a percent sign inside one of them from being taken as a
  // placeholder.
  logLine(QStringLiteral("newerKepsOnServer:%1 server file: %2, %3 newer than loaded %1 keps: %4")
              .arg(name, keps::fileTimeText(*server), newer ? QStringLiteral("IS") : QStringLiteral("is NOT"),
                   storedText));
  return newer;
}

// True means only that the transfer was queued; its outcome is reported later by finish. False
// means that the index has no address or that another download holds the claim, and then nothing
// is changed.
bool ElementDownloadController::downloadKepsFromKepSource(int index, bool display) {
  const auto start = std::chrono::steady_clock::now();
  QString name = QStringLiteral("Unknown");
  const QString url = kepSourceToURL(index, name);
  if (url.isEmpty()) {
    views_.beep();
    logf("downloadKepsFromKepSource:invalid kep source index:%d", index);
    return false;
  }
  // One download at a time: a second request while one runs is refused.
  bool idle = false;
  // Test and claim are one atomic step, so two callers cannot both pass. The claim is held until
  // the last line of finish.
  if (!downloading_.compare_exchange_strong(idle, true)) {
    logLine("downloadKepsFromKepSource:download already in progress");
    return false;
  }
  // Stays set through the transfer and is cleared at the end of reloadCatalogue, which finish
  // calls after failures too.
  shell_.app.program_reloading = true;
  // Built before posting, so the worker uses its own copy of the options.
  const HttpOptions options = requestOptions();
  std::weak_ptr<bool> alive = alive_;
  // The flag the options point to lives as long as the task.
  shell_.app.zmfc_download_queue().post([this, alive, index, display, name, url, options, start,
                                         cancelled = cancelled_] {
    auto fetched = std::make_shared<Fetched>();
    // The date is asked for before the body. If the server's file is replaced between the two
    // requests, the older date is stored, and a later check can still find the newer file.
    fetched->serverTime = remoteFileModDate(url, options);
    fetched->reply = httpGet(url, options);
    // Saving, reporting and reloading touch settings, views and the catalogue, so they are handed
    // to the main queue. The object may be gone by then, hence the check before finish.
    mainQueue().post([this, alive, index, display, name, url, fetched, start] {
      const auto live = alive.lock();
      if (!live || !*live) return;
      finish(index, display, name, url, *fetched, secondsSince(start));
    });
  });
  return true;
}

// There are four outcomes: transfer failed, content not valid, write failed, file replaced. Each
// is reported and then runs on to the reload and the release at the end, so an early return added
// here would leave both flags set.
void ElementDownloadController::finish(int index, bool display, const QString& name, const QString& url,
                                       const Fetched& fetched, double elapsed) {
  SiteRec& site = shell_.app.getSiteRec();
  const QString kepsPath = shell_.app.paths().userKepsPath;
  const HttpReply& reply = fetched.reply;
  // A status outside 2xx, an oversized body and a refused address count as transfer errors.
  if (!reply.ok) {
    logLine(QStringLiteral("Connection failed! Error - %1 %2 %3, elapsed: %4 seconds")
                .arg(reply.error, url, url, QString::asprintf("%0.3f", elapsed)));
    if (display) {
      showAlert(QStringLiteral("Connection failed"), QStringLiteral("Error: %1 %2").arg(reply.error, url));
    } else {
      notify(QStringLiteral("Connection failed!"), QStringLiteral("%1 %2").arg(reply.error, url));
    }
    // Speech comes on top of the alert or notification here and for invalid content. After a write
    // attempt it takes their place.
    if (site.wants_speech) announce(QStringLiteral("keplerian element download failed."));
  } else {
    const QString text = QString::fromUtf8(reply.body);
    // Checked before anything is written, so an error page sent with a success status does not
    // replace the elements on disk. The decoded text serves only this check; the bytes are saved
    // as received.
    if (!text.isEmpty() && validKeps(text)) {
      // Shown or spoken below when the operator asked for it; otherwise a notification, once.
      const bool written =
          saveOperatorFile(kepsPath, reply.body, QStringLiteral("downloadDidFinish"),
                           display || site.wants_speech ? TellOperator::byCaller : TellOperator::onceByNotification);
      if (written) {
        logLine(QStringLiteral("downloadDidFinish: written to file: %1, elapsed: %2 seconds")
                    .arg(kepsPath, QString::asprintf("%0.3f", elapsed)));
        const QString stamp = fetched.serverTime ? keps::fileTimeText(*fetched.serverTime) : QString();
        setKepsLegend(name, stamp);
        const QString message = QStringLiteral("Download(Overwrite) %1 keps\nServer:%2").arg(name, stamp);
        logLine(message);
        // The date is touched only after a successful write, so it describes the file on disk.
        // When the server gave none, the old date is removed, since it belonged to the file just
        // replaced.
        const QString key = keps::serverModDateKey(index);
        if (!key.isEmpty()) {
          if (fetched.serverTime)
            shell_.app.defaults().setValue(key, *fetched.serverTime);
          else
            shell_.app.defaults().remove(key);
        }
        if (site.wants_speech)
          announce(QStringLiteral("keplerian elements downloaded from %1.").arg(name));
        else if (display)
          showAlert(QStringLiteral("Keplerian elements downloaded"), message);
        else
          notify(QStringLiteral("Keps Downloaded"), message);
      } else {
        logLine(QStringLiteral("downloadDidFinish: write failed to file: %1").arg(kepsPath));
        // There is no third branch: with neither speech nor display, saveOperatorFile was asked to
        // send the notification itself.
        if (site.wants_speech)
          announce(QStringLiteral("keplerian elements from %1 failed to write.").arg(name));
        else if (display)
          showAlert(QStringLiteral("Keplerian elements download failed"),
                    QStringLiteral("%1 Download write failed:\n%2").arg(name, url));
      }
    } else {
      const QString message = QStringLiteral("%1 did not contain valid keps").arg(url);
      logLine(QStringLiteral("Download failed! Error - %1, elapsed %2 seconds")
                  .arg(message, QString::asprintf("%0.3f", elapsed)));
      if (display)
        showAlert(QStringLiteral("Download keps invalid!"), message);
      else
        notify(QStringLiteral("Download failed!"), message);
      if (site.wants_speech)
        announce(QStringLiteral(
            "keplerian element download failed. Keplerian element file was not found on this server"));
    }
  }
  // Runs after a failure as well; the file on disk is then simply loaded again.
  reloadCatalogue(display);
  // Released last, so that no new download can start while the catalogue is still being reloaded.
  downloading_ = false;
}

// The order matters: duplicates are removed and the modes sorted before the views are refreshed,
// so the lists are built from the final catalogue. program_reloading is cleared once all of that
// is done.
void ElementDownloadController::reloadCatalogue(bool display) {
  OrbitController& orbit = orbit_;
  orbit.loadKeps(shell_.app.paths().userKepsPath, true,
                 display ? OrbitController::Tell::byAlert : OrbitController::Tell::byNotification);
  orbit.removeDuplicateSatellites();
  shell_.app.satelliteModes().sort();
  orbit.views().updateModeList();
  orbit.views().loadTableTracklist();
  orbit.listener().updateTrackedArray();
  shell_.app.program_reloading = false;
  logLine("downloadKepsFromKepSource:program reloaded");
}

// The answer is delivered through the main queue on both paths, and is dropped if this object is
// destroyed first. A caller must therefore not count on being called back.
void ElementDownloadController::newerKepsOnServerInBackground(std::function<void(bool)> answer) {
  std::weak_ptr<bool> alive = alive_;
  const auto answerOnMain = [alive, answer](bool newer) {
    mainQueue().post([alive, answer, newer] {
      const auto live = alive.lock();
      if (live && *live) answer(newer);
    });
  };
  // With a download under way the answer is no, as a second one would be refused anyway.
  if (downloading_) {
    logLine("autoUpdateKeps:download already in progress");
    answerOnMain(false);
    return;
  }
  // Read before posting, so a source chosen later does not affect this check.
  const int index = autoUpdateKepSource();
  // The cancel flag the request options point to lives as long as the task.
  shell_.app.zmfc_download_queue().post([this, alive, index, answerOnMain, cancelled = cancelled_] {
    {
      const auto live = alive.lock();
      if (!live || !*live) return;
    }
    answerOnMain(newerKepsOnServer(index));
  });
}

void ElementDownloadController::setKepsLegend(const QString& legend, const QString& timeStamp) {
  const QString text = QStringLiteral("%1 %2").arg(legend, timeStamp);
  // Stored at once, while the view is updated by a posted task. The saved text is thus kept even
  // when that task finds the object gone. Without a server date the text ends in a blank.
  shell_.app.defaults().setValue(QStringLiteral("site_keps_date"), text);
  std::weak_ptr<bool> alive = alive_;
  mainQueue().post([this, alive, text] {
    const auto live = alive.lock();
    if (live && *live) views_.showKepsDate(text);
  });
}

void ElementDownloadController::startDownloadingURL(int tag) {
  // Tags 3 and 4 choose AMSAT and Celestrak; any other tag gives index 0.
  const int index = tag == 3 ? keps::kAmsat : tag == 4 ? keps::kCelestrak : 0;
  downloadKepsFromKepSource(index, true);
}

bool ElementDownloadController::autoUpdateKeps() const {
  return shell_.app.defaults().boolForKey(QString::fromLatin1(kAutoUpdateKeps), false);
}

// The switch is stored before anything else, and switching off ends there. The source is chosen
// before the download because the download reads it back from the settings. Cancelling that choice
// keeps the former source, and the download and the midnight update still follow.
void ElementDownloadController::autoUpdateKepsCheckBoxChanged(bool on) {
  settings_.storeAutoUpdateKeps(on);
  logLine(QStringLiteral("autoUpdateKepsCheckBoxChanged:%1").arg(on ? QStringLiteral("YES") : QStringLiteral("NO")));
  if (!on) return;
  chooseAutoUpdateKepsSource();
  downloadKepsFromKepSource(autoUpdateKepSource(), false);
  settings_.scheduleMidnightAction();
}

int ElementDownloadController::autoUpdateKepSource() const {
  return indexSetting(shell_.app.defaults(), kAutoUpdateKepSource);
}

// Other indexes are ignored without a message, so the stored source changes only to one of the
// two.
void ElementDownloadController::setAutoUpdateKepSource(int index) {
  if (index != keps::kAmsat && index != keps::kCelestrak) return;
  shell_.app.defaults().setValue(QString::fromLatin1(kAutoUpdateKepSource), index);
}

void ElementDownloadController::chooseAutoUpdateKepsSource() {
  // The accessory pop-up becomes one button per source; the last button cancels.
  const int current = autoUpdateKepSource();
  // The current source comes first, so a button's position does not tell which source it is.
  const QStringList buttons = current == keps::kCelestrak
                                  ? QStringList{QStringLiteral("Celestrak"), QStringLiteral("AMSAT"), QStringLiteral("Cancel")}
                                  : QStringList{QStringLiteral("AMSAT"), QStringLiteral("Celestrak"), QStringLiteral("Cancel")};
  const int chosen = ui::runAlert(QStringLiteral("Keplerian ELement Source"),
                                  QStringLiteral("Choose the source to auto update keplerian elements from at "
                                                 "startup and midnight."),
                                  buttons);
  // Position 2 is "Cancel", and a negative result is treated the same way: the setting stays.
  if (chosen < 0 || chosen > 1) return;
  // Decided by the button's text: with Celestrak current, position 1 is "AMSAT".
  setAutoUpdateKepSource(buttons[chosen] == QLatin1String("AMSAT") ? keps::kAmsat : keps::kCelestrak);
}

// Shown from finish, the alert comes before the reload and the release of the download claim.
void ElementDownloadController::showAlert(const QString& message, const QString& text) {
  ui::runAlert(message, text, {QStringLiteral("OK")});
}

void ElementDownloadController::notify(const QString& title, const QString& text) {
  orbit_.listener().notify(title, text);
}

void ElementDownloadController::announce(const QString& text) {
  speech_.announce(text);
}

}  // namespace zm
