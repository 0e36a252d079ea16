/*
 * Builds the tables that turn mode names into major modes and mode types, and answers lookups from
 * them. buildADIFModeTables makes the shared tables under a mutex, and adifModeTables hands them
 * out, or null before that. subADIFMode, adifMapNativeModes and adifMapSatModes each have a short
 * form that fetches the shared tables and a form that works on the tables it is given.
 * mappedModeType tries the type tables first and then these three lookups in turn.
 */
#include "foundation/AdifModeTables.h"

#include "platform/log.h"

#include <mutex>
#include <utility>

namespace zm {
namespace {

// Each row pairs a major mode with its submodes in one text. The separator must be exactly a comma
// and a space, because subADIFMode splits on that, and the names must be upper case, because it
// compares them with an upper-cased mode. Where a text runs over several literals, each piece but
// the last ends with the separator.
const std::pair<const char*, const char*> kModeDictionary[] = {
    {"AM", ""},
    {"ARDOP", ""},
    {"ATV", ""},
    {"CHIP", "CHIP64, CHIP128"},
    {"CLO", ""},
    {"CONTESTI", ""},
    {"CW", "PCW"},
    {"DIGITALVOICE", "C4FM, DMR, DSTAR, FREEDV, M17"},
    {"DOMINO", "DOM-M, DOM4, DOM5, DOM8, DOM11, DOM16, DOM22, DOM44, DOM88, DOMINOEX, DOMINOF"},
    {"DYNAMIC", "VARA HF, VARA SATELLITE, VARA FM 1200, VARA FM 9600"},
    {"FAX", ""},
    {"FM", ""},
    {"FSK", "FSKH245, FSKH105, SCAMP_FAST, SCAMP_SLOW, SCAMP_VSLOW"},
    {"FSK441", ""},
    {"FT8", ""},
    {"HELL", "FMHELL, FSKHELL, HELL80, HELLX5, HELLX9, HFSK, PSKHELL, SLOWHELL"},
    {"ISCAT", "ISCAT-A, ISCAT-B"},
    {"JT4", "JT4A, JT4B, JT4C, JT4D, JT4E, JT4F, JT4G"},
    {"JT6M", ""},
    {"JT9", "JT9-1, JT9-2, JT9-5, JT9-10, JT9-30, JT9A, JT9B, JT9C, JT9D, JT9E, JT9E FAST, JT9F, JT9F FAST, JT9G, "
            "JT9G FAST, JT9H, JT9H FAST"},
    {"JT44", ""},
    {"JT65", "JT65A, JT65B, JT65B2, JT65C, JT65C2"},
    {"MFSK", "FSQCALL, JS8, MFSK4, MFSK8, MFSK11, MFSK16, MFSK22, MFSK31, MFSK32, MFSK64, MFSK128, FT4, FST4, Q65"},
    {"MSK144", ""},
    {"MT63", ""},
    {"MTONE", "SCAMP_OO, SCAMP_OO_SLW"},
    {"OLIVIA", "OLIVIA 4/125, OLIVIA 4/250, OLIVIA 8/250, OLIVIA 8/500, OLIVIA 16/500, OLIVIA 16/1000, OLIVIA 32/1000"},
    {"OPERA", "OPERA-BEACON, OPERA-QSO"},
    {"PAC", "PAC2, PAC3, PAC4"},
    {"PAX", "PAX2"},
    {"PKT", ""},
    {"PSK", "8PSK125, 8PSK125F, 8PSK125FL, 8PSK250, 8PSK250F, 8PSK250FL, 8PSK500, 8PSK500F, 8PSK1000, 8PSK1000F, "
            "8PSK1200F, FSK31, PSK10, PSK31, PSK63, PSK63F, PSK63RC4, PSK63RC5, PSK63RC10, PSK63RC20, PSK63RC32, "
            "PSK125, PSK125C12, PSK125R, PSK125RC10, PSK125RC12, PSK125RC16, PSK125RC4, PSK125RC5, PSK250, PSK250C6, "
            "PSK250R, PSK250RC2, PSK250RC3, PSK250RC5, PSK250RC6, PSK250RC7, PSK500, PSK500C2, PSK500C4, PSK500R, "
            "PSK500RC2, PSK500RC3, PSK500RC4, PSK800C2, PSK800RC2, PSK1000, PSK1000C2, PSK1000R, PSK1000RC2, "
            "PSKAM10, PSKAM31, PSKAM50, PSKFEC31, QPSK31, QPSK63, QPSK125, QPSK250, QPSK500, SIM31"},
    {"PSK2K", ""},
    {"Q15", ""},
    {"QRA64", "QRA64A, QRA64B, QRA64C, QRA64D, QRA64E"},
    {"ROS", "ROS-EME, ROS-HF, ROS-MF"},
    {"RTTY", "ASCI"},
    {"RTTYM", ""},
    {"SSB", "LSB, USB"},
    {"SSTV", ""},
    {"T10", ""},
    {"THOR", "THOR-M, THOR4, THOR5, THOR8, THOR11, THOR16, THOR22, THOR25X4, THOR50X1, THOR50X2, THOR100"},
    {"THRB", "THRBX, THRBX1, THRBX2, THRBX4, THROB1, THROB2, THROB4"},
    {"TOR", "AMTORFEC, GTOR, NAVTEX, SITORB"},
    {"V4", ""},
    {"VOI", ""},
    {"WINMOR", ""},
    {"WSPR", ""},
};

const char* const kCWTypes[] = {"CW"};
// "C4FM" and "DSTAR" are submodes in the dictionary, yet they stand here too, so mappedModeType
// finds their type directly without going through "DIGITALVOICE".
const char* const kPhoneTypes[] = {"AM", "C4FM", "DIGITALVOICE", "DSTAR", "FM", "SSB", "SSTV", "VOI"};
// The names in these three lists must be upper case, since mappedModeType looks them up with an
// upper-cased mode.
const char* const kDataTypes[] = {"ARDOP", "ATV",   "CHIP",  "CLO",  "CONTESTI", "DOMINO", "FAX",  "FSK",    "FSK441",
                                  "FT8",   "HELL",  "ISCAT", "JT4",  "JT6M",     "JT9",    "JT44", "JT65",   "MFSK",
                                  "MSK144", "MT63", "MTONE", "OLIVIA", "OPERA",  "PAC",    "PAX",  "PKT",    "PSK",
                                  "PSK2K", "Q15",   "QRA64", "ROS",  "RTTY",     "RTTYM",  "T10",  "THOR",   "THRB",
                                  "TOR",   "V4",    "WINMOR", "WSPR"};

// The list only refers to its names. At namespace scope the array behind it lives as long as the
// Group, but a copy of a Group shares that array and does not keep it alive.
struct Group {
  const char* target;
  std::initializer_list<const char*> names;
};

// Lookups use the names exactly as written, so "CW Wide" is found and "cw wide" is not. The
// targets are not names themselves: "USB-D" gives "SSB", while "SSB" gives an empty text.
const Group kNativeModes[] = {
    {"CW", {"CW-R", "CW Wide", "CW Narrow", "UCW", "LCW"}},
    {"SSB", {"LSB-D", "LSB-D2", "LSB-D3", "LSB Sync", "USB-D", "USB-D2", "USB-D3", "USB Sync"}},
    {"FM", {"FM-D", "FM-D2", "FM-D3", "FM Wide", "FM Narrow"}},
    {"AM", {"AM-D", "AM-D2", "AM-D3", "AM Wide", "AM Narrow", "AM Sync"}},
    {"PKT", {"Digital", "Packet", "PKT-FM", "PKT-U", "PKT-L", "Data", "Data-R", "Data-L", "Data-U", "Data-FM"}},
    {"RTTY", {"FSK", "FSK-R", "RTTY-R", "RTTY-L", "RTTY-U"}},
    {"PSK", {"PSK-R"}},
    {"DIGITALVOICE", {"DV"}},
    {"FREEDV", {"FDV"}},
};

// Unlike the native table, this one maps plain "LSB" and "USB" to "SSB", and it gathers the
// digital kinds, "RTTY" and "FT8" among them, under "Data".
const Group kSotaModes[] = {
    {"CW", {"CW-R", "CW Wide", "CW Narrow", "UCW", "LCW"}},
    {"SSB", {"LSB-D", "LSB-D2", "LSB-D3", "LSB Sync", "USB-D", "USB-D2", "USB-D3", "USB Sync", "LSB", "USB"}},
    {"FM", {"FM-D", "FM-D2", "FM-D3", "FM Wide", "FM Narrow"}},
    {"AM", {"AM-D", "AM-D2", "AM-D3", "AM Wide", "AM Narrow", "AM Sync"}},
    {"Data", {"Digital", "FSK",   "FSK-R", "RTTY-R",  "RTTY-L", "RTTY-U", "Packet", "PKT-FM", "PKT-U", "PKT-L", "Data-R",
              "Data-L",  "Data-U", "Data-FM", "PSK-R", "RTTY",  "FT4",    "FT8",    "FST4",   "PSK41", "WSPR"}},
    {"DV", {"P25", "C4FM", "FDV"}},
};

// Satellite channel kinds; "T_CW" is a CW channel.
const Group kSatModes[] = {
    {"FM", {"REPEATER", "J_FM", "SIMP_FM", "SIMP_FMD", "B_FM", "B_FMN", "JD_MIX", "WIDE_FM", "J_EXP"}},
    {"DV", {"RPT_DVM", "B_DVM"}},
    {"SSB", {"JA_SSB", "B_SSB", "A_SSB", "T_SSB", "SIMP_SSB", "SIMP_SSBD"}},
    {"CW", {"JA_CW", "B_CW", "A_CW", "T_CW", "Beacon"}},
    {"AM", {"SIMP_AM"}},
    {"DATA", {"PACKET", "PACKET_DUP", "PACKET_DUPD"}},
};

// Here each target is also listed as a name, so "SSB" maps to itself.
const Group kCommonModes[] = {
    {"SSB", {"SSB", "LSB", "USB"}}, {"CW", {"CW"}}, {"RTTY", {"RTTY"}}, {"AM", {"AM"}}, {"FM", {"FM"}},
};

// insert replaces an earlier value, so a name listed in two groups would belong to the later one.
void addGroups(QHash<QString, QString>& table, const Group* groups, size_t count) {
  for (size_t g = 0; g < count; ++g)
    for (const char* name : groups[g].names) table.insert(QString::fromLatin1(name), QString::fromLatin1(groups[g].target));
}

// The mutex guards only the pointer. The tables behind it are const and can be read without it.
std::mutex gTablesMutex;
std::shared_ptr<const AdifModeTables> gTables;

// An unknown mode gives an empty text, which mappedModeType takes as the sign to try the next
// table.
QString mapIn(const QHash<QString, QString>& table, const QString& mode) { return table.value(mode, QString("")); }

}  // namespace

// Makes a fresh set on each call and leaves the shared one alone.
std::shared_ptr<const AdifModeTables> makeADIFModeTables() {
  auto t = std::make_shared<AdifModeTables>();
  // One pass fills the dictionary and both lists, so their indices pair.
  for (const auto& [mode, subs] : kModeDictionary) {
    const QString m = QString::fromLatin1(mode), s = QString::fromLatin1(subs);
    t->modeDictionary.insert(m, s);
    t->allMajorModes.append(m);
    t->allSubModes.append(s);
  }
  // The types are 1 for CW, 2 for phone and 3 for data, here and in commonModeTypes below.
  for (const char* m : kCWTypes) t->modeTypes.insert(QString::fromLatin1(m), 1);
  for (const char* m : kPhoneTypes) t->modeTypes.insert(QString::fromLatin1(m), 2);
  for (const char* m : kDataTypes) t->modeTypes.insert(QString::fromLatin1(m), 3);
  addGroups(t->nativeModes, kNativeModes, std::size(kNativeModes));
  addGroups(t->sotaModes, kSotaModes, std::size(kSotaModes));
  addGroups(t->satModes, kSatModes, std::size(kSatModes));
  addGroups(t->commonModes, kCommonModes, std::size(kCommonModes));
  for (const char* m : {"CW"}) t->commonModeTypes.insert(QString::fromLatin1(m), 1);
  for (const char* m : {"SSB", "LSB", "USB", "AM", "FM", "PHONE"}) t->commonModeTypes.insert(QString::fromLatin1(m), 2);
  // These keys are upper case like the looked-up text. "USB-D" counts as data here, although the
  // native table maps it to "SSB", and mappedModeType asks this table first.
  for (const char* m : {"USB-D", "DATA-U", "DATA", "PKT-U", "DIGITAL", "RTTY", "FT4", "FT8"})
    t->commonModeTypes.insert(QString::fromLatin1(m), 3);
  return t;
}

void buildADIFModeTables() {
  std::lock_guard<std::mutex> lock(gTablesMutex);
  // Testing and building under one lock keeps two threads from both building; later calls change
  // nothing.
  if (!gTables) gTables = makeADIFModeTables();
}

// The caller shares ownership, so the tables stay alive for as long as the result is held.
std::shared_ptr<const AdifModeTables> adifModeTables() {
  std::lock_guard<std::mutex> lock(gTablesMutex);
  return gTables;
}

// The temporary shared pointer lives until the end of the full expression, so the plain pointer
// stays valid throughout the inner call. The same holds for the other short forms below.
QString subADIFMode(const QString& mode) { return subADIFMode(mode, adifModeTables().get()); }

// Only submodes are searched, so "usb" gives "SSB" but "SSB" itself gives an empty text. If a
// submode stood in two rows, the first would win.
QString subADIFMode(const QString& mode, const AdifModeTables* tables) {
  if (!tables) {
    logLine("subADIFMode:not initialized");
    return QString("");
  }
  if (mode.isEmpty()) return QString("");
  const QString upper = mode.toUpper();
  // Both sizes are tested because the row found in one list is used as an index into the other.
  for (qsizetype i = 0; i < tables->allSubModes.size() && i < tables->allMajorModes.size(); ++i) {
    const QStringList parts = tables->allSubModes.at(i).split(QStringLiteral(", "));
    for (const QString& p : parts)
      if (!p.isEmpty() && p == upper) return tables->allMajorModes.at(i);
  }
  return QString("");
}

QString adifMapNativeModes(const QString& mode) { return adifMapNativeModes(mode, adifModeTables().get()); }

// Without tables, or for an empty mode, the input comes back unchanged; a mode the table does not
// know gives an empty text. A caller can thus get "PKT" for "PKT-U", but nothing for "CW".
QString adifMapNativeModes(const QString& mode, const AdifModeTables* tables) {
  if (!tables) {
    logLine("adifMapNativeModes:nativeModes not initialized");
    return mode;
  }
  if (mode.isEmpty()) return mode;
  return mapIn(tables->nativeModes, mode);
}

QString adifMapSatModes(const QString& mode) { return adifMapSatModes(mode, adifModeTables().get()); }

// The same three outcomes as for native modes: "T_CW" gives "CW", and an unknown name gives an
// empty text.
QString adifMapSatModes(const QString& mode, const AdifModeTables* tables) {
  if (!tables) {
    logLine("adifMapSatModes:satModes not initialized");
    return mode;
  }
  if (mode.isEmpty()) return mode;
  return mapIn(tables->satModes, mode);
}

// The steps run from direct to indirect. "ft8" is found at once as 3; "JS8" is in neither type
// table, so it becomes "MFSK" and then 3; "FM-D" becomes "FM" through the native table and then 2.
// Without tables the answer is -1.
int mappedModeType(const QString& mode, const AdifModeTables* tables) {
  if (!tables) return -1;
  const QString upper = mode.toUpper();
  if (auto it = tables->commonModeTypes.constFind(upper); it != tables->commonModeTypes.cend()) return *it;
  if (auto it = tables->modeTypes.constFind(upper); it != tables->modeTypes.cend()) return *it;
  QString major = subADIFMode(mode, tables);
  // The mode goes in as given, not upper-cased, because the native and satellite tables hold
  // mixed-case names such as "Beacon".
  if (major.isEmpty()) major = adifMapNativeModes(mode, tables);
  if (major.isEmpty()) major = adifMapSatModes(mode, tables);
  // A mode that no table knows, the empty one included, counts as data. The 0 below is for a major
  // mode that was found but has no type of its own.
  if (major.isEmpty()) return 3;
  return tables->modeTypes.value(major, 0);
}

}  // namespace zm
