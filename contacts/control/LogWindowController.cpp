/*
 * Runs the form in which a satellite contact is prefilled, looked up and logged. A lookup derives
 * country and position from the call, then takes the first cached callbook reply that parses; on a
 * miss it asks Lorvex if that is running, else the web. The web request runs on a queue of its own
 * and its reply is posted to the main queue. Late lookup answers are checked against a generation
 * counter and a liveness token before they touch the form. Logging turns the form into an ADIF
 * record, appends it to the own log and then offers it to Lorvex.
 */
#include "contacts/control/LogWindowController.h"

#include "shell/Notifications.h"
#include "shell/SettingsLimits.h"
#include "shell/ShellContext.h"
#include "contacts/callbook/CallbookParsers.h"
#include "contacts/lookup/CacheFile.h"
#include "contacts/qso/AdifExport.h"
#include "contacts/reference/BWDXCCController.h"
#include "contacts/reference/BWGeolocController.h"
#include "foundation/AdifModeTables.h"
#include "foundation/Callsign.h"
#include "foundation/FileHelpers.h"
#include "foundation/Maidenhead.h"
#include "foundation/StringAdditions.h"
#include "foundation/TimedLock.h"
#include "foundation/ui/ImageAdditions.h"
#include "platform/defaults.h"
#include "platform/dispatch/MainQueue.h"
#include "platform/dispatch/SerialQueue.h"
#include "platform/LogEscape.h"
#include "platform/log.h"

#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>
#include <QTimeZone>
#include <QUrl>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zm {
namespace {

const char* kTempFileName = "zm_logged_qso.adi";
// Appended to under the log folder and named in the status texts when a contact is not written
// there.
const char* kOwnLogName = "Zelmora.ADI";
// A QSL picture larger than this is no card scan; it is not read on the main thread.
constexpr qint64 kMaxQslPictureBytes = 16 * 1024 * 1024;

// The comparison is exact, case included, so a mode the operator typed in other letters is not
// taken for a placeholder.
bool isOneOf(const QString& text, std::initializer_list<const char*> words) {
  for (const char* w : words)
    if (text == QLatin1String(w)) return true;
  return false;
}

// The format must consume exactly one double; 145.9 with "%0.5f" gives "145.90000".
QString fixed(const char* format, double value) { return QString::asprintf(format, value); }

// Numbers typed into fields: lenient, an unreadable text gives 0.
double fieldNumber(const QString& text) { return doubleValue(text); }

// Gives the spelling flagImage looks for on disk: "UNITED STATES" becomes "United States". Only
// blanks separate words, so "GUINEA-BISSAU" becomes "Guinea-bissau". Doubled blanks survive, since
// split keeps the empty pieces and join puts the blanks back.
QString capitalisedWords(const QString& name) {
  QStringList words = name.split(QLatin1Char(' '));
  for (QString& w : words)
    if (!w.isEmpty()) w = w.left(1).toUpper() + w.mid(1).toLower();
  return words.join(QLatin1Char(' '));
}

// The exported record, read back from a private file so that write errors show.
std::optional<QString> exportToTemporaryFile(const QSOObject& qso, QString* status) {
  const QString path = temporaryFilePath(QString::fromLatin1(kTempFileName));
  if (path.isEmpty()) {
    *status = QStringLiteral("Error opening tmp file");
    logLine(QStringLiteral("logWindow_LogIt:Error opening tmp file: %1").arg(path));
    return std::nullopt;
  }
  // Written beside the final name and renamed into place, never through a link left there.
  const QByteArray staging = QFile::encodeName(path + QStringLiteral(".XXXXXX"));
  // mkostemp overwrites the six X characters in this buffer with the name it created, so from
  // there on pattern holds the real staging name used by rename.
  QByteArray pattern = staging;
  // O_CLOEXEC keeps the descriptor from being inherited by programs started meanwhile.
  const int fd = mkostemp(pattern.data(), O_CLOEXEC);
  FILE* stream = fd >= 0 ? fdopen(fd, "w") : nullptr;
  if (!stream) {
    // Until fdopen succeeds the descriptor belongs to nobody else and has to be closed here;
    // afterwards fclose closes it together with the stream.
    if (fd >= 0) ::close(fd);
    *status = QStringLiteral("Error opening tmp file");
    logLine(QStringLiteral("logWindow_LogIt:Error opening tmp file: %1").arg(path));
    return std::nullopt;
  }
  exportAdifQSO(stream, qso);
  // Both results are taken before either is judged, so the stream is closed even after a failed
  // write. Buffered text may reach the disk only in fclose, so a full disk can show up there
  // first.
  const bool writeFailed = std::ferror(stream) != 0;
  const bool closeFailed = std::fclose(stream) != 0;
  const QString stagingPath = QFile::decodeName(pattern);
  // The test stops at the first failure, so a file that was not completely written is never
  // renamed to the final name.
  if (writeFailed || closeFailed || ::rename(pattern.constData(), QFile::encodeName(path).constData()) != 0) {
    const QString reason = QString::fromLocal8Bit(std::strerror(errno ? errno : EIO));
    ::unlink(pattern.constData());
    *status = QStringLiteral("Export File Error");
    logLine(QStringLiteral("logWindow_LogIt:exportAdifQSO:File Error: %1").arg(reason));
    *status = reason;
    return std::nullopt;
  }
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    *status = QStringLiteral("Export File Error");
    logLine(QStringLiteral("logWindow_LogIt:exportAdifQSO:File Error: %1").arg(file.errorString()));
    *status = file.errorString();
    file.remove();
    return std::nullopt;
  }
  const QString record = QString::fromUtf8(file.readAll());
  // The contact is not left lying in the temporary folder once read.
  file.remove();
  return record;
}

}  // namespace

// Reads only the number at the start and ignores the rest: "3.1.4" gives 3.1, ".5" gives 0.5 and
// "2 beta" gives 2. Text that starts with anything but blanks, a digit or a point with a digit
// gives 0.
double leadingVersionNumber(const QString& versionText) {
  static const QRegularExpression leading(QStringLiteral("^\\s*(\\d+(\\.\\d*)?|\\.\\d+)"));
  const auto match = leading.match(versionText);
  if (!match.hasMatch()) return 0.0;
  bool ok = false;
  const double v = match.captured(1).toDouble(&ok);
  return ok ? v : 0.0;
}

// Trailing slashes of the base are dropped first, as the path brings its own. The call is
// percent-encoded so that its characters can't be read as part of the query: a slash becomes %2F.
QString qk2qRequestAddress(const QString& baseAddress, const QString& baseCall) {
  QString base = baseAddress;
  while (base.endsWith(QLatin1Char('/'))) base.chop(1);
  return base + QStringLiteral("/perl/bramble.pl?callsign=") + QString::fromLatin1(QUrl::toPercentEncoding(baseCall)) +
         QStringLiteral("&source=bramble");
}

// The lookup switch, reports and power come back from the settings; without a settings store the
// fields keep their initial values.
LogWindowController::LogWindowController(LogWindowServices services, LogWindowDesk& desk, LogWindowView& view,
                                         Notifications& notifications)
    : services_(std::move(services)),
      desk_(desk),
      view_(view),
      notifications_(notifications),
      alive_(std::make_shared<bool>(true)),
      webQueue_(std::make_unique<SerialQueue>("com.brambleworks.zm_qk2q_lookup_queue")) {
  if (services_.defaults) {
    fields_.lookupInLorvex = services_.defaults->boolForKey(QStringLiteral("lookup_in_lorvex"), false);
    fields_.rsts = textSetting(*services_.defaults, "log_window_rsts");
    fields_.rstr = textSetting(*services_.defaults, "log_window_rstr");
    fields_.power = textSetting(*services_.defaults, "log_window_power");
  }
}

// Lookups are cancelled before the queue is torn down, so that a request under way sees its flag
// and waiting ones return at once instead of being fetched.
LogWindowController::~LogWindowController() {
  *alive_ = false;
  cancelLookups();
  webQueue_.reset();  // the cancelled request ends within a second; its reply finds the controller gone
}

QString LogWindowController::qrzXMLPath() const { return services_.lorvexCachePath + "/Cached QRZ XML/"; }
QString LogWindowController::hamCallPath() const { return services_.lorvexCachePath + "/Cached HamCall Data/"; }
QString LogWindowController::hamQTHXMLPath() const { return services_.lorvexCachePath + "/Cached HamQTH XML/"; }
QString LogWindowController::qrzCQXMLPath() const { return services_.lorvexCachePath + "/Cached QRZCQ XML/"; }
QString LogWindowController::qk2qXMLPath() const { return services_.lorvexCachePath + "/Cached QK2Q XML/"; }
QString LogWindowController::picPath() const { return services_.lorvexCachePath + "/Cached QSL Pics/"; }

// Methods that alter fields_ call this once their values are set, since the view learns of changes
// by no other way here.
void LogWindowController::changed() {
  view_.fieldsChanged();
}

// ---- actions ------------------------------------------------------------------------------------

void LogWindowController::logWindow_activate() {
  view_.showWindow();
  logWindow_setSatAndSiteValues();
  changed();
}

// Also drops the position and postal country, which fillInQSO would otherwise put into the next
// record although the form no longer shows that station.
void LogWindowController::logWindow_clear() {
  clearLogWindow();
  logLatitude_ = 0;
  logLongitude_ = 0;
  logPostalCountry_.clear();
  changed();
}

// Stores the report under two keys. The constructor reads log_window_rsts back; lookup_rsts is
// only written here.
void LogWindowController::logWindow_rsts_changed() {
  logLine("logWindow_rsts_changed");
  if (services_.defaults) {
    services_.defaults->setValue(QStringLiteral("lookup_rsts"), fields_.rsts);
    services_.defaults->setValue(QStringLiteral("log_window_rsts"), fields_.rsts);
  }
}

void LogWindowController::logWindow_rstr_changed() {
  logLine("logWindow_rstr_changed");
  if (services_.defaults) {
    services_.defaults->setValue(QStringLiteral("lookup_rstr"), fields_.rstr);
    services_.defaults->setValue(QStringLiteral("log_window_rstr"), fields_.rstr);
  }
}

void LogWindowController::logWindow_power_changed() {
  if (services_.defaults) services_.defaults->setValue(QStringLiteral("log_window_power"), fields_.power);
}

// Called at the start of logging, so the values in the fields are stored even when the contact
// itself can't be logged.
void LogWindowController::saveReportFields() {
  if (!services_.defaults) return;
  services_.defaults->setValue(QStringLiteral("log_window_rsts"), fields_.rsts);
  services_.defaults->setValue(QStringLiteral("log_window_rstr"), fields_.rstr);
  services_.defaults->setValue(QStringLiteral("log_window_power"), fields_.power);
}

void LogWindowController::logWindow_LookupInLorvexButtonChanged() {
  if (services_.defaults) services_.defaults->setValue(QStringLiteral("lookup_in_lorvex"), fields_.lookupInLorvex);
}

// Only hides the window. A lookup still under way is not cancelled, and its answer goes into the
// fields as usual.
void LogWindowController::logWindow_done() {
  fields_.progressSpinning = false;
  changed();
  view_.hideWindow();
}

// ---- prefill and clearing -----------------------------------------------------------------------

void LogWindowController::clearLogWindow() {
  fields_.picture = QImage();
  if (desk_.optionKeyHeld()) fields_.call.clear();
  for (QString* f : {&fields_.utc, &fields_.down, &fields_.up, &fields_.azimuth, &fields_.elevation, &fields_.mode,
                     &fields_.satellite, &fields_.firstName, &fields_.lastName, &fields_.street, &fields_.city,
                     &fields_.state, &fields_.zip, &fields_.email, &fields_.comments, &fields_.grid, &fields_.country,
                     &fields_.status})
    f->clear();
}

// Takes a snapshot of the time, satellite, radio and rotor at this moment; later changes of these
// don't reach the fields until it is called again. Without a shell only the time is filled and the
// position reset.
void LogWindowController::logWindow_setSatAndSiteValues() {
  fields_.utc = QDateTime::currentDateTimeUtc().toString(QString::fromLatin1(kLogWindowTimeFormat));
  // Kept so that editedContactTime can tell a time the operator typed from the one put in here.
  prefillUtc_ = fields_.utc;
  logLatitude_ = 0;
  logLongitude_ = 0;
  logPostalCountry_.clear();
  ShellContext* shell = services_.shell;
  if (!shell) return;

  SatellitePtr sat = shell->mainSatObj();
  const QString name = sat ? sat->name() : QString();
  fields_.satellite = name.isEmpty() ? QStringLiteral("NoSat") : name;

  double upOffset = 0, downOffset = 0;
  // Each placeholder tells why there is no mode: NoChan means no satellite or no selected channel,
  // NocMode a channel without a mode, and NoMap a mode that adifMapSatModes does not translate.
  QString mode = QStringLiteral("NoChan");
  if (ChannelPtr channel = sat ? sat->selectedChannel() : nullptr) {
    upOffset = channel->txVrtrUp;
    downOffset = channel->txVrtrDn;
    const QString kind = channel->cMode.get();
    if (kind.isEmpty()) {
      mode = QStringLiteral("NocMode");
    } else {
      mode = adifMapSatModes(kind);
      if (mode.isEmpty()) mode = QStringLiteral("NoMap");
    }
  }
  fields_.mode = mode;
  VFORecord& vfo = shell->mVFO();
  // The channel's offset is added to the VFO reading so that the field shows the frequency on the
  // air: an offset of 117 and a reading of 28.9 give "145.90000". Without a channel the offset is
  // 0.
  fields_.up = fixed("%0.5f", upOffset + vfo.up.load());
  fields_.down = fixed("%0.5f", downOffset + vfo.down.load());
  SiteRec& site = shell->getSiteRec();
  fields_.azimuth = fixed("%0.2f", site.rotor_az.load());
  fields_.elevation = fixed("%0.2f", site.rotor_el.load());
  // The site's longitude is stored with the opposite sign to the one LatLon2Grid is given in
  // placeAt, hence the minus.
  fields_.myGrid = LatLon2Grid(true, site.siteLatDegs, -site.siteLongDegs);
}

// ---- the lookup road ----------------------------------------------------------------------------

void LogWindowController::logWindow_Lookup() {
  if (fields_.call.isEmpty()) {
    desk_.beep();
    return;
  }
  beginLookup();
  // Becomes the start time of the logged contact unless the operator types a time.
  lastLookupTime_ = QDateTime::currentDateTimeUtc();
  clearLogWindow();
  logWindow_setSatAndSiteValues();
  fields_.call = fields_.call.toUpper();
  const QString call = fields_.call;

  // Asked once and reused below, so that one lookup doesn't change its route halfway.
  const bool lorvexRunning = services_.lorvex && services_.lorvex->isRunning(nullptr);
  // Here the operator wants the call looked up in the logger whatever the cache holds; the answer
  // is only written to the log, hence the empty callback.
  if (fields_.lookupInLorvex && lorvexRunning) lookupInLorvex(call, {});

  fields_.grid.clear();
  dxccLookup(call);
  // The flag stands in until a card picture has been read successfully; showQSlPic leaves it alone
  // otherwise.
  fields_.picture = flagImage(fields_.country);

  const QString baseCall = getBaseCall(call);
  // Shared, because the callback below fills it long after this method has returned.
  auto qso = std::make_shared<QSOObject>();
  qso->setCall(baseCall);
  qso->setComments(QString(""));
  qso->setStreet(QString(""));
  if (cacheLookup(baseCall, qso.get())) {
    takeCacheHit(*qso);
    changed();
    return;
  }
  if (lorvexRunning) {
    fields_.status = QStringLiteral("Not found in cache");
    changed();
    // The logger refreshes its cache while it answers: the cache is read again one second after
    // its answer (or its failure).
    std::weak_ptr<bool> alive = alive_;
    // The value at the time of asking; a later beginLookup raises the counter, and the delayed
    // read then finds the two unequal.
    const unsigned generation = lookupGeneration_;
    lookupInLorvex(call, [this, alive, baseCall, qso, generation] {
      mainQueue().postAfter(1.0, [this, alive, baseCall, qso, generation] {
        // A newer lookup owns the window now: this call's answer is not shown over it.
        if (alive.expired() || generation != lookupGeneration_) return;
        if (cacheLookup(baseCall, qso.get())) {
          takeCacheHit(*qso);
          fields_.status.clear();
        } else {
          fields_.status = QStringLiteral("Not found");
        }
        changed();
      });
    });
    return;
  }
  changed();
  // Reached only when the cache has nothing and the logger is not running.
  startWebRequest(baseCall);
}

// The callbook's position replaces the one dxccLookup derived from the call.
void LogWindowController::takeCacheHit(const QSOObject& qso) {
  logLatitude_ = qso.latitude();
  logLongitude_ = qso.longitude();
  logPostalCountry_ = qso.postal_country();
  displayQSO(qso);
}

// The callback runs whatever the outcome, at once when there is no logger to ask, so a caller can
// put its next step there. The reply's text is only logged.
void LogWindowController::lookupInLorvex(const QString& call, std::function<void()> then) {
  if (!services_.lorvex) {
    if (then) then();
    return;
  }
  services_.lorvex->lookup(call, [call, then](const LorvexPeer::Reply& result) {
    if (result && !result->isEmpty())
      logLine(QStringLiteral("lookupInLorvex:[%1] result: %2").arg(escapedForLog(call), escapedForLog(*result)));
    else
      logLine(QStringLiteral("lookupInLorvex:[%1]").arg(escapedForLog(call)));
    if (then) then();
  });
}

// Tries the cached services in a fixed order and stops at the first file that both reads and
// parses. A file that is missing or not accepted by its parser only leads on to the next service.
// False means no service gave a record.
bool LogWindowController::cacheLookup(const QString& baseCall, QSOObject* qso) {
  if (baseCall.isEmpty() || !qso || nonIdentifyingPrefix(baseCall)) {
    logLine(QStringLiteral("cacheLookup:ERROR: callSignString:[%1]").arg(escapedForLog(baseCall)));
    return false;
  }
  // The call names a file: anything that could leave the cache folder is no callsign.
  if (baseCall.contains(QLatin1Char('/')) || baseCall.contains(QLatin1Char('\\')) || baseCall.startsWith('.')) {
    logLine(QStringLiteral("cacheLookup:ERROR: callSignString:[%1]").arg(escapedForLog(baseCall)));
    return false;
  }
  // The portable flag comes from dxccLookup, which therefore has to run before this.
  const CallbookLookupState state{lookupPortable_, fields_.call};
  // Reads through the same size limit that finishWebRequest applies to a reply from the web.
  auto read = [](const QString& path) { return readCacheFile(path, kMaxCallbookReplyBytes, "cacheLookup"); };
  if (auto data = read(qrzXMLPath() + baseCall + ".xml"); data && qrzSentData(*qso, *data, state)) return true;
  if (auto data = read(hamCallPath() + baseCall + ".dat"); data && hamCallSentData(*qso, *data, baseCall)) return true;
  if (auto data = read(hamQTHXMLPath() + baseCall + ".xml"); data && hamQTHSentXMLData(*qso, *data, state)) return true;
  if (auto data = read(qrzCQXMLPath() + baseCall + ".xml"); data && qrzCQSentData(*qso, *data, state)) return true;
  if (auto data = read(qk2qXMLPath() + baseCall + ".xml"); data && qk2qSentData(*qso, *data, state)) return true;
  return false;
}

void LogWindowController::displayQSO(const QSOObject& qso) {
  const std::pair<QString*, const QString*> pairs[] = {
      {&fields_.firstName, &qso.first_name()}, {&fields_.lastName, &qso.last_name()}, {&fields_.street, &qso.street()},
      {&fields_.city, &qso.city()},            {&fields_.state, &qso.state()},         {&fields_.zip, &qso.zip()},
      {&fields_.email, &qso.email()},          {&fields_.comments, &qso.comments()},   {&fields_.grid, &qso.grid()},
  };
  // Empty values are skipped so that a sparse callbook record doesn't wipe out the name or grid
  // found by dxccLookup.
  for (const auto& [field, value] : pairs)
    if (!value->isEmpty()) *field = *value;
  showQSlPic(getBaseCall(qso.call()));
  changed();
}

// ---- web request --------------------------------------------------------------------------------

void LogWindowController::beginLookup() {
  ++lookupGeneration_;
  if (webCancel_) *webCancel_ = true;
  webCancel_.reset();
  fields_.progressSpinning = false;
}

void LogWindowController::cancelLookups() {
  beginLookup();
}

// Everything the job needs is copied into it, since the fields may change while it waits. The
// controller itself is touched only on the main queue, after the liveness and generation checks.
void LogWindowController::startWebRequest(const QString& baseCall) {
  const QString base = services_.defaults ? services_.defaults->stringForKey(QString::fromLatin1(kQk2qBaseAddressKey),
                                                                             QString::fromLatin1(kQk2qDefaultBaseAddress))
                                          : QString::fromLatin1(kQk2qDefaultBaseAddress);
  const QString url = qk2qRequestAddress(base, baseCall);
  fields_.progressSpinning = true;
  changed();
  Qk2qFetcher fetch = services_.fetch;
  std::weak_ptr<bool> alive = alive_;
  // Shared between the controller, which sets it from beginLookup, and the job, which may outlast
  // the controller's interest in it; atomic because the two run on different threads.
  auto cancelled = std::make_shared<std::atomic<bool>>(false);
  webCancel_ = cancelled;
  const unsigned generation = lookupGeneration_;
  webQueue_->post([this, alive, url, fetch, cancelled, generation, baseCall] {
    if (*cancelled) return;  // superseded while it waited for the request before it
    Qk2qReply reply;
    if (fetch) {
      reply = fetch(url, *cancelled);
    } else {
      reply.error = QStringLiteral("no web access");
    }
    if (*cancelled) {
      logLine(QStringLiteral("logWindow_Lookup:QK2Q request for [%1] cancelled").arg(escapedForLog(baseCall)));
      return;
    }
    mainQueue().post([this, alive, reply, generation] {
      if (!alive.expired() && generation == lookupGeneration_) finishWebRequest(reply);
    });
  });
}

void LogWindowController::finishWebRequest(const Qk2qReply& reply) {
  // Done before the alert: a lookup started while the alert is up has a spinner of its own.
  fields_.progressSpinning = false;
  webCancel_.reset();
  // Size is tested before anything is parsed. A reply of success without data falls through to the
  // last branch and is reported as "no data".
  if (reply.ok && reply.data.size() > kMaxCallbookReplyBytes) {
    logLine(QStringLiteral("logWindow_Lookup:QK2Q reply of %1 bytes refused").arg(reply.data.size()));
    desk_.alert(QStringLiteral("Connection failed"), QStringLiteral("Error: %1").arg(QStringLiteral("reply too large")));
  } else if (reply.ok && !reply.data.isEmpty()) {
    QSOObject qso;
    qso.setComments(QString(""));
    qso.setStreet(QString(""));
    const CallbookLookupState state{lookupPortable_, fields_.call};
    if (qk2qSentData(qso, reply.data, state)) {
      // On success the whole record is shown. When the parser gives no record but has left a text
      // in comments, only that text goes into the form and the other fields stay.
      displayQSO(qso);
    } else if (!qso.comments().isEmpty()) {
      fields_.comments = qso.comments();
    }
  } else {
    const QString error = reply.error.isEmpty() ? QStringLiteral("no data") : reply.error;
    desk_.alert(QStringLiteral("Connection failed"), QStringLiteral("Error: %1").arg(error));
  }
  changed();
}

// Covers the worker queue only; the reply's finishWebRequest is posted to the main queue and still
// has to run there.
void LogWindowController::waitForWebRequest() { webQueue_->drain(); }

// ---- country, position, pictures ---------------------------------------------------------------

void LogWindowController::placeAt(double latitude, double longitude) {
  logLatitude_ = latitude;
  logLongitude_ = longitude;
  fields_.grid = LatLon2Grid(true, latitude, longitude);
}

// Country comes from the whole call, position from the part that says where the station is. With a
// part VP9 that validDXCCPrefix accepts, the position is that of VP9 and lookupPortable_ stays
// true. With no part, or one that is no prefix, the base call decides and the flag ends false.
void LogWindowController::dxccLookup(const QString& call) {
  const QString part = getPrefixOrSuffixCall(call);
  const QString base = getBaseCall(call);
  BWGeolocController* geoloc = services_.geoloc;
  BWDXCCController* dxcc = services_.dxcc;
  lookupPortable_ = false;
  if (part.isEmpty()) {
    // An exact entry for the station also brings the first name. Its position stays if no entity
    // is found; otherwise the best match below may replace it.
    if (GeolocRef g = geoloc ? geoloc->getGeoloc(base) : nullptr) {
      if (g->first_name && !g->first_name->isEmpty()) fields_.firstName = *g->first_name;
      placeAt(g->latitude, g->longitude);
    }
  } else {
    lookupPortable_ = true;
  }
  DxccRef entity = dxcc ? dxcc->getDXCCFromCombinedCall(call) : nullptr;
  if (entity) fields_.country = entity->dxccEntity;

  const bool validPart = !part.isEmpty() && dxcc && dxcc->validDXCCPrefix(part);
  // A part that still contains a slash is ambiguous and counts as no prefix.
  if (!validPart || part.contains(QLatin1Char('/'))) {
    lookupPortable_ = false;
    if (!entity) return;
    if (GeolocRef g = geoloc ? geoloc->getGeolocBestMatch(base) : nullptr) {
      placeAt(g->latitude, g->longitude);
      return;
    }
    // A bearing is the coarser fallback when there is no geolocation match. dxcc can't be null
    // here, because entity was obtained from it.
    if (BearingRef r = dxcc->getBearing(base)) placeAt(r->latitude, r->longitude);
    return;
  }
  // Here validPart holds, so dxcc is set even if no entity was found.
  if (GeolocRef g = geoloc ? geoloc->getGeolocBestMatch(part) : nullptr) {
    placeAt(g->latitude, g->longitude);
    return;
  }
  if (BearingRef r = dxcc->getBearing(part)) placeAt(r->latitude, r->longitude);
}

QImage LogWindowController::flagImage(const QString& entityName) const {
  if (!entityName.isEmpty()) {
    // Loading a file that doesn't exist gives a null image, so no separate test for the file is
    // needed.
    QImage flag(services_.resourcesPath + "/flags/" + capitalisedWords(entityName) + ".png");
    if (!flag.isNull()) return flag;
  }
  QImage missing(services_.resourcesPath + "/image_not_available.png");
  if (missing.isNull()) {
    // Never nothing: a plain grey tile stands in when the resource is missing too.
    missing = QImage(64, 40, QImage::Format_RGB32);
    missing.fill(Qt::lightGray);
  }
  return missing;
}

// File names carry the call in capitals: n0call leads to N0CALL.jpg. An empty call gives an empty
// path, which showQSlPic takes as nothing to show.
QString LogWindowController::fullPicPath(const QString& call) const {
  if (call.isEmpty()) return {};
  return picPath() + call.toUpper() + ".jpg";
}

// The picture is assigned only at the very end; each earlier return leaves the present one,
// usually the flag, in place.
void LogWindowController::showQSlPic(const QString& baseCall) {
  const QString path = fullPicPath(baseCall);
  // A slash in the call would turn into a folder in the path, so such calls have no picture.
  if (path.isEmpty() || baseCall.contains(QLatin1Char('/'))) return;
  QFileInfo info(path);
  if (!info.isFile() || !info.isReadable()) return;
  // Checked from the file's size before reading. The limit is 16777216 bytes, and a file of
  // exactly that size is still read.
  if (info.size() > kMaxQslPictureBytes) {
    logLine(QStringLiteral("showQSlPic:file for [%1] larger than %2 bytes")
                .arg(escapedForLog(path))
                .arg(kMaxQslPictureBytes));
    return;
  }
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    logLine(QStringLiteral("showQSlPic:dataWithContentsOfFile:Error:%1").arg(escapedForLog(file.errorString())));
    return;
  }
  const QByteArray data = file.readAll();
  if (data.isEmpty()) {
    logLine(QStringLiteral("showQSlPic:file for [%1] no datat").arg(escapedForLog(path)));
    return;
  }
  // Decoded as stored, without applying the orientation tag, so that the turn below is made once
  // and not twice.
  const QImage image = ui::imageFromDataWithoutOrientation(data);
  if (image.isNull()) {
    logLine(QStringLiteral("showQSlPic:%1 cacheImage creation failed").arg(escapedForLog(baseCall)));
    return;
  }
  const int orientation = ui::exifOrientation(data);
  // In EXIF, 1 means upright; 2 to 8 call for mirroring or turning.
  if (orientation >= 2)
    logLine(QStringLiteral("BW_DEV:exif_dictionary:orientation:call:[%1] [%2]")
                .arg(escapedForLog(baseCall))
                .arg(orientation));
  const QImage rotated = ui::imageRotatedByExifTag(image, orientation);
  if (rotated.isNull()) {
    logLine(QStringLiteral("showQSlPic:%1 imageRotatedByExifTag failed").arg(escapedForLog(baseCall)));
    return;
  }
  fields_.picture = rotated;
}

// ---- logging ------------------------------------------------------------------------------------

double LogWindowController::appVersionRunning() { return appVersionRunning(nullptr); }

// The result 0.0 is ambiguous: the logger is not running, or its version text has no leading
// number. The running flag tells the two apart, and logWindow_LogIt needs that for its log
// messages.
double LogWindowController::appVersionRunning(bool* running) {
  QString version;
  if (running) *running = false;
  if (!services_.lorvex || !services_.lorvex->isRunning(&version)) return 0.0;
  if (running) *running = true;
  logLine(QStringLiteral("appVersionRunning:%1 Version %2 is running")
              .arg(QString::fromLatin1(kLorvexProgram), escapedForLog(version)));
  return leadingVersionNumber(version);
}

// Has three outcomes: nullopt when the field is blank or still holds the prefill, an invalid time
// when the text doesn't match the format, and otherwise the typed time. Callers must test isValid
// as well.
std::optional<QDateTime> LogWindowController::editedContactTime() const {
  const QString text = fields_.utc.trimmed();
  if (text.isEmpty() || text == prefillUtc_) return std::nullopt;
  QDateTime time = QDateTime::fromString(text, QString::fromLatin1(kLogWindowTimeFormat));
  // Changes the zone and keeps the digits: a typed 14:30 stays 14:30 UTC on a computer set to any
  // zone.
  if (time.isValid()) time.setTimeZone(QTimeZone::utc());
  return time;
}

// Builds the record from the form as it stands now. The position and postal country come from the
// last lookup, since the form has no fields for them.
QSOObject LogWindowController::fillInQSO(double lorvexVersion) {
  QSOObject qso;
  // The prefill's placeholders would log a terrestrial contact as made through satellite "NoSat" and
  // with mode "NOCHAN": no record rather than a wrong one.
  const bool placeholderMode = isOneOf(fields_.mode, {kNoChannelPlaceholder, kNoModeMapPlaceholder, kNoChannelModePlaceholder});
  qso.setMode(placeholderMode ? QString("") : fields_.mode);
  qso.setGrid(fields_.grid);
  qso.setLatitude(logLatitude_);
  qso.setLongitude(logLongitude_);
  qso.setPostal_country(logPostalCountry_);
  qso.setAzimuth(fieldNumber(fields_.azimuth));
  qso.setElevation(fieldNumber(fields_.elevation));
  qso.setSatellite(fields_.satellite == QLatin1String(kNoSatellitePlaceholder) ? QString("") : fields_.satellite);
  if (const std::optional<QDateTime> edited = editedContactTime(); edited && edited->isValid()) {
    // The operator set the contact's time: it is logged as typed, not as the time of the click.
    qso.setQso_start(*edited);
    qso.setQso_done(*edited);
  } else {
    // Without an edit the contact spans from the last lookup to this call. If nothing was looked
    // up, the start is left unset.
    if (lastLookupTime_) qso.setQso_start(*lastLookupTime_);
    qso.setQso_done(QDateTime::currentDateTimeUtc());
  }
  qso.setRx_frequency(fieldNumber(fields_.down));
  qso.setTx_frequency(fieldNumber(fields_.up));
  if (ShellContext* shell = services_.shell) {
    qso.setMy_call(shell->getSiteRec().call_sign.get());
    if (shell->getSiteRec().vfo_enabled) qso.setMy_rig(desk_.radioModelTitle());
  }
  qso.setMy_grid(fields_.myGrid);
  qso.setDxcc_country(fields_.country);
  if (services_.dxcc && !fields_.country.isEmpty()) {
    const int64_t number = services_.dxcc->getDXCCByName(fields_.country);
    // The lookup by name may give NSNotFound; the range test also keeps the 64-bit number from
    // being cut when it is narrowed to int.
    if (number != NSNotFound && number > 0 && number <= INT32_MAX) qso.setDxcc_id(static_cast<int>(number));
  }
  // Loggers below this version get text without quotes. A logger that is not running counts as
  // version 0.0.
  const bool clean = lorvexVersion < kLorvexNotificationVersion;
  auto text = [clean](const QString& s) { return clean ? removeAllQuotes(s) : s; };
  qso.setCall(text(fields_.call));
  qso.setFirst_name(text(fields_.firstName));
  qso.setLast_name(text(fields_.lastName));
  qso.setStreet(text(fields_.street));
  qso.setCity(text(fields_.city));
  qso.setState(text(fields_.state));
  qso.setZip(text(fields_.zip));
  qso.setEmail(text(fields_.email));
  qso.setComments(text(fields_.comments));
  qso.setRst_sent(text(fields_.rsts));
  qso.setRst_received(text(fields_.rstr));
  // An empty field leaves power unset instead of recording it as 0, which is what fieldNumber
  // would make of it.
  if (!fields_.power.isEmpty()) qso.setPower(fieldNumber(fields_.power));
  return qso;
}

bool LogWindowController::appendToFile(const QString& path, const QString& text) {
  // A record cut short would swallow the next one through its length prefixes: a failed append is
  // taken back whole; the log window tells the operator.
  return appendOperatorFile(path, text.toUtf8(), QStringLiteral("appendToFile"), TellOperator::byCaller);
}

// Checks the time first, so an unreadable one stops everything before a record is exported or
// written. The result is true when the contact reached the own log or was posted to a newer
// logger; an older logger's answer comes too late to count.
bool LogWindowController::logWindow_LogIt() {
  saveReportFields();
  if (const std::optional<QDateTime> edited = editedContactTime(); edited && !edited->isValid()) {
    logLine(QStringLiteral("logWindow_LogIt:unreadable UTC time:[%1]").arg(escapedForLog(fields_.utc)));
    fields_.status = QStringLiteral("UTC time not readable, use %1").arg(QString::fromLatin1(kLogWindowTimeFormat));
    changed();
    return false;
  }
  bool lorvexRunning = false;
  // Needed before the record is built, because the version decides whether quotes are removed.
  const double version = appVersionRunning(&lorvexRunning);
  QSOObject qso = fillInQSO(version);

  QString status;
  const std::optional<QString> adif = exportToTemporaryFile(qso, &status);
  if (!adif) {
    fields_.status = status;
    changed();
    return false;
  }
  // A window without a call exports nothing: there is no contact to log or hand over.
  if (adif->isEmpty()) {
    fields_.status = QStringLiteral("No call to log");
    changed();
    return false;
  }

  const QString logFile = services_.logPath + "/" + kOwnLogName;
  // The own log is written before the logger is contacted, so a logger that fails or never answers
  // doesn't cost the contact. A failed write doesn't stop the handover either.
  const bool written = appendToFile(logFile, *adif);
  const QString callField = fields_.call;

  if (lorvexRunning && version >= kLorvexNotificationVersion) {
    logLine(QStringLiteral("logWindow_LogIt:sending distributed Notification:call:[%1] adif:[%2]")
                .arg(escapedForLog(callField), escapedForLog(*adif)));
    // Posting gives its result at once, so this path can report both outcomes in a single step.
    const bool posted = services_.lorvex->postLoggedQso(callField, *adif);
    finishLogging(qso, written, posted, logFile);
    return written || posted;
  }
  if (!services_.lorvex) {
    finishLogging(qso, written, false, logFile);
    return written;
  }
  // An older logger takes the record by its import method; one that is not running is started by
  // the bus where it is installed. The own log keeps the contact either way; the user hears once,
  // now when the record is in the own log, else when the logger has answered.
  finishLogging(qso, written, false, logFile, written);
  std::weak_ptr<bool> alive = alive_;
  // The callback outlives this method and needs the record. It is moved only now, after
  // finishLogging above has used it.
  auto record = std::make_shared<QSOObject>(std::move(qso));
  const QString adifText = *adif;
  services_.lorvex->importADIF(adifText, [this, alive, record, written, logFile, callField, adifText,
                                          lorvexRunning](const LorvexPeer::Reply& result) {
    if (alive.expired()) return;
    if (result && !result->isEmpty())
      logLine(QStringLiteral("logWindow_LogIt:exportAdifQSO:%1 %2 adif:[%3]")
                  .arg(escapedForLog(callField), escapedForLog(*result), escapedForLog(adifText)));
    else if (result)
      logLine(QStringLiteral("logWindow_LogIt:exportAdifQSO:%1 adif:[%2]").arg(escapedForLog(callField), escapedForLog(adifText)));
    else if (!lorvexRunning && written)
      logLine(QStringLiteral("logWindow_LogIt:Lorvex not running, QSO with %1 kept in %2")
                  .arg(escapedForLog(record->call()), escapedForLog(logFile)));
    else if (!lorvexRunning)
      logLine(QStringLiteral("logWindow_LogIt:Lorvex not running, QSO with %1 not written to %2: not logged")
                  .arg(escapedForLog(record->call()), escapedForLog(logFile)));
    // With the record in the own log, an answer only updates the status to "sent", without a
    // second notification. Without it, this is the first and only notification, good or bad.
    // Written but unanswered leaves the earlier status standing.
    if (result || !written) finishLogging(*record, written, result.has_value(), logFile, !written);
  });
  return written;
}

// Turns the two outcomes into a notification and a status line. Either one makes the contact count
// as logged in the notification; the status also says when the own log lacks it. With notify false
// only the status changes.
void LogWindowController::finishLogging(const QSOObject& qso, bool written, bool handedOver, const QString& logFile,
                                        bool notify) {
  // Taken from the record and not from the form, which may show another station by the time an
  // older logger answers.
  const QString call = qso.call();
  const QString done =
      qso.qso_done().isValid()
          ? QLocale(QStringLiteral("en_US_POSIX")).toString(qso.qso_done().toUTC(), QStringLiteral("MM-dd HH:mm"))
          : QString();
  if (notify) {
    // The contact's picture, when there is one, goes with the notification.
    const std::optional<QImage> picture =
        fields_.picture.isNull() ? std::nullopt : std::optional<QImage>(fields_.picture);
    if (written || handedOver)
      notifications_.showNotificationWithTitle(
          QStringLiteral("%1 Logged").arg(call),
          QStringLiteral("QSO with %1 logged on %2 %3 at %4 UTC").arg(call, qso.satellite(), qso.mode(), done), picture);
    else
      notifications_.showNotificationWithTitle(QStringLiteral("%1 Not Logged").arg(call),
                                               QStringLiteral("QSO with %1 could not be written to %2").arg(call, logFile),
                                               picture);
  }
  // The own log is judged first: a contact that only the logger has is reported with the name of
  // the file that lacks it, so the operator knows the two differ.
  if (!written)
    fields_.status = handedOver ? QStringLiteral("QSO with %1 sent to Lorvex, not written to %2").arg(call, kOwnLogName)
                                : QStringLiteral("QSO with %1 not logged: %2 not written").arg(call, kOwnLogName);
  else if (handedOver)
    fields_.status = QStringLiteral("QSO with %1 sent to Lorvex").arg(call);
  else
    fields_.status = QStringLiteral("QSO with %1 logged").arg(call);
  changed();
}

}  // namespace zm
