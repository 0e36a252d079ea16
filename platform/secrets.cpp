#include "platform/secrets.h"

#include "platform/log.h"

#include <QEventLoop>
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

bool runJob(QKeychain::Job& job, const char* what, const QString& key) {
  job.setAutoDelete(false);
  QEventLoop loop;
  QObject::connect(&job, &QKeychain::Job::finished, &loop, &QEventLoop::quit);
  job.start();
  loop.exec();
  const QKeychain::Error error = job.error();
  // A keychain that answered, even with "no such entry", is there; anything else means none to use.
  setUnavailableReason(error == QKeychain::NoError || error == QKeychain::EntryNotFound ? QString() : job.errorString());
  if (error == QKeychain::NoError) return true;
  if (error != QKeychain::EntryNotFound)
    logf("secrets: %s of %s failed: %s", what, key.toUtf8().constData(), job.errorString().toUtf8().constData());
  return false;
}

}  // namespace

bool storeSecret(const QString& key, const QString& secret) {
  QKeychain::WritePasswordJob job(kSecretsService);
  job.setInsecureFallback(false);
  job.setKey(key);
  job.setTextData(secret);
  return runJob(job, "store", key);
}

std::optional<QString> readSecret(const QString& key) {
  QKeychain::ReadPasswordJob job(kSecretsService);
  job.setInsecureFallback(false);
  job.setKey(key);
  if (!runJob(job, "read", key)) return std::nullopt;
  return job.textData();
}

bool deleteSecret(const QString& key) {
  QKeychain::DeletePasswordJob job(kSecretsService);
  job.setInsecureFallback(false);
  job.setKey(key);
  return runJob(job, "delete", key);
}

QString keychainUnavailableReason() {
  std::lock_guard<std::mutex> lock(gReasonMutex);
  return gUnavailableReason;
}

}  // namespace zm
