#pragma once
// The desktop notification service's side of a notification: posts one with a reply action, and
// hears the operator's typed answer (the "inline-reply" action of org.freedesktop.Notifications).
// Main thread; the bus calls never wait.

#include <QDBusMessage>
#include <QObject>
#include <QString>

#include <functional>
#include <set>

namespace zm {

class NotificationReplies : public QObject {
  Q_OBJECT
 public:
  // service: the notification service's bus name (tests give a stand-in's).
  explicit NotificationReplies(QString service = QStringLiteral("org.freedesktop.Notifications"));
  ~NotificationReplies() override;

  // Posts without waiting; the reply's identifier is remembered so that answers to it are heard.
  void post(const QString& appName, const QString& title, const QString& body, const QString& imagePath);
  // Answers to one of our notifications.
  std::function<void(const QString& reply)> replied;

 private slots:
  // The service's NotificationReplied(u, s), read only once its signature is checked.
  void notificationReplied(const QDBusMessage& message);

 private:
  QString service_;
  std::set<uint> ids_;
  bool listening_ = false;
};

}  // namespace zm
