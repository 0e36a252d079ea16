// One propagation-and-look-angle step (position, velocity, azimuth, elevation, range, range rate)
// over the low-orbit catalogue: every set, one day from its epoch at one-minute steps, on one core.
// The same sets, site and times then go through satellite.js (SGP4 in JavaScript, node) and
// python3-sgp4, and the run prints nanoseconds per satellite-time of each and the ratios.

#include "orbit/catalogue/ElementSets.h"
#include "orbit/model/ProgramTime.h"
#include "orbit/propagation/Propagation.h"
#include "platform/process.h"

#include <QFile>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace zm;
using namespace zm::orbit;

const std::string kCatalogue = ZM_SOURCE_DIR "/tests/fixtures/leo-catalogue-2022.txt";
constexpr int kStepsPerDay = 1440;

struct Loaded {
  std::vector<SatellitePtr> sats;
  int refused = 0;
};

// Reads the catalogue once, on the first call, and hands out the same object afterwards. A file
// that cannot be opened gives an empty list, which the benchmark reports as an error instead of
// indexing into nothing.
const Loaded& catalogue() {
  static const Loaded loaded = [] {
    Loaded l;
    QFile file(QString::fromStdString(kCatalogue));
    if (!file.open(QIODevice::ReadOnly)) return l;
    const QList<QByteArray> lines = file.readAll().split('\n');
    for (qsizetype i = 0; i + 2 < lines.size(); i += 3) {
      auto sat = std::make_shared<SatelliteObject>(QString::fromUtf8(lines[i]));
      if (!decodeTLE(lines[i + 1].toStdString(), lines[i + 2].toStdString(), sat->satKep)) {
        ++l.refused;
        continue;
      }
      KepObject& k = sat->satKep;
      // The decoded angles are in degrees and must be radians before kepPreCalc gets the
      // satellite, so the order of these steps matters.
      k.inclination *= kRadsPerDegree;
      k.epochRAAN *= kRadsPerDegree;
      k.epochArgPerigee *= kRadsPerDegree;
      k.epochMeanAnomaly *= kRadsPerDegree;
      kepPreCalc(*sat);
      l.sats.push_back(sat);
    }
    return l;
  }();
  return loaded;
}

// One satellite-day per iteration, cycling through the catalogue.
void BM_PropagationAndLookAngles(benchmark::State& state) {
  const Loaded& cat = catalogue();
  if (cat.sats.empty()) {
    state.SkipWithError("catalogue not found");
    return;
  }
  // Built ahead of the timed loop, so that setting up a stepper is not part of the figure.
  std::vector<OrbitStepper> steppers;
  steppers.reserve(cat.sats.size());
  for (const SatellitePtr& s : cat.sats) steppers.emplace_back(*s);
  const SiteFrame site(45 * kRadsPerDegree, 75 * kRadsPerDegree, 0.1);
  size_t index = 0;
  double sink = 0;
  for (auto _ : state) {
    const OrbitStepper& stepper = steppers[index];
    const double t0 = cat.sats[index]->satKep.epochDay;
    // The sidereal fraction is taken once, for the whole day the epoch falls in, and serves all
    // 1440 steps, even those that run past that day's end; siderealLookAngle gets both t and D.
    const double D = std::floor(t0);
    const double g = newcombSiderealFraction(D);
    for (int m = 0; m < kStepsPerDay; ++m) {
      const double t = t0 + m / 1440.0;
      const OrbitStepper::Result r = stepper.step(t);
      const LookAngles a = site.look(r, siderealLookAngle(t, D, g));
      // Summing the outputs into a value handed to DoNotOptimize keeps the compiler from dropping
      // the work.
      sink += a.azimuthRads + a.elevationRads + a.range + a.rangeRate;
    }
    index = (index + 1) % steppers.size();
  }
  benchmark::DoNotOptimize(sink);
  state.SetItemsProcessed(state.iterations() * kStepsPerDay);
}
BENCHMARK(BM_PropagationAndLookAngles)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

class Capture : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs) {
      if (r.run_type != Run::RT_Iteration || r.iterations == 0) continue;
      // real_accumulated_time is the total in seconds over all iterations, and one iteration is
      // 1440 steps: 2 s over 10000 iterations gives 2e9 / 14400000, about 139 ns per step.
      nsPerStep[r.benchmark_name()] = r.real_accumulated_time * 1e9 / (static_cast<double>(r.iterations) * kStepsPerDay);
    }
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> nsPerStep;
};

// Reads the number after the marker, which is 12 characters long: "ns_per_step 420.5 x" gives
// 420.5. A missing marker or an unreadable number gives 0, which printReference takes as not
// measured.
double parseNsPerStep(const QByteArray& out) {
  const qsizetype at = out.indexOf("ns_per_step ");
  if (at < 0) return 0;
  return out.mid(at + 12).split(' ').first().toDouble();
}

void printReference(const char* what, const ProcessResult& r, double ours) {
  const double ns = r.succeeded() ? parseNsPerStep(r.out) : 0;
  if (ns <= 0) {
    std::printf("%-34s not measured (%s)\n", what, r.started ? r.err.left(200).constData() : "could not start");
    return;
  }
  std::printf("%-34s %10.1f ns per satellite-time   ratio to ours %6.1fx   (%s)\n", what, ns, ns / ours,
              r.out.trimmed().constData());
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  const Loaded& cat = catalogue();
  std::printf("catalogue: %zu element sets decoded, %d refused\n", cat.sats.size(), cat.refused);
  Capture reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  // The library appends the MinTime setting to the name, so this text must change with the
  // registration; without a match the first result recorded is used.
  const auto it = reporter.nsPerStep.find("BM_PropagationAndLookAngles/min_time:2.000");
  const double ours = it != reporter.nsPerStep.end() ? it->second
                      : reporter.nsPerStep.empty() ? 0 : reporter.nsPerStep.begin()->second;
  // Nothing was measured, for instance because a filter left the benchmark out: there is no figure
  // to divide by, so the reference programs are not started.
  if (ours <= 0) return 0;
  std::printf("\n%-34s %10.1f ns per satellite-time (goal: at most 150)\n", "this program (Keplerian + J2)", ours);

  const std::string satjs = ZM_SATJS_DIR;  // in the build tree
  if (!QFile::exists(QString::fromStdString(satjs + "/node_modules/satellite.js/package.json")))
    runProcess({"npm", "install", "--prefix", satjs, "--no-audit", "--no-fund"}, 300);
  printReference("satellite.js (SGP4, node)", runProcess({"node", satjs + "/timing.mjs", kCatalogue, "1"}, 600), ours);
  // The Debian build of python3-sgp4 has no compiled core: a sample of every 20th set keeps it short.
  printReference("python3-sgp4 (every 20th set)",
                 runProcess({"/usr/bin/python3", ZM_SOURCE_DIR "/bench/reference/sgp4_timing.py", kCatalogue, "20"}, 600),
                 ours);
  return 0;
}
