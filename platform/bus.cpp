#include "platform/bus.h"

#include "platform/BusMessage.h"
#include "platform/LogEscape.h"
#include "platform/bus_objects.h"
#include "platform/log.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QThread>

#include <atomic>
#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <thread>

namespace zm::bus {
namespace {

struct ObserverEntry {
  QString name;
  Observer observer;
};

std::mutex gMutex;
std::map<int, ObserverEntry> gObservers;
int gNextToken = 1;
detail::PostReceiver* gReceiver = nullptr;
QThread* gPostThread = nullptr;  // where the receiver reads what peers post
std::set<QString> gSubscribed;   // the names the bus sends Posts of
std::map<QString, detail::AppPresence*> gPresences;
std::atomic<bool> gLoggedNoBus{false};

QDBusConnection connection() { return QDBusConnection::sessionBus(); }

// Posts arrive on a connection of their own: a peer's Post, however large, is read from the bus on
// it, while the program's own connection goes on answering calls (its Version among them).
constexpr const char* kPostConnection = "com.brambleworks.bus_posts";

bool connectedOrLog(const char* caller) {
  if (!QCoreApplication::instance()) {
    logf("%s:no application object, session bus not used", caller);
    return false;
  }
  if (connection().isConnected()) return true;
  if (!gLoggedNoBus.exchange(true)) {
    logLine(QStringLiteral("%1:no session bus:%2").arg(QString::fromLatin1(caller), connection().lastError().message()));
  }
  return false;
}

}  // namespace

namespace {

// Hands a notification to the observers of its name that are still there when it arrives.
void deliver(const QString& name, const QString& object, const QVariantMap& userInfo) {
  std::vector<Observer> matching;
  {
    std::lock_guard<std::mutex> lock(gMutex);
    for (const auto& [token, entry] : gObservers)
      if (entry.name == name) matching.push_back(entry.observer);
  }
  for (const auto& o : matching) o(name, object, userInfo);
}

bool observed(const QString& name) {
  std::lock_guard<std::mutex> lock(gMutex);
  for (const auto& [token, entry] : gObservers)
    if (entry.name == name) return true;
  return false;
}

// A name or object of any length, cut for the log line.
QString shownForLog(const QString& text) {
  constexpr int kShown = 80;
  if (text.size() <= kShown) return escapedForLog(text);
  return QStringLiteral("%1... (%2 characters)").arg(escapedForLog(text.left(kShown))).arg(text.size());
}

}  // namespace

// Runs on the receiver's own thread: whatever a peer sends is looked at there, and only a bounded
// notification of an observed name goes on to the main thread.
void detail::PostReceiver::onPost(const QDBusMessage& message) {
  if (!hasSignature(message, "ssa{sv}", "distributedNotification")) return;
  // The bus connection's thread has read the two texts; the map is still unread.
  const QVariantList args = message.arguments();
  const QString name = args.at(0).toString();
  if (!observed(name)) return;  // nobody listens: nothing more of it is read
  const QString object = args.at(1).toString();
  QString refusal;
  std::optional<QVariantMap> userInfo;
  if (object.size() > kMaxUserInfoTextChars)
    refusal = QStringLiteral("an object of %1 characters").arg(object.size());
  else
    userInfo = boundedUserInfo(args.at(2).value<QDBusArgument>(), &refusal);
  if (!userInfo) {
    logLine(QStringLiteral("distributedNotification:dropped Post [%1] from %2, %3")
                .arg(shownForLog(name), escapedForLog(message.service()), refusal));
    return;
  }
  QMetaObject::invokeMethod(
      QCoreApplication::instance(), [name, object, info = std::move(*userInfo)] { deliver(name, object, info); },
      Qt::QueuedConnection);
}

QString serviceName(const QString& program) { return QStringLiteral("com.brambleworks.") + program; }

bool available() { return connectedOrLog("bus"); }

bool post(const QString& name, const QString& object, const QVariantMap& userInfo) {
  if (!connectedOrLog("postDistributedNotification")) return false;
  QDBusMessage signal = QDBusMessage::createSignal(kNotificationPath, kNotificationInterface, "Post");
  signal << name << object << userInfo;
  if (!connection().send(signal)) {
    logLine(QStringLiteral("postDistributedNotification:send failed:[%1] %2").arg(name, connection().lastError().message()));
    return false;
  }
  return true;
}

std::optional<double> numberFrom(const QVariantMap& userInfo, const QString& key) {
  const auto it = userInfo.constFind(key);
  if (it == userInfo.constEnd()) return std::nullopt;
  switch (it->metaType().id()) {
    case QMetaType::Double:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::UChar:
      return it->toDouble();
    default:
      return std::nullopt;
  }
}

namespace {

// Ends the receiver's thread before the application object goes; its bus hook goes with it.
void stopPostReceiver() {
  QThread* thread = nullptr;
  detail::PostReceiver* receiver = nullptr;
  {
    std::lock_guard<std::mutex> lock(gMutex);
    std::swap(thread, gPostThread);
    std::swap(receiver, gReceiver);
    gSubscribed.clear();
  }
  if (!thread) return;
  thread->quit();
  thread->wait();
  delete receiver;  // its thread has ended, so nothing of it runs any more
  delete thread;
  QDBusConnection::disconnectFromBus(QString::fromLatin1(kPostConnection));
}

// Under gMutex. The receiver lives on a thread of its own: a peer's Post, however large, is read
// and bounded there, never on the main thread.
bool startPostReceiver() {
  QDBusConnection posts =
      QDBusConnection::connectToBus(QDBusConnection::SessionBus, QString::fromLatin1(kPostConnection));
  if (!posts.isConnected()) {
    logLine(QStringLiteral("addObserver:cannot subscribe:%1").arg(posts.lastError().message()));
    QDBusConnection::disconnectFromBus(QString::fromLatin1(kPostConnection));
    return false;
  }
  gPostThread = new QThread;
  gPostThread->setObjectName(QStringLiteral("com.brambleworks.bus_posts"));
  gReceiver = new detail::PostReceiver;
  gReceiver->moveToThread(gPostThread);
  gPostThread->start();
  static const bool stopAtQuit = [] {
    qAddPostRoutine(stopPostReceiver);
    return true;
  }();
  (void)stopAtQuit;
  return true;
}

// Under gMutex. The bus sends this program only the Posts whose name someone here observes; the
// rest, whatever their size, never reach it.
bool subscribe(const QString& name) {
  if (gSubscribed.count(name)) return true;
  QDBusConnection posts(QString::fromLatin1(kPostConnection));
  if (!posts.connect(QString(), kNotificationPath, kNotificationInterface, "Post", QStringList{name}, QString(),
                     gReceiver, SLOT(onPost(QDBusMessage)))) {
    logLine(QStringLiteral("addObserver:cannot subscribe to [%1]:%2")
                .arg(escapedForLog(name), posts.lastError().message()));
    return false;
  }
  gSubscribed.insert(name);
  return true;
}

}  // namespace

int addObserver(const QString& name, Observer observer) {
  if (!connectedOrLog("addObserver")) return 0;
  std::lock_guard<std::mutex> lock(gMutex);
  if (!gReceiver && !startPostReceiver()) return 0;
  if (!subscribe(name)) return 0;
  const int token = gNextToken++;
  gObservers[token] = ObserverEntry{name, std::move(observer)};
  return token;
}

void removeObserver(int token) {
  std::lock_guard<std::mutex> lock(gMutex);
  gObservers.erase(token);
}

Claim claimProgramName(const QString& program, const QString& version) {
  if (!connectedOrLog("claimProgramName")) return Claim::NoBus;
  QDBusConnection bus = connection();
  auto reply = bus.interface()->registerService(serviceName(program), QDBusConnectionInterface::DontQueueService,
                                                QDBusConnectionInterface::DontAllowReplacement);
  if (!reply.isValid()) {
    logLine(QStringLiteral("claimProgramName:[%1] %2").arg(program, reply.error().message()));
    return Claim::NoBus;
  }
  if (reply.value() != QDBusConnectionInterface::ServiceRegistered) return Claim::AlreadyRunning;

  std::lock_guard<std::mutex> lock(gMutex);
  if (!gPresences.count(program)) {
    auto* presence = new detail::AppPresence(version);
    // Several programs in one test process share one object path: register it once.
    if (!bus.objectRegisteredAt(kAppPath)) bus.registerObject(kAppPath, presence, QDBusConnection::ExportAllProperties);
    gPresences[program] = presence;
  }
  return Claim::Owned;
}

void releaseProgramName(const QString& program) {
  if (!connection().isConnected()) return;
  // Sent without waiting for the answer: the program is ending, and the bus frees the name with the
  // connection in any case.
  QDBusMessage release = QDBusMessage::createMethodCall("org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                        "org.freedesktop.DBus", "ReleaseName");
  release << serviceName(program);
  connection().asyncCall(release);
}

namespace {
bool registered(QDBusConnection& bus, const QString& program) {
  const auto reply = bus.interface()->isServiceRegistered(serviceName(program));
  return reply.isValid() && reply.value();
}
}  // namespace

PresenceAnswer askIsRunning(const QString& program) {
  if (!connectedOrLog("askIsRunning")) return [] { return Presence::NotRunning; };
  QDBusMessage ask = QDBusMessage::createMethodCall("org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                    "org.freedesktop.DBus", "NameHasOwner");
  ask << serviceName(program);
  // The pending call is completed by the bus connection's own thread, so the answer can be read
  // from any thread without an event loop.
  auto pending = std::make_shared<QDBusPendingCall>(connection().asyncCall(ask, 5000));
  auto logged = std::make_shared<std::atomic<bool>>(false);
  return [pending, logged, program] {
    if (!pending->isFinished()) return Presence::Unknown;
    const QDBusMessage reply = pending->reply();
    if (reply.type() == QDBusMessage::ReplyMessage && reply.signature() == QLatin1String("b"))
      return reply.arguments().first().toBool() ? Presence::Running : Presence::NotRunning;
    if (!logged->exchange(true))
      logLine(QStringLiteral("askIsRunning:[%1] no answer:%2").arg(program, escapedForLog(reply.errorMessage())));
    return Presence::NotRunning;
  };
}

bool nameIsOwned(const QString& program) {
  if (!connectedOrLog("nameIsOwned")) return false;
  QDBusConnection bus = connection();
  return registered(bus, program);
}

RunningApp appIsRunning(const QString& program, const std::function<bool()>& keepWaiting) {
  RunningApp result;
  if (!connectedOrLog("appIsRunning")) return result;
  QDBusConnection bus = connection();
  if (!registered(bus, program)) return result;
  result.running = true;
  QDBusMessage get = QDBusMessage::createMethodCall(serviceName(program), kAppPath,
                                                    "org.freedesktop.DBus.Properties", "Get");
  get << QString::fromLatin1(kAppInterface) << QStringLiteral("Version");
  QDBusPendingCall pending = bus.asyncCall(get, 2000);
  // The bus connection's own thread completes the call; this thread only looks.
  while (!pending.isFinished()) {
    if (keepWaiting && !keepWaiting()) {
      logLine(QStringLiteral("appIsRunning:[%1] no version, stopped waiting").arg(program));
      return result;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  const QDBusMessage reply = pending.reply();
  if (const std::optional<QString> version = variantText(reply, kMaxVersionChars, "appIsRunning"))
    result.version = *version;
  else
    logLine(QStringLiteral("appIsRunning:[%1] no version").arg(program));
  return result;
}

}  // namespace zm::bus
