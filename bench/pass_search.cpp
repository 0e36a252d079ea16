// The next-pass search over the low-orbit catalogue for one site (45 N, 75 W): each set searched
// from its epoch with a look-ahead of one day, on one core; in the same run the plain one-second walk
// that the search replaced (kept with the tests), whose results the run checks the search against
// for every set. Then python3-sgp4 finds the first pass of the same sets (a sample) and the run
// prints searches per second and the ratios.

#include "orbit/catalogue/ElementSets.h"
#include "orbit/model/ProgramTime.h"
#include "orbit/propagation/PassSearch.h"
#include "platform/process.h"
#include "tests/orbit/reference/OneSecondWalk.h"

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

// Loads the sets that decode, in file order, and leaves out the others without counting them. A
// file that cannot be opened gives an empty list, which runSearches turns into a benchmark error.
std::vector<SatellitePtr> load() {
  std::vector<SatellitePtr> sats;
  QFile file(QString::fromStdString(kCatalogue));
  if (!file.open(QIODevice::ReadOnly)) return sats;
  const QList<QByteArray> lines = file.readAll().split('\n');
  // Three lines make one set. With one set and a final line feed the split gives 4 pieces: i = 0
  // passes, i = 3 fails since 5 is not below 4.
  for (qsizetype i = 0; i + 2 < lines.size(); i += 3) {
    auto sat = std::make_shared<SatelliteObject>(QString::fromUtf8(lines[i]));
    if (!decodeTLE(lines[i + 1].toStdString(), lines[i + 2].toStdString(), sat->satKep)) continue;
    KepObject& k = sat->satKep;
    // Degrees to radians first: kepPreCalc below must see the converted angles.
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

using SearchFunction = PassSearchResult (*)(const SatelliteObject&, double, double, const SiteRec&,
                                            const PassSearchContext&);

// Times either search through the same loop, so that the two figures differ by the function passed
// in and not by the work around it. Each iteration searches the next set, wrapping round at the
// end. The counters are averages over iterations, so a run that stops partway through the
// catalogue weights its first sets more.
void runSearches(benchmark::State& state, SearchFunction search) {
  const auto& sats = catalogue();
  if (sats.empty()) {
    state.SkipWithError("catalogue not found");
    return;
  }
  SiteRec site;
  site.setPosition(45, 75, 100);
  size_t index = 0;
  long passes = 0, steps = 0, evaluations = 0;
  for (auto _ : state) {
    const SatelliteObject& sat = *sats[index];
    PassSearchContext ctx;
    ctx.t0 = sat.satKep.epochDay;
    // The clock argument is t0 again, shifted by a fixed number of days and turned into seconds,
    // so both name one instant: day 15755.5 gives 43148.5 * 86400 = 3728030400.
    const PassSearchResult r = search(sat, 1.0, (ctx.t0 + 27393.0) * 86400.0, site, ctx);
    // Adds 1 when a pass was found; kNoPassSeconds and above count as none.
    passes += r.secondsToAOS < kNoPassSeconds;
    steps += r.steps;
    evaluations += r.evaluations;
    benchmark::DoNotOptimize(r.maxElevation);
    index = (index + 1) % sats.size();
  }
  const double n = static_cast<double>(state.iterations());
  state.SetItemsProcessed(state.iterations());
  state.counters["steps_per_search"] = static_cast<double>(steps) / n;
  if (evaluations > 0) state.counters["computed_per_search"] = static_cast<double>(evaluations) / n;
  state.counters["with_pass"] = static_cast<double>(passes) / n;
}

void BM_PassSearch(benchmark::State& state) { runSearches(state, &searchPass); }
BENCHMARK(BM_PassSearch)->Unit(benchmark::kMicrosecond)->MinTime(3.0);

// Capture recognises the walk by "OneSecondWalk" in this name, so a rename here has to be made
// there too.
void BM_PassSearchOneSecondWalk(benchmark::State& state) { runSearches(state, &searchPassOneSecondWalk); }
BENCHMARK(BM_PassSearchOneSecondWalk)->Unit(benchmark::kMicrosecond)->MinTime(3.0);

// Compares the numbers exactly, with no tolerance, so a difference in the last bit counts.
// evaluations is left out, as it measures how much work a search did and not what it found; steps
// must agree.
bool sameResults(const PassSearchResult& a, const PassSearchResult& b) {
  return a.maxElevation == b.maxElevation && a.secondsToAOS == b.secondsToAOS && a.aosTime == b.aosTime &&
         a.secondsToMAXE == b.secondsToMAXE && a.maxETime == b.maxETime && a.losTime == b.losTime &&
         a.passLength == b.passLength && a.secondsToECL == b.secondsToECL && a.apogeeTime == b.apogeeTime &&
         a.passElevs == b.passElevs && a.elevationRising == b.elevationRising &&
         a.altitudeAscending == b.altitudeAscending && a.satActivePass == b.satActivePass &&
         a.elevationDegs == b.elevationDegs && a.steps == b.steps;
}

// Every set of the catalogue, both ways: the count of sets whose results differ (must be 0).
int differingSets() {
  SiteRec site;
  site.setPosition(45, 75, 100);
  int differing = 0;
  for (const SatellitePtr& sat : catalogue()) {
    // Both searches get the same context, site and clock, so a difference can only come from the
    // searches themselves.
    PassSearchContext ctx;
    ctx.t0 = sat->satKep.epochDay;
    const double utc = (ctx.t0 + 27393.0) * 86400.0;
    if (!sameResults(searchPass(*sat, 1.0, utc, site, ctx), searchPassOneSecondWalk(*sat, 1.0, utc, site, ctx)))
      ++differing;
  }
  return differing;
}

class Capture : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs) {
      if (r.run_type != Run::RT_Iteration || r.iterations == 0) continue;
      // Total seconds to microseconds per search: 3 s over 6000 iterations is 500.
      const double us = r.real_accumulated_time * 1e6 / static_cast<double>(r.iterations);
      // The test is for the walk's name, since "BM_PassSearch" is the beginning of both.
      if (r.benchmark_name().find("OneSecondWalk") != std::string::npos) usPerWalk = us;
      else usPerSearch = us;
    }
    ConsoleReporter::ReportRuns(runs);
  }
  // 0 stands for a benchmark that did not run; main checks for it before using either figure.
  double usPerSearch = 0;
  double usPerWalk = 0;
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
  if (reporter.usPerWalk > 0)
    std::printf("%-40s %10.1f us per search: the search is %.1fx faster (goal: at least 3x)\n",
                "the one-second walk it replaced", reporter.usPerWalk, reporter.usPerWalk / ours);
  // This takes the whole catalogue through both searches once more, outside the timed runs,
  // whatever share of it the benchmarks reached.
  std::printf("sets of the catalogue whose results differ from the walk's: %d of %zu\n", differingSets(),
              catalogue().size());
  const ProcessResult r = runProcess(
      {"/usr/bin/python3", ZM_SOURCE_DIR "/bench/reference/sgp4_pass_timing.py", kCatalogue, "20"}, 900);
  const qsizetype at = r.out.indexOf("us_per_search ");
  if (!r.succeeded() || at < 0) {
    std::printf("python3-sgp4 not measured (%s)\n", r.err.left(200).constData());
    return 0;
  }
  // The marker is 14 characters long and the number after it ends at the next space:
  // "us_per_search 2500 x" gives 2500, printed as 400 searches per second.
  const double theirs = r.out.mid(at + 14).split(' ').first().toDouble();
  std::printf("%-40s %10.1f us per search, %8.0f searches per second, ratio %.0fx   (%s)\n",
              "python3-sgp4 (every 20th set)", theirs, 1e6 / theirs, theirs / ours, r.out.trimmed().constData());
  return 0;
}
