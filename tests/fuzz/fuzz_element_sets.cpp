// Element-set files from outside (downloads, the user's file): decoding, propagation, the pass
// search, and the catalogue writer whose lines must read back as the same elements.

#include "orbit/catalogue/ElementSets.h"
#include "orbit/propagation/PassSearch.h"
#include "orbit/propagation/Propagation.h"
#include "tests/fuzz/FuzzSupport.h"

#include <QString>

#include <cmath>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

using namespace zm;

namespace {

constexpr int kMaxSets = 3;  // enough to reach every path; more only slows each run

// Converts in place, so it must run exactly once per decoded set: decodeTLE yields degrees, while
// the writer checked below takes radians.
void toRadians(KepObject& k) {
  k.inclination *= orbit::kRadsPerDegree;
  k.epochRAAN *= orbit::kRadsPerDegree;
  k.epochArgPerigee *= orbit::kRadsPerDegree;
  k.epochMeanAnomaly *= orbit::kRadsPerDegree;
}

// The writer's lines are re-read by the next start: they must decode to the same elements.
void checkRoundTrip(const KepObject& k) {
  const std::string l1 = tleLine1(k);
  const std::string l2 = tleLine2(k);
  ZM_FUZZ_CHECK(l1.size() == 69 && l2.size() == 69);
  ZM_FUZZ_CHECK(l1[68] - '0' == tleChecksum(l1) && l2[68] - '0' == tleChecksum(l2));
  KepObject back;
  ZM_FUZZ_CHECK(decodeTLE(l1, l2, back));
  // The line has room for five digits, so 123456 reads back as 23456.
  ZM_FUZZ_CHECK(back.catalogNumber == k.catalogNumber % 100000);
  // The tolerances follow the decimals the format keeps: seven for eccentricity, eight for mean
  // motion, four for angles in degrees. A NaN fails these comparisons as well.
  ZM_FUZZ_CHECK(std::fabs(back.eccentricity - k.eccentricity) < 1.5e-7);
  ZM_FUZZ_CHECK(std::fabs(back.epochMeanMotion - k.epochMeanMotion) < 1.5e-8 * std::max(1.0, k.epochMeanMotion));
  ZM_FUZZ_CHECK(std::fabs(back.inclination - k.inclination / orbit::kRadsPerDegree) < 1e-4);
}

void propagate(const SatellitePtr& sat, SiteRec& site) {
  const auto geometry = site.geometry();
  const KepObject& k = sat->satKep;
  orbit::OrbitStepper stepper(*sat);
  orbit::SiteFrame frame(*geometry);
  // Offsets in days from the epoch: on it, shortly after, before it, and far beyond the usual life
  // of a set. The positions are not compared with anything; this looks for crashes and sanitizer
  // reports.
  for (double dt : {0.0, 0.37, 3.1, -2.0, 400.0}) {
    const double t = k.epochDay + dt;
    const orbit::RealTimePosition p = orbit::satelliteRealTimePosition(*sat, *geometry, t);
    orbit::storeRealTimePosition(*sat, p);
    const orbit::OrbitStepper::Result r = stepper.step(t);
    (void)frame.look(r, t * orbit::kSiderealRate);
  }
  orbit::PassSearchContext ctx;
  ctx.t0 = k.epochDay + 0.1;
  ctx.isMainSatellite = true;
  // A constant hour keeps the search independent of the machine's time zone, so an input behaves
  // the same on replay.
  ctx.hourOfDayLocal = [](double) { return 12; };
  const double programSeconds = (ctx.t0 + 27393.0) * 86400.0;
  const orbit::PassSearchResult result = orbit::searchPass(*sat, 0.25, programSeconds, site, ctx);
  orbit::storePassSearch(*sat, result, site, 0.25, 1.0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArray input = fuzz::bytesOf(data, size);
  const QString text = QString::fromLatin1(input);
  validKeps(text);

  const QList<QByteArray> lines = input.split('\n');
  static SiteRec site;
  site.setPosition(52.0, -13.4, 120.0);
  std::vector<SatellitePtr> sats;
  for (qsizetype i = 0; i + 1 < lines.size() && static_cast<int>(sats.size()) < kMaxSets; ++i) {
    const QByteArray& a = lines[i];
    const QByteArray& b = lines[i + 1];
    auto sat = std::make_shared<SatelliteObject>(i > 0 ? QString::fromLatin1(lines[i - 1]).trimmed() : QString("X"));
    if (!decodeTLE(std::string_view(a.constData(), static_cast<size_t>(a.size())),
                   std::string_view(b.constData(), static_cast<size_t>(b.size())), sat->satKep))
      continue;
    ++i;
    // The order counts: the conversion to radians comes before the round trip and the propagation,
    // which both work on the converted elements.
    toRadians(sat->satKep);
    checkRoundTrip(sat->satKep);
    orbit::kepPreCalc(*sat);
    sat->setTrackHours(QString(24, QLatin1Char('1')));
    propagate(sat, site);
    sats.push_back(sat);
  }
  // The writer has to count each decoded set, even one with extreme elements; a silently skipped
  // set makes the check below fail.
  int count = 0;
  (void)keplerFileText(sats, &count);
  ZM_FUZZ_CHECK(count == static_cast<int>(sats.size()));
  return 0;
}
