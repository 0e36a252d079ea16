#include "platform/secrets.h"

#include "platform/dispatch/MainQueue.h"
#include "platform/log.h"

#include <QCoreApplication>
#include <QThread>
#include <qt6keychain/keychain.h>

#include <mutex>

namespace zm {

namespace {

std::mutex gReasonMutex;
QString gUnavailableReason;

void setUnavailableReason(const QString& reason) {
  std::lock_guard<std::mutex> lock(gReasonMutex);
  gUnavailableReason = reason;
}

// What a finished job says: true when it did what was asked. A keychain that answered, even with
// "no such entry", is there; anything else means none to use.
bool jobSucceeded(const QKeychain::Job& job, const char* what, const QString& key) {
  const QKeychain::Error error = job.error();
  setUnavailableReason(error == QKeychain::NoError || error == QKeychain::EntryNotFound ? QString() : job.errorString());
  if (error == QKeychain::NoError) return true;
  if (error != QKeychain::EntryNotFound)
    logf("secrets: %s of %s failed: %s", what, key.toUtf8().constData(), job.errorString().toUtf8().constData());
  return false;
}

template <class Job>
Job* newJob(const QString& key) {
  auto* job = new Job(QString::fromLatin1(kSecretsService));
  job->setAutoDelete(true);  // gone once it has finished
  job->setInsecureFallback(false);
  job->setKey(key);
  return job;
}

// Jobs run on the Qt event loop of the application's thread: `start` builds, wires and starts one
// there. Without an application there is no loop to run it on: `fail` answers at once.
void onQtThread(const char* what, const QString& key, std::function<void()> start, std::function<void()> fail) {
  QCoreApplication* app = QCoreApplication::instance();
  if (!app) {
    logf("secrets: %s of %s failed: no application", what, key.toUtf8().constData());
    setUnavailableReason(QStringLiteral("no application"));
    mainQueue().post(std::move(fail));
    return;
  }
  if (QThread::currentThread() == app->thread()) {
    start();
    return;
  }
  QMetaObject::invokeMethod(app, std::move(start), Qt::QueuedConnection);
}

void runWriteJob(QKeychain::Job* job, const char* what, const QString& key, const SecretWriteAnswer& answer) {
  QObject::connect(job, &QKeychain::Job::finished, job, [what, key, answer](QKeychain::Job* j) {
    const bool done = jobSucceeded(*j, what, key);
    if (answer) mainQueue().post([answer, done] { answer(done); });
  });
  job->start();
}

}  // namespace

void storeSecret(const QString& key, const QString& secret, SecretWriteAnswer answer) {
  onQtThread(
      "store", key,
      [key, secret, answer] {
        auto* job = newJob<QKeychain::WritePasswordJob>(key);
        job->setTextData(secret);
        runWriteJob(job, "store", key, answer);
      },
      [answer] {
        if (answer) answer(false);
      });
}

void readSecret(const QString& key, SecretReadAnswer answer) {
  onQtThread(
      "read", key,
      [key, answer] {
        auto* job = newJob<QKeychain::ReadPasswordJob>(key);
        QObject::connect(job, &QKeychain::Job::finished, job, [key, answer](QKeychain::Job* j) {
          const bool found = jobSucceeded(*j, "read", key);
          const bool answered = found || j->error() == QKeychain::EntryNotFound;
          const QString secret = found ? static_cast<QKeychain::ReadPasswordJob*>(j)->textData() : QString();
          if (answer) mainQueue().post([answer, answered, secret] { answer(answered, secret); });
        });
        job->start();
      },
      [answer] {
        if (answer) answer(false, QString());
      });
}

void deleteSecret(const QString& key, SecretWriteAnswer answer) {
  onQtThread(
      "delete", key, [key, answer] { runWriteJob(newJob<QKeychain::DeletePasswordJob>(key), "delete", key, answer); },
      [answer] {
        if (answer) answer(false);
      });
}

QString keychainUnavailableReason() {
  std::lock_guard<std::mutex> lock(gReasonMutex);
  return gUnavailableReason;
}

}  // namespace zm
