/*
 * Turns a channel and its Doppler shifts into the frequencies to set, and translates mode kinds
 * and tones into what radios understand. The satellite overload of calculateFrequencies finds the
 * selected channel and hands it to the channel overload, which picks one rule, fills the VFORecord
 * and returns the rule's name. Mode and tone lookups are independent of that and keep no state.
 * All frequencies are in MHz and tones in Hz, so the two must not be mixed.
 */
#include "station/radio/FrequencyRules.h"

#include "orbit/model/ChannelObject.h"
#include "orbit/model/SatelliteObject.h"
#include "orbit/model/SiteRec.h"
#include "platform/log.h"
#include "station/radio/RadioModels.h"

#include <array>
#include <cmath>

namespace zm {

namespace {

enum class Rule { Full, ModeJA, ModeB, Beacon };

// A shift that is not a number is no shift at all: nothing but finite values may reach a radio.
double finiteOrZero(double v) { return std::isfinite(v) ? v : 0.0; }

// Tones in tenths of a hertz, so they print exactly. Positions matter: ToneToIndex returns
// position plus one, and tone50Tenths reverses it.
constexpr std::array<int, 50> kTones50Tenths = {
    670,  693,  719,  744,  770,  797,  825,  854,  885,  915,  948,  974,  1000,
    1035, 1072, 1109, 1148, 1188, 1230, 1273, 1318, 1365, 1413, 1462, 1514, 1567,
    1598, 1622, 1655, 1679, 1713, 1738, 1773, 1799, 1835, 1862, 1899, 1928, 1966,
    1995, 2035, 2065, 2107, 2181, 2257, 2291, 2336, 2418, 2503, 2541};

// The position is the index itself, with NA holding 0 so that 67.0 is 1. Inserting or reordering
// entries would change the tone selected.
const char* const kKenwoodTones[] = {
    "NA",    "67.0",  "71.9",  "74.4",  "77.0",  "79.7",  "82.5",  "85.4",  "88.5",  "91.5",
    "94.8",  "97.4",  "100.0", "103.5", "107.2", "110.9", "114.8", "118.8", "123.0", "127.3",
    "131.8", "136.5", "141.3", "146.2", "151.4", "156.7", "162.2", "167.9", "173.8", "179.9",
    "186.2", "192.8", "203.5", "210.7", "218.1", "225.7", "233.6", "241.8", "250.3", "1750.0"};
static_assert(sizeof(kKenwoodTones) / sizeof(kKenwoodTones[0]) == 40);

struct ModeNames {
  const char* up;
  const char* down;
};

// Indexed by kind + 1 because the beacon is -1. Kind 3 reads entry 4, LSB up and USB down.
constexpr std::array<ModeNames, 29> kModeNames = {{
    {"", "CW"},            // -1 Beacon
    {"???", "???"},        // 0 UNKNOWN
    {"FM", "FM"},          // 1 REPEATER
    {"FM", "FM"},          // 2 J_FM
    {"LSB", "USB"},        // 3 JA_SSB
    {"LSB", "USB"},        // 4 B_SSB
    {"USB", "USB"},        // 5 A_SSB
    {"FM", "FM"},          // 6 SIMP_FM
    {"DFM", "DFM"},        // 7 SIMP_FMD
    {"CW", "CW"},          // 8 JA_CW
    {"CW", "CW"},          // 9 B_CW
    {"CW", "CW"},          // 10 A_CW
    {"FM", "FM"},          // 11 B_FM
    {"FM", "USB"},         // 12 JD_MIX
    {"FM", "FM"},          // 13 WIDE_FM
    {"USB", "USB"},        // 14 T_SSB
    {"CW", "CW"},          // 15 T_CW
    {"AM", "AM"},          // 16 SIMP_AM
    {"USB", "USB"},        // 17 SIMP_SSB
    {"DIGU", "DIGU"},      // 18 SIMP_SSBD
    {"USB", "FM"},         // 19 J_EXP
    {"DFM", "DFM"},        // 20 PACKET
    {"DFM", "DFM"},        // 21 PACKET_DUP
    {"DIGU", "DIGU"},      // 22 PACKET_DUPD
    {"NFM", "NFM"},        // 23 B_FMN
    {"DVM", "DVM"},        // 24 RPT_DVM
    {"DVM", "DVM"},        // 25 B_DVM
    {"LSB-D", "USB-D"},    // 26 JA_D
    {"LSB-D", "USB-D"},    // 27 B_D
}};

}  // namespace

// These are the kinds of the ModeJA and ModeB rules together. The signs in those rules hold only
// for an inverting transponder, so the lists must agree.
bool modeKindInverts(int kind) {
  switch (kind) {
    case 3: case 4: case 8: case 9: case 26: case 27:
      return true;
    default:
      return false;
  }
}

// Fills vfo from the channel and the shifts already stored there. The uncorrected fields get the
// channel's plain values, before offsets, and inverting follows the channel's kind even while the
// beacon is tuned.
const char* calculateFrequencies(const ChannelObject& channel, bool fullDopplerTuning,
                                 bool listenForBeacon, VFORecord& vfo) {
  const int kind = channel.cModeInt();
  vfo.inverting = modeKindInverts(kind);

  const double uplink = channel.uplink;
  const double downlink = channel.downlink;
  const double beacon = channel.beacon;
  vfo.uncorrected_down = downlink;
  vfo.uncorrected_up = uplink;
  vfo.uncorrected_beacon = beacon;

  // Order decides: the beacon wins over full Doppler tuning, which wins over the mode rules.
  // Without either setting, kinds outside the two inverting groups still use Full.
  Rule rule = Rule::Full;
  if (listenForBeacon)
    rule = Rule::Beacon;
  else if (fullDopplerTuning)
    rule = Rule::Full;
  else if (kind == 3 || kind == 8 || kind == 26)
    rule = Rule::ModeJA;
  else if (kind == 4 || kind == 9 || kind == 27)
    rule = Rule::ModeB;

  const double dopplerTX = finiteOrZero(vfo.dopplerTX);
  const double dopplerRX = finiteOrZero(vfo.dopplerRX);
  const double dopplerBE = finiteOrZero(vfo.dopplerBE);
  const double upBase = uplink + channel.txOffset - channel.txVrtrUp;
  const double downBase = downlink + channel.rxOffset - channel.txVrtrDn;

  switch (rule) {
    case Rule::Full:
      vfo.up = upBase - dopplerTX;
      vfo.down = downBase + dopplerRX;
      return kRuleFull;
    // The uplink stays put and the downlink carries both shifts. With TX 0.003 and RX 0.009 MHz,
    // the satellite hears the uplink 0.003 high, inversion lowers its output by 0.003, and the
    // downlink moves by +0.006.
    case Rule::ModeJA:
      vfo.up = upBase;
      vfo.down = downBase - dopplerTX + dopplerRX;
      return kRuleModeJA;
    // The mirror case: the downlink stays put and the uplink absorbs both shifts. With TX 0.009
    // and RX 0.003 MHz the uplink moves by -0.006.
    case Rule::ModeB:
      vfo.up = upBase - dopplerTX + dopplerRX;
      vfo.down = downBase;
      return kRuleModeB;
    case Rule::Beacon:
      vfo.up = 0.0;
      vfo.down = beacon + channel.beOffset - channel.txVrtrDn + dopplerBE;
      return kRuleBeacon;
  }
  return kRuleFull;
}

// Returns false and leaves vfo untouched when no channel is selected. oneTrueRule may be null.
bool calculateFrequencies(SatelliteObject& sat, const SiteRec& site, VFORecord& vfo,
                          QString* oneTrueRule) {
  const ChannelPtr channel = sat.selectedChannel();
  if (!channel) return false;
  const char* rule = calculateFrequencies(*channel, site.fullDopplerTuning, site.listenForBeacon, vfo);
  if (oneTrueRule) *oneTrueRule = QString::fromLatin1(rule);
  return true;
}

bool upDownModes(int kind, QString* upMode, QString* downMode) {
  if (!upMode || !downMode) {
    logLine("upDownModes:param error");
    return false;
  }
  // Guards the array index below. An unknown kind still returns true, with question marks as
  // names; false means only a null output pointer.
  if (kind < -1 || kind > 27) {
    *upMode = QStringLiteral("???");
    *downMode = QStringLiteral("???");
    return true;
  }
  const ModeNames& names = kModeNames[size_t(kind + 1)];
  *upMode = QString::fromLatin1(names.up);
  *downMode = QString::fromLatin1(names.down);
  return true;
}

// Takes the one-based index of the fifty-tone table: 9 gives 885, or 88.5 Hz. Zero or less gives
// 0, and anything past 50 gives the first tone, 670.
int tone50Tenths(int index) {
  if (index <= 0) return 0;
  if (index > int(kTones50Tenths.size())) return kTones50Tenths[0];
  return kTones50Tenths[size_t(index - 1)];
}

// Matches the tone as text with one decimal, so 88.46 becomes 88.5 and is found. The result is 0
// both for no tone and for a tone missing from the driver's table; an unknown driver has no table
// and also gives 0.
int ToneToIndex(int radioDriver, const QString& driverName, bool debug, double toneHz) {
  if (toneHz == 0.0) return 0;
  // Locale-free "%0.1f"; a tone that is not a number matches nothing.
  const QString toneString = QString::asprintf("%0.1f", toneHz);
  const RadioModel* model = radioModel(radioDriver);
  const ToneTable table = model ? model->tones : ToneTable::None;

  int index = 0;
  bool found = false;
  QString tableName;
  if (table == ToneTable::Tones50) {
    tableName = QStringLiteral("FT991");
    for (size_t i = 0; i < kTones50Tenths.size(); ++i) {
      const int t = kTones50Tenths[i];
      if (toneString == QString::asprintf("%d.%d", t / 10, t % 10)) {
        index = int(i) + 1;
        found = true;
        break;
      }
    }
  } else if (table == ToneTable::Kenwood) {
    tableName = QStringLiteral("TS2000");
    for (size_t i = 0; i < std::size(kKenwoodTones); ++i) {
      if (toneString == QLatin1String(kKenwoodTones[i])) {
        index = int(i);
        found = true;
        break;
      }
    }
  }

  // A miss is logged even without debug, since the returned 0 alone cannot be told from no tone.
  if (!found || debug) {
    logLine(QString::asprintf(
        "ToneToIndex:radioDriver:[%s] table:[%s] toneString:[%s] foundInTable:[%s] toneIndex:[%d]",
        qUtf8Printable(driverName), qUtf8Printable(tableName), qUtf8Printable(toneString),
        found ? "YES" : "NO", index));
  }
  return index;
}

}  // namespace zm
