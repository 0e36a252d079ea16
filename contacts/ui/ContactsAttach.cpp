/*
 * Builds the contacts part of the program on top of the shell and takes it down again.
 * attachContacts creates the delegate, the two reference controllers, the services and the log
 * window's controller, then starts the loads and builds the window as the options ask. The parts
 * hold plain pointers and references to each other, so the order of creation and the reverse order
 * in the destructor both matter. The shell must outlive what is returned.
 */
#include "contacts/ui/ContactsAttach.h"

#include "shell/AppShell.h"
#include "shell/SystemServices.h"
#include "contacts/lookup/CacheFile.h"
#include "contacts/lookup/LorvexPeer.h"
#include "contacts/reference/RejectedPrefixes.h"
#include "contacts/ui/LogWindow.h"
#include "foundation/ui/Alerts.h"
#include "platform/Http.h"
#include "platform/log.h"
#include "platform/dispatch/SerialQueue.h"
#include "platform/paths.h"
#include "station/radio/RadioModels.h"

#include <QApplication>
#include <QDir>
#include <QGuiApplication>
#include <QTemporaryFile>

#include <thread>

namespace zm {

// The shell is asked once, here, and the answers are kept as members that do not change
// afterwards. The load queues can then read them from their own threads without touching the
// shell, but a setting changed later is not seen by this object.
ShellReferenceDelegate::ShellReferenceDelegate(AppShell& shell)
    : dataPath_(shell.app.dataPath()),
      dataCachePath_(shell.app.dataCachePath()),
      resourcesPath_(shell.app.paths().resourcesPath),
      keyText_(shell.app.defaults().stringForKey(QString::fromLatin1(kGeolocKeySetting),
                                                 QString::fromLatin1(kDefaultGeolocKeyText))) {
  // An empty path stays empty, because adding the separator would turn it into the root folder.
  if (!dataCachePath_.isEmpty() && !dataCachePath_.endsWith('/')) dataCachePath_ += '/';
}

QString ShellReferenceDelegate::dataPath() const { return dataPath_; }
QString ShellReferenceDelegate::dataCachePath() const { return dataCachePath_; }
QString ShellReferenceDelegate::resourcesDataPath() const { return resourcesPath_ + "/data_files"; }
DxccRef ShellReferenceDelegate::getDXCCException(const QString& call) {
  // The pointer is null until attachContacts has made the DXCC controller; until then no call has
  // an exception.
  return dxcc ? dxcc->getDXCCException(call) : nullptr;
}
QString ShellReferenceDelegate::geolocKeyText() const { return keyText_; }

namespace {

// The desktop's beep, keyboard and alerts, and the radio model chosen in the station's settings.
class ProgramLogWindowDesk final : public LogWindowDesk {
 public:
  explicit ProgramLogWindowDesk(ShellContext& state) : state_(state) {}

  void beep() override { QApplication::beep(); }
  // This asks for the keys held at this moment, not those recorded with the last event handled.
  bool optionKeyHeld() override { return QGuiApplication::queryKeyboardModifiers().testFlag(Qt::AltModifier); }
  void alert(const QString& message, const QString& informative) override {
    ui::runAlert(message, informative, {QStringLiteral("OK")});
  }
  // The qualification is needed because this method's own name hides the free function. The driver
  // is read on each call, so a newly chosen radio shows at once.
  QString radioModelTitle() override { return zm::radioModelTitle(state_.radioDriver()); }

 private:
  ShellContext& state_;
};

}  // namespace

ContactsSubsystem::~ContactsSubsystem() {
  geolocQueue.reset();  // a load in progress ends before the table's controller goes
  // The view host lets go of the window first, so the controller cannot reach a window that is
  // gone.
  view.place(nullptr);
  window.reset();
  // The controller holds pointers to both reference controllers, so it goes before them, and they
  // go before the delegate they were given. The desk and the view host are destroyed after this
  // body, so they outlive the controller that refers to them.
  logWindow.reset();
  // The call cache file is the logger's: read at each start, never written by this program.
  geoloc.reset();
  dxcc.reset();
  delegate.reset();
}

void loadRejectedPrefixesAtStart(AppShell& shell, const AlertRunner& runAlert) {
  // Capturing runAlert by reference is enough because the check is called only before
  // loadRejectedPrefixes returns. The returned set is not needed, as the words are already in
  // place.
  loadRejectedPrefixes(shell.app.dataPath(),
                       [&runAlert](const QString& path) { return fileAndFolderAlert(path, runAlert); });
}

std::unique_ptr<ContactsSubsystem> attachContacts(AppShell& shell, ContactsOptions options) {
  // The subsystem lives on the heap, so the references to its desk and view taken below stay valid
  // when the pointer is returned.
  auto contacts = std::make_unique<ContactsSubsystem>();
  contacts->delegate = std::make_unique<ShellReferenceDelegate>(shell);
  contacts->dxcc = std::make_unique<BWDXCCController>(contacts->delegate.get());
  // The delegate and the DXCC controller need each other, so this link is closed after both exist
  // and before a load can start.
  contacts->delegate->dxcc = contacts->dxcc.get();
  contacts->geoloc = std::make_unique<BWGeolocController>(contacts->delegate.get());

  LogWindowServices services;
  services.shell = &shell.state;
  services.defaults = &shell.app.defaults();
  services.dxcc = contacts->dxcc.get();
  services.geoloc = contacts->geoloc.get();
  services.logPath = shell.app.paths().logPath;
  services.lorvexCachePath = options.lorvexCachePath.isEmpty() ? paths::lorvexCacheFolder() : options.lorvexCachePath;
  services.resourcesPath = shell.app.paths().resourcesPath;
  services.lorvex = options.lorvex ? options.lorvex : std::make_shared<BusLorvexPeer>();
  services.fetch = options.fetch ? options.fetch : [](const QString& url, const std::atomic<bool>& cancelled) {
    HttpOptions http;
    // The request watches the caller's own flag, which must live until httpGet returns.
    http.cancelled = &cancelled;
    http.connectTimeoutSeconds = 60;
    http.totalTimeoutSeconds = 60;
    http.maxBodyBytes = kMaxCallbookReplyBytes;
    const HttpReply reply = httpGet(url, http);
    return Qk2qReply{reply.ok, reply.body, reply.error};
  };
  contacts->desk = std::make_unique<ProgramLogWindowDesk>(shell.state);
  contacts->logWindow =
      std::make_unique<LogWindowController>(std::move(services), *contacts->desk, contacts->view, shell.notifications);

  if (options.startLoads) {
    contacts->dxcc->startLoads();
    // The geolocation table reads and deciphers its file off the main thread.
    BWGeolocController* geoloc = contacts->geoloc.get();
    // The queued task holds a plain pointer to the controller, which is why the destructor ends
    // this queue before anything else.
    contacts->geolocQueue = std::make_unique<SerialQueue>("com.brambleworks.lvx_geoloc_load_queue");
    contacts->geolocQueue->post([geoloc] { geoloc->loadGeoloc(); });
  }

  if (options.withWindow && QApplication::instance()) {
    contacts->window = std::make_unique<LogWindow>(*contacts->logWindow);
    contacts->view.place(contacts->window.get());
  }
  return contacts;
}

}  // namespace zm
