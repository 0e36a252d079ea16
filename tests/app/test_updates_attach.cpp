// The shell's services attached to a shell: the speech port they provide reaches the announcement
// queue, and start-up's location load reads the list. Downloads under way outlive the services safely.

#include "shell/ShellServices.h"
#include "platform/dispatch/MainQueue.h"
#include "tests/app/ShellFixture.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace zm {
namespace {

class AttachTest : public test::ShellTest {};

TEST_F(AttachTest, SlotsReachTheServices) {
  QDir().mkpath(shell->app.dataPath());
  {
    QFile f(shell->app.dataPath() + "/cities.dat");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("Lima\t\tPeru\t-12.05\t-77.04\tHome\t150\n");
  }
  // Built on the core before the shell, as the composition builds them.
  ShellServices services(*core, {fakeMaps, fakeRotor, fakeServiceViews});
  useShell(ShellPorts{fakeRadio, fakeRotor, fakeCatalogue, fakeMaps, fakeStationStart, fakeWindowsStart,
                      fakeContactsStart, fakePreferences, services.speechPort(), fakeElementUpdates, fakeStatusDisplay});
  attachShellServices(*shell, services);
  shell->state.setStartUpComplete(true);
  shell->state.getSiteRec().wants_speech = true;
  shell->state.getSiteRec().wants_sounds = false;

  auto sat = test::satWithChannel("AO-91");
  SpeechPort& speech = shell->ports.speech;
  speech.visibleWarning(*sat);
  speech.announce("Elements loaded.");
  auto queued = services.announcements.announcements();
  ASSERT_EQ(queued.size(), 2u);
  EXPECT_EQ(queued[0].text(), "AO-91 is visible.");
  EXPECT_EQ(queued[1].text(), "Elements loaded.");
  EXPECT_EQ(queued[1].sound(), kAnnounceSound);
  EXPECT_FALSE(speech.speaking());  // no synthesizer yet
  speech.dumpSpeechBuffer();
  EXPECT_TRUE(services.announcements.announcements().empty());
  // The shell's own notices reach the queue too (the Track List switch).
  shell->selection.setTrackList(true);
  queued = services.announcements.announcements();
  ASSERT_EQ(queued.size(), 1u);
  EXPECT_EQ(queued[0].text(), "track list enabled");

  shell->startUp.loadLocations();
  ASSERT_EQ(services.locations.mLocations().size(), 1u);
  EXPECT_EQ(services.locations.mLocations()[0].key, "Lima, Peru");
  EXPECT_EQ(calls.count("locationsChanged"), 1);  // the site pane refills
  // Choosing the location shows it in the site fields before the settings are saved.
  calls.clear();
  services.locations.setSelectedIndex(0);
  ASSERT_TRUE(services.locations.locationChosen());
  EXPECT_EQ(calls.calls(),
            (std::vector<std::string>{"siteChosen", "saveOtherPrefs", "modeFileChanged", "locationsChanged"}));
  EXPECT_EQ(defaults->stringForKey("location_city"), "Lima");
}

}  // namespace
}  // namespace zm

namespace zm {
namespace {

// A client whose replies wait until the test lets them go.
class HeldHttp : public HttpClient {
 public:
  HttpResponse head(const QString&, double) override { return wait(); }
  HttpResponse get(const QString&, double, qint64) override { return wait(); }
  void release() {
    std::lock_guard<std::mutex> lock(mutex_);
    released_ = true;
    cv_.notify_all();
  }
  std::atomic<int> calls{0};

 private:
  HttpResponse wait() {
    ++calls;
    std::unique_lock<std::mutex> lock(mutex_);
    cv_.wait(lock, [this] { return released_; });
    return {};
  }
  std::mutex mutex_;
  std::condition_variable cv_;
  bool released_ = false;
};

TEST_F(AttachTest, ChecksStillUnderWayWhenTheServicesGoAreDropped) {
  auto http = std::make_shared<HeldHttp>();
  {
    ShellServices services(*core, {fakeMaps, fakeRotor, fakeServiceViews});
    services.http = http;
    services.checkForUpdates(false);
    services.checkForUpdatedFiles();
    while (http->calls == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  // The network answers after the services are gone: the reply reaches nobody.
  http->release();
  shell->app.zmfc_download_queue().sync([] {});
  mainQueue().pump();
  EXPECT_GE(http->calls.load(), 2);
}

}  // namespace
}  // namespace zm
