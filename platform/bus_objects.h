#pragma once
// Qt objects behind the bus functions (kept out of bus.h so callers need no moc).

#include <QDBusMessage>
#include <QObject>
#include <QString>
#include <QVariantMap>

namespace zm::bus::detail {

class AppPresence : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "com.brambleworks.App")
  Q_PROPERTY(QString Version READ version)
 public:
  explicit AppPresence(QString version) : version_(std::move(version)) {}
  QString version() const { return version_; }

 private:
  QString version_;
};

class PostReceiver : public QObject {
  Q_OBJECT
 public slots:
  // Takes every Post as it came: its arguments are read only once its signature is checked.
  void onPost(const QDBusMessage& message);
};

}  // namespace zm::bus::detail
