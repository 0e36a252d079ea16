#pragma once
// Fresh element sets from the element sources: the newer-file check, the download on the download
// queue, the store into the user's element file and the catalogue reload on the main queue, the
// element legend and the automatic-update settings. The main queue never waits on the network, and
// one download runs at a time. Built on the shared core before the shell, to which it provides the
// element-updates port.

#include "orbit/control/AutoUpdateSettings.h"
#include "orbit/control/ElementDownloadPort.h"
#include "orbit/control/ElementDownloadViews.h"
#include "platform/Http.h"

#include <QDateTime>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>

namespace zm {

class OrbitController;
class ShellCore;
class SpeechPort;

class ElementDownloadController {
 public:
  ElementDownloadController(ShellCore& shell, OrbitController& orbit, SpeechPort& speech, AutoUpdateSettings& settings,
                            ElementDownloadViews& views);
  ~ElementDownloadController();

  OrbitController& orbit() { return orbit_; }
  ElementUpdatesPort& updatesPort() { return updatesPort_; }
  ElementDownloadViews& views() { return views_; }

  // kepSourceToURL:kepSourceName:
  QString kepSourceToURL(int index, QString& name) const;
  // newerKepsOnServer: blocks while it asks the server; never call it on the main queue.
  bool newerKepsOnServer(int index);
  // downloadKepsFromKepSource:display: returns at once. False when nothing was started (invalid
  // source, or a download already running).
  bool downloadKepsFromKepSource(int index, bool display);
  // newerKepsOnServer: for the automatic update's source, on the download queue; the answer comes on
  // the main queue, false at once (still on the main queue) while a download runs. Not answered once
  // the controller has gone.
  void newerKepsOnServerInBackground(std::function<void(bool)> answer);
  // setKepsLegend:timeStamp:
  void setKepsLegend(const QString& legend, const QString& timeStamp);
  // startDownloadingURL: by the menu item's tag (3 AMSAT, 4 CelesTrak).
  void startDownloadingURL(int tag);
  // The settings of the automatic update.
  bool autoUpdateKeps() const;
  // autoUpdateKepsCheckBoxChanged: the switch is stored with the other settings; switched on, the
  // operator chooses the source, its elements are downloaded at once without display and the midnight
  // update is armed.
  void autoUpdateKepsCheckBoxChanged(bool on);
  int autoUpdateKepSource() const;
  void setAutoUpdateKepSource(int index);
  // chooseAutoUpdateKepsSource: the operator's choice in an alert ("AMSAT" or "Celestrak").
  void chooseAutoUpdateKepsSource();

  bool downloading() const { return downloading_; }
  // Ends the element requests in flight within about a second and refuses later ones (at quit).
  void cancelDownloads() { *cancelled_ = true; }

  // What the downloads show, and the user notification and the tracked satellites' refresh after a
  // reload, go to the views handed over and to the orbit controller's listener and views.
  HttpOptions httpOptions;  // time-outs and the size cap; the cancel flag is the controller's own

 private:
  struct Fetched {
    HttpReply reply;
    std::optional<QDateTime> serverTime;
  };
  void finish(int index, bool display, const QString& name, const QString& url, const Fetched& fetched,
              double elapsed);
  void reloadCatalogue(bool display);
  void showAlert(const QString& message, const QString& text);
  void notify(const QString& title, const QString& text);
  void announce(const QString& text);
  // The options of one request: the settings above with the controller's cancel flag.
  HttpOptions requestOptions() const;

  // Shared with the download queue's tasks, which may outlive the controller.
  std::shared_ptr<std::atomic<bool>> cancelled_ = std::make_shared<std::atomic<bool>>(false);
  ShellCore& shell_;
  OrbitController& orbit_;
  SpeechPort& speech_;
  AutoUpdateSettings& settings_;
  ElementDownloadViews& views_;
  ElementDownloadPort updatesPort_{*this};
  std::atomic<bool> downloading_{false};
  std::shared_ptr<bool> alive_;
};

}  // namespace zm
