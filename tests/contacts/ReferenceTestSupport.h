/*
 * Gives the reference-data controllers folders that exist for the life of one test, under a
 * temporary root that is deleted with the delegate. A test writes or copies files into those
 * folders, and a controller finds them through the path overrides. Between holdLoads() and
 * releaseLoads() a call of resourcesDataPath() blocks, so a test can look at a controller while
 * its load is pending. Exception questions are counted and passed on to the controller set in
 * dxcc.
 */
#pragma once
// A delegate for the reference-data controllers over a temporary data folder, cache folder and
// resources folder, with helpers to place fixture files there.

#include "contacts/reference/BWDXCCController.h"
#include "contacts/reference/ReferenceDataDelegate.h"

#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <atomic>
#include <condition_variable>
#include <mutex>

namespace zm::test {

inline QString referenceFixture(const QString& name) {
  return QString(ZM_FIXTURES_DIR) + "/contacts/reference/" + name;
}

class TestReferenceDelegate : public ReferenceDataDelegate {
 public:
  TestReferenceDelegate() {
    QDir().mkpath(dataPath());
    QDir().mkpath(dataCachePath());
    QDir().mkpath(resourcesDataPath());
  }

  QString dataPath() const override { return root_.path() + "/data"; }
  QString dataCachePath() const override { return root_.path() + "/cache/"; }
  // Loads ask for the resources folder before they read anything, so holding it holds them.
  QString resourcesDataPath() const override {
    // The wait frees the mutex, so releaseLoads() can still take it, and checks held_ again after
    // each wake-up. The resource write and copy helpers come through here too: called while loads
    // are held, they block the calling test.
    std::unique_lock<std::mutex> lock(gateMutex_);
    gateOpen_.wait(lock, [this] { return !held_; });
    return root_.path() + "/resources/data_files";
  }
  void holdLoads() {
    std::lock_guard<std::mutex> lock(gateMutex_);
    held_ = true;
  }
  void releaseLoads() {
    {
      std::lock_guard<std::mutex> lock(gateMutex_);
      held_ = false;
    }
    gateOpen_.notify_all();
  }
  DxccRef getDXCCException(const QString& call) override {
    ++exceptionQuestions;
    return dxcc ? dxcc->getDXCCException(call) : nullptr;
  }
  QString geolocKeyText() const override { return keyText; }

  static bool write(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
  }
  bool writeData(const QString& name, const QByteArray& bytes) const { return write(dataPath() + "/" + name, bytes); }
  bool writeResource(const QString& name, const QByteArray& bytes) const {
    return write(resourcesDataPath() + "/" + name, bytes);
  }
  bool copyFixtureToData(const QString& name) const {
    // QFile::copy() refuses to overwrite, so a file from an earlier step must go first.
    QFile::remove(dataPath() + "/" + name);
    return QFile::copy(referenceFixture(name), dataPath() + "/" + name);
  }
  bool copyFixtureToResources(const QString& name) const {
    QFile::remove(resourcesDataPath() + "/" + name);
    return QFile::copy(referenceFixture(name), resourcesDataPath() + "/" + name);
  }

  // Not owned; while null, questions are counted but answered with nullptr.
  BWDXCCController* dxcc = nullptr;  // where whole-call exceptions are asked
  QString keyText = QString::fromLatin1(kDefaultGeolocKeyText);
  std::atomic<int> exceptionQuestions{0};

 private:
  QTemporaryDir root_;
  mutable std::mutex gateMutex_;
  mutable std::condition_variable gateOpen_;
  bool held_ = false;
};

}  // namespace zm::test
