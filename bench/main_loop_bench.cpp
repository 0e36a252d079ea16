// One simulated hour of the running main loop on virtual time: the heartbeat with the tracking tick,
// the satellite timer (a main satellite and 50 other tracked satellites), the sun timer,
// the activity timer and the maintenance timer, at their real rates. The figure is the process's
// CPU time for that hour as a share of one core (goal: below 5 %). Virtual time runs the hour as fast
// as the work allows, so the hand-offs between the queues that the real loop spends asleep count too:
// the figure is an upper bound.

#include "shell/AppShell.h"
#include "orbit/catalogue/ElementSets.h"
#include "orbit/model/ProgramTime.h"
#include "orbit/control/OrbitController.h"
#include "platform/dispatch/MainQueue.h"
#include "platform/dispatch/VirtualScheduler.h"
#include "tests/support/FakeShell.h"

#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

using namespace zm;

constexpr double kWallStart = 1645574400.0;  // 2022-02-23 00:00 UTC, a day after the elements' epoch
constexpr int kOthers = 50;

// Simulated minutes (60 unless ZM_MAIN_LOOP_MINUTES says otherwise, for a quick look).
int simulatedMinutes() {
  const char* text = std::getenv("ZM_MAIN_LOOP_MINUTES");
  const int minutes = text ? std::atoi(text) : 60;
  return minutes > 0 ? minutes : 60;
}

double processCpuSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// A geostationary set over the given East longitude at the ISS set's epoch (0.05 degrees inclined,
// eccentricity 0.0002, as real ones drift to).
QByteArray geostationarySet(const char* name, double eastLongitudeDegs) {
  KepObject k;
  k.catalogNumber = 99000;
  k.designator = QStringLiteral("22001A");
  k.epochYear = 22;
  k.kepsEpochDay = 53.5;
  const double day = getEpochDay(22, 1, 53.5);
  const double gmst = 360.0 * (0.27518504 + 1.0027379093 * day);
  const double d2r = 0.017453292519943295;
  k.inclination = 0.05 * d2r;
  k.eccentricity = 0.0002;
  k.epochMeanAnomaly = std::fmod(eastLongitudeDegs + gmst + 3600.0, 360.0) * d2r;
  k.epochMeanMotion = 1.0027;
  k.orbitNum = 100;
  return QByteArray(name) + "\n" + QByteArray::fromStdString(tleLine1(k)) + "\n" +
         QByteArray::fromStdString(tleLine2(k)) + "\n";
}

enum class Main { iss, geoInView, geoNeverRises };

const char* mainName(Main m) {
  switch (m) {
    case Main::iss: return "ISS (ZARYA)";
    case Main::geoInView: return "GEO 75W";
    case Main::geoNeverRises: return "GEO 105E";
  }
  return "";
}

// The ISS, two geostationary sets (one in view of the site, one on the far side) and the first 50
// other sets of the low-orbit catalogue, as an element file.
QString writeElements(const QString& folder) {
  QFile in(ZM_SOURCE_DIR "/tests/fixtures/leo-catalogue-2022.txt");
  if (!in.open(QIODevice::ReadOnly)) return {};
  const QList<QByteArray> lines = in.readAll().split('\n');
  QByteArray iss, others;
  int count = 0;
  for (qsizetype i = 0; i + 2 < lines.size(); i += 3) {
    QByteArray name = lines[i].trimmed();
    if (name.startsWith("0 ")) name = name.mid(2);
    const QByteArray set = name + "\n" + lines[i + 1].trimmed() + "\n" + lines[i + 2].trimmed() + "\n";
    if (name == "ISS (ZARYA)") {
      iss = set;
    } else if (count < kOthers) {
      others += set;
      ++count;
    }
  }
  const QString path = folder + "/bench_kepler.dat";
  QFile out(path);
  if (iss.isEmpty() || !out.open(QIODevice::WriteOnly)) return {};
  out.write(iss + geostationarySet("GEO 75W", -75.0) + geostationarySet("GEO 105E", 105.0) + others);
  return path;
}

// Every port is a quiet fake.
void BM_MainLoopOneHour(benchmark::State& state) {
  const Main which = static_cast<Main>(state.range(0));
  state.SetLabel(mainName(which));
  QTemporaryDir home;
  for (const char* v : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME", "XDG_CACHE_HOME"})
    setenv(v, (home.path() + "/" + v).toLocal8Bit().constData(), 1);
  const QString elements = writeElements(home.path());
  if (elements.isEmpty()) {
    state.SkipWithError("element catalogue not found");
    return;
  }
  // The loop's log lines go to a file, as the program's debug log does.
  const int savedErr = ::dup(STDERR_FILENO);
  const int logFd = ::open((home.path() + "/debug.txt").toLocal8Bit().constData(), O_WRONLY | O_CREAT | O_APPEND, 0644);

  double cpu = 0;
  long heartBeats = 0, cycles = 0, coalesced = 0, mainFull = 0, mainReused = 0;
  for (auto _ : state) {
    VirtualScheduler clock(kWallStart);
    setScheduler(&clock);
    {
      test::FakeShell rig;
      AppShell& shell = rig.shell;
      ::dup2(logFd, STDERR_FILENO);
      rig.orbit.loadKeps(elements, true);
      const auto all = shell.state.allSatellitesArray("bench");
      int tracked = 0;
      for (const SatellitePtr& sat : all ? *all : std::vector<SatellitePtr>{}) {
        sat->setTrackHours(QString(24, QLatin1Char('1')));
        const bool otherMain = sat->name().startsWith("GEO ") && sat->name() != mainName(which);
        if (sat->name() != "Sun" && sat->name() != "Moon" && !otherMain && tracked <= kOthers) {
          sat->tracked = true;
          ++tracked;
        }
      }
      shell.selection.updateTrackedArray();
      // The catalogue keeps the ISS under its translated name.
      SatellitePtr main = shell.state.findSatellite(rig.orbit.translateSatName(mainName(which)));
      if (!main) state.SkipWithError("main satellite not in the catalogue");
      shell.state.setMainSatObj(main);
      if (main) main->mainSatellite = true;
      shell.state.getSiteRec().setPosition(45.0, 75.0, 100.0);
      shell.state.setRadioUpdatesPerSecond(4.0);
      shell.state.setProgramRunning(true);
      shell.state.setStartUpComplete(true);
      shell.loop.startTimers(0.1, 0.1);

      // Step by step of the satellite timer, letting the calculation queues finish each cycle as the
      // real clock would, so that no cycle is merged merely because virtual time ran ahead.
      const double before = processCpuSeconds();
      SerialQueue& satCalc = shell.app.queue(AppController::Queue::satCalculations);
      SerialQueue& sunCalc = shell.app.queue(AppController::Queue::sunCalculations);
      const int steps = simulatedMinutes() * 600;
      for (int step = 0; step < steps; ++step) {
        clock.advance(0.1);
        satCalc.drain();
        sunCalc.drain();
      }
      shell.drainQueues();
      mainQueue().pump();
      cpu += processCpuSeconds() - before;
      heartBeats += shell.loop.heartBeats();
      cycles += shell.cycle.cyclesRun();
      coalesced += shell.cycle.cyclesCoalesced();
      mainFull += rig.orbit.mainFullSearches();
      mainReused += rig.orbit.mainSearchesReused();
      shell.loop.stopTimers();
      shell.drainQueues();
      mainQueue().pump();
      ::dup2(savedErr, STDERR_FILENO);
      state.SetIterationTime(cpu);
    }
    setScheduler(nullptr);
  }
  ::close(logFd);
  ::close(savedErr);
  const double n = static_cast<double>(state.iterations());
  const double hours = simulatedMinutes() / 60.0;
  state.counters["cpu_s_per_hour"] = cpu / n / hours;
  state.counters["share_of_core_%"] = cpu / n / (3600.0 * hours) * 100.0;
  state.counters["heartbeats"] = static_cast<double>(heartBeats) / n;
  state.counters["sat_cycles"] = static_cast<double>(cycles) / n;
  state.counters["cycles_merged"] = static_cast<double>(coalesced) / n;
  state.counters["main_full_searches"] = static_cast<double>(mainFull) / n;
  state.counters["main_reused"] = static_cast<double>(mainReused) / n;
}
BENCHMARK(BM_MainLoopOneHour)
    ->Arg(static_cast<int>(Main::iss))
    ->Arg(static_cast<int>(Main::geoInView))
    ->Arg(static_cast<int>(Main::geoNeverRises))
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

}  // namespace

int main(int argc, char** argv) {
  mainQueue().bindToCurrentThread();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
