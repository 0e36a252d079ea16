/*
 * Translates mode kinds to stored names and editor titles and back through one table, and gives a
 * new channel its starting values. Both directions use the row at kind + 1, so the order of the
 * rows is part of the mapping.
 */
#include "orbit/model/ChannelObject.h"

#include <array>

namespace zm {

namespace {

struct KindRow {
  const char* name;
  const char* title;
};

// Index = kind + 1.
constexpr std::array<KindRow, 29> kKinds = {{
    {"Beacon", ""},           {"UNKNOWN", ""},          {"REPEATER", "REPEATER"},
    {"J_FM", "J FM"},         {"JA_SSB", "JA SSB"},     {"B_SSB", "B SSB"},
    {"A_SSB", "A SSB"},       {"SIMP_FM", "SIMPLEX FM"}, {"SIMP_FMD", "SIMPLEX FMD"},
    {"JA_CW", "JA CW"},       {"B_CW", "B CW"},         {"A_CW", "A CW"},
    {"B_FM", "B FM"},         {"JD_MIX", "JD MIX"},     {"WIDE_FM", "WIDE FM"},
    {"T_SSB", "T SSB"},       {"T_CW", "T CW"},         {"SIMP_AM", "SIMPLEX AM"},
    {"SIMP_SSB", "SIMPLEX SSB"}, {"SIMP_SSBD", "SIMPLEX SSBD"}, {"J_EXP", "J EXP"},
    {"PACKET", "PACKET"},     {"PACKET_DUP", "PACKET_DUP"}, {"PACKET_DUPD", "PACKET_DUPD"},
    {"B_FMN", "B FMN"},       {"RPT_DVM", "RPT_DVM"},   {"B_DVM", "B_DVM"},
    {"JA_D", "JA D"},         {"B_D", "B D"},
}};

}  // namespace

// The range check guards the index: kind -1 reads row 0, "Beacon", and kind 27 reads row 28,
// "B_D".
QString modeKindName(int kind) {
  if (kind < kModeKindMin || kind > kModeKindMax) return QStringLiteral("UNKNOWN");
  return QString::fromLatin1(kKinds[static_cast<size_t>(kind + 1)].name);
}

QString modeKindTitle(int kind) {
  if (kind < kModeKindMin || kind > kModeKindMax) return {};
  return QString::fromLatin1(kKinds[static_cast<size_t>(kind + 1)].title);
}

// "b_fm" matches row 12 and gives 11. Kind 0 does not survive a round trip: it is stored as
// "UNKNOWN" and read back as 2.
int modeKindFromName(const QString& name) {
  if (name.isEmpty()) return 2;
  for (int kind = kModeKindMin; kind <= kModeKindMax; ++kind) {
    if (kind == 0) continue;  // "UNKNOWN" reads as J_FM like any name outside the table
    if (name.compare(QLatin1String(kKinds[static_cast<size_t>(kind + 1)].name), Qt::CaseInsensitive) == 0)
      return kind;
  }
  return 2;
}

// Starts as kind 11 with both frequencies in MHz; the other numeric fields start at 0.
ChannelObject::ChannelObject(const QString& name)
    : channelName(name), cMode(QStringLiteral("B_FM")), uplink(145.95), downlink(435.852) {}

}  // namespace zm
