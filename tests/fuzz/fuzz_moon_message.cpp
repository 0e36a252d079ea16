// The companion's rotate message as the bus hands it over (a map of names to values of any kind
// D-Bus carries): what the main program accepts must become a sound rotor command.

#include "station/control/StationController.h"
#include "station/rotor/RotorText.h"
#include "tests/fuzz/FuzzSupport.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <QVariant>

#include <cmath>
#include <cstring>

using namespace zm;

namespace {

QVariant valueFrom(FuzzedDataProvider& in) {
  switch (in.ConsumeIntegralInRange(0, 8)) {
    case 0: return in.ConsumeFloatingPoint<double>();
    case 1: {  // any bit pattern: NaN, infinities, denormals
      const uint64_t bits = in.ConsumeIntegral<uint64_t>();
      double v;
      std::memcpy(&v, &bits, sizeof v);
      return v;
    }
    case 2: return in.ConsumeIntegral<int>();
    case 3: return in.ConsumeIntegral<qlonglong>();
    case 4: return in.ConsumeIntegral<uint>();
    case 5: return in.ConsumeBool();
    case 6: return QString::fromUtf8(in.ConsumeRandomLengthString(32));
    case 7: return QByteArray::fromStdString(in.ConsumeRandomLengthString(32));
    default: return QVariant();
  }
}

QString keyFrom(FuzzedDataProvider& in) {
  static const char* const keys[] = {"azimuth", "elevation", "range", "Azimuth", ""};
  const int pick = in.ConsumeIntegralInRange(0, 5);
  return pick < 5 ? QString::fromLatin1(keys[pick]) : QString::fromUtf8(in.ConsumeRandomLengthString(16));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  QVariantMap message;
  const int entries = in.ConsumeIntegralInRange(0, 6);
  for (int i = 0; i < entries; ++i) {
    const QString key = keyFrom(in);
    message.insert(key, valueFrom(in));
  }
  const std::optional<SelenarPosition> p = selenarPositionFromMessage(message);
  if (!p) return 0;
  ZM_FUZZ_CHECK(std::isfinite(p->azimuth) && std::isfinite(p->elevation) && std::isfinite(p->range));

  // The rotor path that follows: the site's offsets, flipping, the filter step, the command text.
  const double az = p->azimuth + in.ConsumeFloatingPointInRange(-180.0, 180.0);
  const double el = p->elevation + in.ConsumeFloatingPointInRange(-90.0, 90.0);
  for (const AzEl target : {AzEl{az, el}, flippedAzEl(az, el)}) {
    const RotorCommand c = rotorCommandFiltered(target.azimuth, target.elevation, 10.0, 10.0, 2.0, in.ConsumeBool());
    if (!c.send) continue;
    ZM_FUZZ_CHECK(c.azimuth >= 0 && c.azimuth <= 360 && c.elevation >= 0 && c.elevation <= 180);
    (void)rotortext::integer(rotortext::roundHalfAway(c.azimuth), 3);
    (void)rotortext::fixed(c.elevation, 1);
    (void)sliderForRotorElevation(c.elevation);
  }
  return 0;
}
