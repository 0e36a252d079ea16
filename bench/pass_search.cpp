// The next-pass search over the low-orbit catalogue for one site (45 N, 75 W): each set searched
// from its epoch with a look-ahead of one day, on one core. In the same run python3-sgp4 finds the
// first pass of the same sets (a sample) and the run prints searches per second and the ratio.

#include "orbit/catalogue/ElementSets.h"
#include "orbit/model/ProgramTime.h"
#include "orbit/propagation/PassSearch.h"
#include "platform/process.h"

#include <QFile>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

using namespace zm;
using namespace zm::orbit;

const std::string kCatalogue = ZM_SOURCE_DIR "/tests/fixtures/leo-catalogue-2022.txt";

std::vector<SatellitePtr> load() {
  std::vector<SatellitePtr> sats;
  QFile file(QString::fromStdString(kCatalogue));
  if (!file.open(QIODevice::ReadOnly)) return sats;
  const QList<QByteArray> lines = file.readAll().split('\n');
  for (qsizetype i = 0; i + 2 < lines.size(); i += 3) {
    auto sat = std::make_shared<SatelliteObject>(QString::fromUtf8(lines[i]));
    if (!decodeTLE(lines[i + 1].toStdString(), lines[i + 2].toStdString(), sat->satKep)) continue;
    KepObject& k = sat->satKep;
    k.inclination *= kRadsPerDegree;
    k.epochRAAN *= kRadsPerDegree;
    k.epochArgPerigee *= kRadsPerDegree;
    k.epochMeanAnomaly *= kRadsPerDegree;
    kepPreCalc(*sat);
    sat->setTrackHours(QString(24, QLatin1Char('1')));
    sats.push_back(sat);
  }
  return sats;
}

const std::vector<SatellitePtr>& catalogue() {
  static const std::vector<SatellitePtr> sats = load();
  return sats;
}

void BM_PassSearch(benchmark::State& state) {
  const auto& sats = catalogue();
  if (sats.empty()) {
    state.SkipWithError("catalogue not found");
    return;
  }
  SiteRec site;
  site.setPosition(45, 75, 100);
  size_t index = 0;
  long passes = 0, steps = 0;
  for (auto _ : state) {
    const SatelliteObject& sat = *sats[index];
    PassSearchContext ctx;
    ctx.t0 = sat.satKep.epochDay;
    const PassSearchResult r = searchPass(sat, 1.0, (ctx.t0 + 27393.0) * 86400.0, site, ctx);
    passes += r.secondsToAOS < kNoPassSeconds;
    steps += r.steps;
    benchmark::DoNotOptimize(r.maxElevation);
    index = (index + 1) % sats.size();
  }
  state.SetItemsProcessed(state.iterations());
  state.counters["steps_per_search"] = static_cast<double>(steps) / static_cast<double>(state.iterations());
  state.counters["with_pass"] = static_cast<double>(passes) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_PassSearch)->Unit(benchmark::kMicrosecond)->MinTime(3.0);

class Capture : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs)
      if (r.run_type == Run::RT_Iteration && r.iterations > 0)
        usPerSearch = r.real_accumulated_time * 1e6 / static_cast<double>(r.iterations);
    ConsoleReporter::ReportRuns(runs);
  }
  double usPerSearch = 0;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  std::printf("catalogue: %zu element sets\n", catalogue().size());
  Capture reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  if (reporter.usPerSearch <= 0) return 0;
  const double ours = reporter.usPerSearch;
  std::printf("\n%-40s %10.1f us per search, %8.0f searches per second\n", "this program", ours, 1e6 / ours);
  const ProcessResult r = runProcess(
      {"/usr/bin/python3", ZM_SOURCE_DIR "/bench/reference/sgp4_pass_timing.py", kCatalogue, "20"}, 900);
  const qsizetype at = r.out.indexOf("us_per_search ");
  if (!r.succeeded() || at < 0) {
    std::printf("python3-sgp4 not measured (%s)\n", r.err.left(200).constData());
    return 0;
  }
  const double theirs = r.out.mid(at + 14).split(' ').first().toDouble();
  std::printf("%-40s %10.1f us per search, %8.0f searches per second, ratio %.0fx   (%s)\n",
              "python3-sgp4 (every 20th set)", theirs, 1e6 / theirs, theirs / ours, r.out.trimmed().constData());
  return 0;
}
