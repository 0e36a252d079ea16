/*
 * Holds the fixed facts about each radio model and answers questions about them by driver number.
 * Most lookups go through radioModel, whose null result for an unknown number becomes an empty
 * title, "not serial" or a meter value of 0. Three separate tables answer what the preferences and
 * the poll may offer, two of them starting at a driver number above 0. Everything here is constant
 * apart from the results computed from the arguments, so no call order is needed.
 */
#include "station/radio/RadioModels.h"

#include <array>
#include <cmath>

namespace zm {

namespace {

// Limits in Hz, named for the number of decimal digits: nine digits end just below 1 GHz, ten just
// below 10 GHz and eleven just below 100 GHz.
constexpr long long k9Digits = 999'999'999LL;
constexpr long long k10Digits = 9'999'999'999LL;
constexpr long long k11Digits = 99'999'999'999LL;

// Factors that bring each raw meter range to 0..20: with 1.25 a raw 16 gives 20, and with 20/255 a
// raw 120 gives 9.41, shown as 9.
constexpr float kScale125 = 1.25f;
constexpr float kScaleIcom = 20.0f / 255.0f;
constexpr float kScaleTS2000 = 0.6666f;
constexpr float kScalePCR = 0.15625f;

using F = RadioFamily;
using T = ToneTable;

// driver, title, family, 10 Hz, compares up, tunes up, max Hz, tones, S-meter, dial threshold
constexpr std::array<RadioModel, kRadioDriverCount> kModels = {{
    {0, "FT-736", F::YaesuBinary, true, true, true, k9Digits, T::Kenwood, kScale125, 0},
    {1, "FT-847", F::YaesuBinary, true, true, true, k9Digits, T::Kenwood, kScale125, 1e-5},
    {2, "FT-817", F::YaesuBinary, true, true, true, k9Digits, T::Tones50, kScale125, 1e-5},
    {3, "FT-100D", F::YaesuBinary, true, true, false, k9Digits, T::None, 0, 1e-5},
    {4, "VR-5000", F::YaesuBinary, true, true, false, k10Digits, T::None, 0, 0},
    {5, "FT-991", F::YaesuText, false, true, true, k9Digits, T::Tones50, kScaleIcom, 1e-6},
    {6, "Icom CI-V Split A", F::IcomCiv, false, true, true, k10Digits, T::Tones50, kScaleIcom, 1e-6},
    {7, "Icom CI-V Split B", F::IcomCiv, false, true, true, k10Digits, T::None, 0, 0},
    {8, "IC-820", F::IcomCiv, false, true, true, k10Digits, T::Tones50, 0, 1e-6},
    {9, "IC-821", F::IcomCiv, false, true, true, k10Digits, T::Tones50, 0, 1e-6},
    {10, "Icom CI-V Split C", F::IcomCiv, false, true, true, k10Digits, T::Tones50, kScaleIcom, 1e-6},
    {11, "IC-910", F::IcomCiv, false, true, true, k10Digits, T::Tones50, 0, 1e-6},
    {12, "IC-970", F::IcomCiv, false, true, true, k10Digits, T::Tones50, 0, 1e-6},
    {13, "Icom CI-V Split D", F::IcomCiv, false, true, true, k10Digits, T::Tones50, kScaleIcom, 1e-6},
    {14, "IC-9100", F::IcomCiv, false, true, true, k10Digits, T::Tones50, kScaleIcom, 1e-6},
    {15, "IC-9700", F::IcomCiv, false, true, true, k10Digits, T::Tones50, kScaleIcom, 1e-6},
    {16, "Icom CI-V Split E", F::IcomCiv, false, true, true, k10Digits, T::None, 0, 0},
    {17, "PCR-1000", F::ReceiverText, false, false, false, k11Digits, T::None, kScalePCR, 0},
    {18, "TS-50", F::KenwoodText, false, true, true, k11Digits, T::None, 0, 1e-6},
    {19, "TS-790", F::KenwoodText, false, true, true, k11Digits, T::Kenwood, kScale125, 1e-6},
    {20, "TS-2000", F::KenwoodText, false, true, true, k11Digits, T::Kenwood, kScaleTS2000, 1e-6},
    {21, "AOR Receiver", F::ReceiverText, false, true, false, k11Digits, T::None, kScale125, 0},
    {22, "UDP Radio", F::Udp, false, true, true, k11Digits, T::None, 0, 0},
    {23, "Kestrix", F::Sdr, false, true, true, k11Digits, T::None, 0, 0},
}};

// The capability tables keep their own extents: an index outside one is "no".
constexpr std::array<bool, 22> kCanReadSMeter = {
    true, true, true, false, false, true, true, false, false, false, true,  // 0..10
    false, false, true, true, true, false, true, false, true, true, true};  // 11..21
// Driver number of the table's first entry. Driver 6 looks at index 5, while driver 0 gives -1 and
// is answered "no".
constexpr int kDialFirst = 1;
constexpr std::array<bool, 20> kCanReadDial = {
    true, true, false, false, true, true, false, true, true, false,       // 1..10
    true, true, true, true, true, false, false, false, true, true};       // 11..20
// This table covers drivers 2 to 15 only; changing the first number without shifting the entries
// would assign every answer to another radio.
constexpr int kFilterFirst = 2;
constexpr std::array<bool, 14> kCanFilterUplink = {
    true, false, false, true, true, true, false, false, true, true,  // 2..11
    false, false, true, true};                                      // 12..15

}  // namespace

const RadioModel* radioModel(int driver) {
  if (driver < 0 || driver >= kRadioDriverCount) return nullptr;
  // The driver number is used directly as the row index, so a row's position in the table must
  // equal its driver field.
  return &kModels[size_t(driver)];
}

QString radioModelTitle(int driver) {
  const RadioModel* m = radioModel(driver);
  return m ? QString::fromLatin1(m->title) : QString();
}

// The match is exact, including case and spaces, so rewording a title in the table makes the old
// text resolve to -1.
int radioDriverForTitle(const QString& title) {
  for (const RadioModel& m : kModels)
    if (title == QLatin1String(m.title)) return m.driver;
  return -1;
}

// An unknown driver also counts as not serial, which lets callers refuse it with the same test.
bool radioIsSerial(int driver) {
  const RadioModel* m = radioModel(driver);
  return m && m->family != RadioFamily::Udp && m->family != RadioFamily::Sdr;
}

bool radioCanReadSMeter(int driver) {
  return driver >= 0 && driver < int(kCanReadSMeter.size()) && kCanReadSMeter[size_t(driver)];
}

bool radioCanReadTuningDial(int driver) {
  const int i = driver - kDialFirst;
  return i >= 0 && i < int(kCanReadDial.size()) && kCanReadDial[size_t(i)];
}

bool radioCanFilterUplink(int driver) {
  const int i = driver - kFilterFirst;
  return i >= 0 && i < int(kCanFilterUplink.size()) && kCanFilterUplink[size_t(i)];
}

int radioScaledSMeter(int driver, int32_t raw) {
  const RadioModel* m = radioModel(driver);
  // A scale of 0 marks a model without a meter reading, so any raw value gives 0 here.
  if (!m || m->sMeterScale == 0) return 0;
  const float product = float(raw) * m->sMeterScale;
  int value = int(std::trunc(product));
  // The level indicator shows 0..20; some radios report more than their scale promises.
  if (value < 0) value = 0;
  // A raw 20 at a scale of 1.25 gives 25 and is shown as 20.
  if (value > 20) value = 20;
  return value;
}

// The bands have gaps: 145.9 MHz gives 1 and 435 MHz gives 2, but 50.1 MHz gives -1. Callers must
// treat -1 as no band rather than as an index.
int radioBand(double mhz) {
  if (!std::isfinite(mhz)) return -1;
  if (mhz <= 30.0) return 0;
  if (mhz >= 144.0 && mhz < 430.0) return 1;
  if (mhz >= 430.0 && mhz < 500.0) return 2;
  if (mhz > 500.0) return 3;
  return -1;
}

}  // namespace zm
