#pragma once
// The stand-in sibling logger's bus objects: its version and its import and lookup methods.

#include <QByteArray>
#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QObject>
#include <QString>
#include <QStringList>

#include <atomic>
#include <mutex>
#include <thread>

namespace zm::test {

class StandInPresence : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "com.brambleworks.App")
  Q_PROPERTY(QString Version READ version)
 public:
  explicit StandInPresence(QString version) : version_(std::move(version)) {}
  QString version() const {
    // A hung logger: its version is read only once let go.
    while (holdVersion) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return version_;
  }

  std::atomic<bool> holdVersion{false};

 private:
  QString version_;
};

class StandInLorvex : public QObject, protected QDBusContext {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "com.brambleworks.Lorvex")
 public slots:
  QString Lookup(const QString& call) {
    // A slow logger: answers only once let go.
    while (holdLookups) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    std::lock_guard<std::mutex> lock(mutex);
    lookups << call;
    if (!lookupBytes.isEmpty()) {
      // A logger gone wrong answers with bytes instead of a text.
      setDelayedReply(true);
      connection().send(message().createReply(QVariant(lookupBytes)));
      return {};
    }
    return lookupAnswer;
  }
  QString ImportADIF(const QString& adif) {
    std::lock_guard<std::mutex> lock(mutex);
    imports << adif;
    return QStringLiteral("imported");
  }

 public:
  std::mutex mutex;
  QStringList lookups, imports;
  std::atomic<bool> holdLookups{false};
  QString lookupAnswer = QStringLiteral("looked up");
  QByteArray lookupBytes;  // when set, the answer to Lookup
};

}  // namespace zm::test
