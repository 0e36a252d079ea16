/*
 * Checks stored settings against one static table of limits, so that a bad value in the store
 * never reaches a control as it stands. A reader finds the key's row, converts the stored value,
 * then accepts it, moves it into range or puts a default in its place, logging the last two. The
 * stored... readers return nullopt for an absent key, and the ...Setting wrappers turn that into a
 * default. They leave the store alone; replaceStoredNonNumbers alone writes to it and has to run
 * before them.
 */
#include "shell/SettingsLimits.h"

#include "platform/LogEscape.h"
#include "platform/defaults.h"
#include "platform/log.h"

#include <QHash>
#include <QVariant>

#include <algorithm>
#include <cmath>
#include <limits>
#include <mutex>
#include <set>

namespace zm {

namespace {

// NaN compares unequal even to itself, so this marker has to be tested with std::isnan, never with
// ==.
constexpr double kKeep = std::numeric_limits<double>::quiet_NaN();
// Longer than any value of these keys a person types; a stored text past it is a fault, not a name.
constexpr double kName = 256;
constexpr double kPath = 4096;
// A place's name, key or title joins its city, state and country (each a field of kName).
constexpr double kPlace = 3 * kName + 4;
// The log window's report and power fields: free text ("5/9 fading at end", "1500 W into 2x 18el").
constexpr double kReport = 64;

using K = SettingKind;

// Ranges are the fields' own (their formatters and spin boxes), else the quantity's physical range.
// An Index whose fallback is negative, and a Number whose fallback is kKeep, leave their control as it
// is when the stored value is refused. The last column of a Number or Index says whether a value
// outside the range is clamped (true) or refused (false).
struct Row {
  SettingLimit limit;
  bool clamp;
};

// Lookups take the first row with a matching key, so a second row for the same key would have no
// effect on reading. Title rows leave both bounds at 0 because they are checked against their
// items; their fallback text should be one of those items, since storedTitle returns it unchecked.
// The clamp column has no effect on Title and Text rows.
const Row kLimits[] = {
    // The site.
    {{"site_latitude", K::Number, -90, 90, 0, ""}, true},
    {{"site_longitude", K::Number, -180, 180, 0, ""}, true},
    {{"siteAltitude", K::Number, -500, 9000, 0, ""}, true},
    {{"siteMinimumElevation", K::Number, -10, 90, 0, ""}, true},
    {{"site_rotor_warning_minutes", K::Number, 0, 30, 1, ""}, true},
    {{"userCallSign", K::Text, 0, 64, 0, "N0CALL"}, true},
    {{"location_name", K::Text, 0, kPlace, 0, ""}, true},
    {{"location_city", K::Text, 0, kName, 0, ""}, true},
    {{"secondary_location", K::Text, 0, kPlace, 0, ""}, true},
    // The shell's menus and tabs.
    {{"drawRateFPS", K::Number, 1, 60, 10, ""}, true},
    {{"over_horizon_degrees_2", K::Title, 0, 0, 0, "-5", "5|4|3|2|1|0|-1|-2|-3|-4|-5|-6|-7|-8|-9|-10"}, true},
    {{"zmfc_dark_windows_options", K::Title, 0, 0, 0, "Light", "Light|Dark|System"}, true},
    {{"radio_updates_per_second", K::Title, 0, 0, 0, "1", "1|2|3|4|5|10"}, true},
    {{"map2D_3D_tab", K::Index, 0, 1, -1, ""}, false},
    {{"track_Horizon_tab", K::Index, 0, 1, -1, ""}, false},
    {{"radio_rotor_tab", K::Index, 0, 1, -1, ""}, false},
    {{"prefs_tab", K::Index, 0, 31, -1, ""}, false},
    {{"main_sat_name", K::Text, 0, kName, 0, ""}, true},
    {{"selected_voice", K::Text, 0, kName, 0, ""}, true},
    {{"broadcast_ip_address", K::Text, 0, 64, 0, ""}, true},
    {{"site_keps_date", K::Text, 0, 64, 0, ""}, true},
    {{"auto_update_kep_source", K::Index, 1, 2, 1, ""}, false},
    {{"update_server_root", K::Text, 0, kPath, 0, ""}, true},
    {{"web_site_url", K::Text, 0, kPath, 0, ""}, true},
    {{"support_email_address", K::Text, 0, kName, 0, ""}, true},
    // The radio.
    {{"uplink_delay", K::Number, 0, 60, 2, ""}, true},
    {{"icomAddress", K::Number, 0, 255, kKeep, ""}, false},
    {{"radioport_name", K::Text, 0, kPath, 0, ""}, true},
    {{"bw_virtual_serial_port", K::Text, 0, kPath, 0, ""}, true},
    // The rotor.
    {{"siteParkAz", K::Number, 0, 450, 0, ""}, true},
    {{"siteParkEl", K::Number, 0, 180, 0, ""}, true},
    {{"siteAzOffset", K::Number, -360, 360, 0, ""}, true},
    {{"siteElOffset", K::Number, -90, 90, 0, ""}, true},
    {{"rotorPassAdvance", K::Number, -60, 60, 0, ""}, true},
    {{"deadspot", K::Index, 0, 2, 0, ""}, true},
    {{"site_rotor_filter", K::Title, 0, 0, 0, "2.5", "0.5|1.0|1.5|2.0|2.5|3.0|4.0|5.0|10.0"}, true},
    {{"site_rotor_read_back", K::Title, 0, 0, 0, "1.0", "0.0|0.5|1.0|2.0|5.0|10.0"}, true},
    {{"rotorport_name", K::Text, 0, kPath, 0, ""}, true},
    {{"rotor2port_name", K::Text, 0, kPath, 0, ""}, true},
    {{"rotctl_url", K::Text, 0, kName, 0, ""}, true},
    // The maps.
    {{"map_2d_width", K::Title, 0, 0, 0, "1024", "1024|2048|4096|8192"}, true},
    {{"mapSet", K::Index, 0, 15, 0, ""}, true},
    {{"labelfont2d", K::Index, 0, 11, 0, ""}, true},
    {{"qnumorbits", K::Index, 0, 6, 1, ""}, true},
    {{"qcameraPOV", K::Index, 0, 2, 0, ""}, true},
    {{"qresolution", K::Index, 0, 15, 0, ""}, true},
    {{"labelfont3D", K::Index, 0, 11, 0, ""}, true},
    {{"qcameraDistance", K::Number, 1.2, 10, 2.2, ""}, true},
    {{"font_scaling", K::Title, 0, 0, 0, "Default", "Default|1.0|1.5|2.0|2.5|3.0"}, true},
    {{"ge_distance", K::Number, 0, 100000, 1000, ""}, true},
    {{"ge_tilt", K::Number, 0, 90, 0, ""}, true},
    {{"ge_update_seconds", K::Number, 2, 3600, 10, ""}, true},
    // The gateway.
    {{"gatewayport_name", K::Text, 0, kPath, 0, ""}, true},
    {{"gatewaybaud", K::Number, 50, 4000000, kKeep, ""}, false},
    {{"gateway_screenshot_seconds", K::Number, 10, 3600, 60, ""}, true},
    {{"gateway_screenshot_compression", K::Number, 0, 1, 0.33, ""}, true},
    {{"gateway_screenshot_url", K::Text, 0, kPath, 0, ""}, true},
    {{"gateway_screenshot_username", K::Text, 0, kName, 0, ""}, true},
    // The log window's fields.
    {{"log_window_rsts", K::Text, 0, kReport, 0, ""}, true},
    {{"log_window_rstr", K::Text, 0, kReport, 0, ""}, true},
    {{"log_window_power", K::Text, 0, kReport, 0, ""}, true},
};

// The match is exact and case-sensitive. The returned pointer refers to the static table and stays
// valid after the call.
const Row* findRow(const QString& key) {
  for (const Row& row : kLimits)
    if (key == QLatin1String(row.limit.key)) return &row;
  return nullptr;
}

// A key outside the table is a fault of the reader: it is read with no limits but the text's.
const Row& rowFor(const char* key) {
  // Static, because the function returns a reference that has to outlive the call.
  static const Row unknown{{"", K::Text, 0, kName, 0, ""}, true};
  if (const Row* row = findRow(QLatin1String(key))) return *row;
  logLine(QStringLiteral("settings:[%1] has no limits").arg(QLatin1String(key)));
  return unknown;
}

// The cut comes before the escaping, so an escape sequence is never split and a huge value cannot
// flood the log. A text of 41 characters shows its first 40, then "... (41 characters)".
QString shown(const QVariant& stored) {
  const QString text = stored.toString();
  return escapedForLog(text.size() > 40 ? text.left(40) + QStringLiteral("... (%1 characters)").arg(text.size()) : text);
}

// Several places read some keys (the start-up and the page that shows them): one line per stored value
// and settings file is enough.
void logRefused(const Defaults& defaults, const char* key, const QVariant& stored, const QString& used) {
  static std::mutex mutex;
  static std::set<QString> logged;
  const QString text = stored.toString();
  // Length and hash stand in for the text, which keeps the set small even for very long values. A
  // different bad value under the same key normally gives a new entry and so a new log line.
  const QString seen = QStringLiteral("%1\n%2\n%3:%4").arg(defaults.filePath(), QLatin1String(key)).arg(text.size()).arg(qHash(text));
  {
    // The lock covers the set alone; the log line is written after it is released.
    std::lock_guard<std::mutex> lock(mutex);
    if (!logged.insert(seen).second) return;
  }
  logLine(QStringLiteral("settings:[%1] stored value [%2] refused, using %3").arg(QLatin1String(key), shown(stored), used));
}

std::optional<double> asNumber(const QVariant& stored) {
  // A bool's text is "true" or "false", which does not parse as a number, so it is converted
  // before the text route.
  if (stored.typeId() == QMetaType::Bool) return stored.toBool() ? 1.0 : 0.0;
  bool ok = false;
  const double v = stored.toString().trimmed().toDouble(&ok);
  if (!ok || !std::isfinite(v)) return std::nullopt;
  return v;
}

// Ten significant digits keep larger values readable: 4000000 stays "4000000", where the usual six
// would give "4e+06".
QString numberText(double v) { return QString::number(v, 'g', 10); }

}  // namespace

QStringList settingKeys(SettingKind kind) {
  QStringList keys;
  for (const Row& row : kLimits)
    if (row.limit.kind == kind) keys << QString::fromLatin1(row.limit.key);
  return keys;
}

QStringList settingItems(const char* key) {
  const QString items = QString::fromLatin1(rowFor(key).limit.items);
  // Splitting an empty string gives a list holding one empty item, which callers would take for a
  // real menu; hence the separate case.
  return items.isEmpty() ? QStringList() : items.split('|');
}

const SettingLimit* findSettingLimit(const QString& key) {
  const Row* row = findRow(key);
  return row ? &row->limit : nullptr;
}

// Deals with values that do not parse as finite numbers. A finite value outside its range stays in
// the store and is handled by the reader each time.
void replaceStoredNonNumbers(Defaults& defaults) {
  for (const Row& row : kLimits) {
    const SettingLimit& l = row.limit;
    if (l.kind != K::Number && l.kind != K::Index) continue;
    const QString key = QLatin1String(l.key);
    const QVariant stored = defaults.value(key);
    // The optional is tested for presence, not for its value, so a stored 0 counts as a number and
    // is kept.
    if (!stored.isValid() || asNumber(stored)) continue;
    // A negative index default and a kept number both mean: the control's own value.
    const bool keep = l.kind == K::Index ? l.fallback < 0 : std::isnan(l.fallback);
    logRefused(defaults, l.key, stored, keep ? QStringLiteral("the control's value") : numberText(l.fallback));
    if (keep) {
      // With the key gone, later readers see it as absent and return nullopt, which leaves the
      // control as it is.
      defaults.remove(key);
    } else if (l.kind == K::Index) {
      // The table holds doubles; the cast stores an index as an integer.
      defaults.setValue(key, static_cast<int>(l.fallback));
    } else {
      defaults.setValue(key, l.fallback);
    }
  }
}

// A nullopt also comes back for a refused value whose row keeps the control's own, so callers
// cannot tell that from an absent key. For example, siteAltitude 12000 is clamped to 9000, while
// gatewaybaud 20 is below 50, may not be clamped and yields nullopt.
std::optional<double> storedNumber(const Defaults& defaults, const char* key) {
  const QVariant stored = defaults.value(QLatin1String(key));
  if (!stored.isValid()) return std::nullopt;
  const Row& row = rowFor(key);
  const SettingLimit& l = row.limit;
  const std::optional<double> v = asNumber(stored);
  const bool keep = std::isnan(l.fallback);
  if (!v) {
    logRefused(defaults, key, stored, keep ? QStringLiteral("the control's value") : numberText(l.fallback));
    if (keep) return std::nullopt;
    return l.fallback;
  }
  // Both bounds are inclusive, and a value inside them is returned unrounded and without a log
  // line.
  if (*v >= l.minimum && *v <= l.maximum) return v;
  if (row.clamp) {
    const double clamped = std::clamp(*v, l.minimum, l.maximum);
    logRefused(defaults, key, stored, numberText(clamped));
    return clamped;
  }
  logRefused(defaults, key, stored, keep ? QStringLiteral("the control's value") : numberText(l.fallback));
  if (keep) return std::nullopt;
  return l.fallback;
}

double numberSetting(const Defaults& defaults, const char* key) {
  if (const std::optional<double> v = storedNumber(defaults, key)) return *v;
  const double fallback = rowFor(key).limit.fallback;
  // Keeps the NaN marker from reaching the caller: icomAddress reads as 0.0 when it is absent or
  // refused.
  return std::isnan(fallback) ? 0.0 : fallback;
}

std::optional<int> storedIndex(const Defaults& defaults, const char* key, int count) {
  const QVariant stored = defaults.value(QLatin1String(key));
  if (!stored.isValid()) return std::nullopt;
  const Row& row = rowFor(key);
  const SettingLimit& l = row.limit;
  const double low = l.minimum;
  // A known menu size can lower the table's maximum but not raise it: mapSet allows 0 to 15, and
  // with 4 entries the top becomes 3. A count of 0 or less leaves the table's maximum in force.
  const double high = count > 0 ? std::min(l.maximum, static_cast<double>(count - 1)) : l.maximum;
  // Index rows mark "keep the control's own" with a negative fallback, not with NaN as Number rows
  // do.
  const bool keep = l.fallback < 0;
  const auto refuse = [&]() -> std::optional<int> {
    logRefused(defaults, key, stored, keep ? QStringLiteral("the control's value") : numberText(l.fallback));
    if (keep) return std::nullopt;
    // The default must fit the actual menu too: qnumorbits falls back to 1, but with a single
    // entry that becomes 0. The inner max keeps the upper bound from dropping below the lower one,
    // which std::clamp does not permit.
    return static_cast<int>(std::clamp(l.fallback, low, std::max(low, high)));
  };
  const std::optional<double> v = asNumber(stored);
  // When high is below low the menu has no valid index, and the clamp further down would be
  // undefined.
  if (!v || high < low) return refuse();
  // Fractions are cut toward zero, so 2.9 selects 2. The range test is done on doubles, before the
  // cast, because converting a value such as 1e12 to int would be undefined.
  const double whole = std::trunc(*v);
  if (whole >= low && whole <= high) return static_cast<int>(whole);
  // A tab index of 5 in map2D_3D_tab is refused and the tab stays put, whereas qresolution 40 goes
  // on to be clamped to 15.
  if (!row.clamp) return refuse();
  const int clamped = static_cast<int>(std::clamp(whole, low, high));
  logRefused(defaults, key, stored, QString::number(clamped));
  return clamped;
}

// Tab rows have a fallback of -1, so callers reading those must expect -1 when nothing usable is
// stored.
int indexSetting(const Defaults& defaults, const char* key, int count) {
  if (const std::optional<int> v = storedIndex(defaults, key, count)) return *v;
  return static_cast<int>(rowFor(key).limit.fallback);
}

std::optional<QString> storedTitle(const Defaults& defaults, const char* key, const QStringList& titles) {
  const QVariant stored = defaults.value(QLatin1String(key));
  if (!stored.isValid()) return std::nullopt;
  const SettingLimit& l = rowFor(key).limit;
  const QString title = stored.toString();
  const QStringList items = titles.isEmpty() ? settingItems(key) : titles;
  // Titles are compared as exact text, so "2" does not match the item "2.0" and site_rotor_filter
  // would go to "2.5". With no list from the caller or the table, length is the one test left.
  if (items.isEmpty() ? title.size() <= kName : items.contains(title)) return title;
  const QString fallback = QString::fromLatin1(l.fallbackText);
  logRefused(defaults, key, stored, QStringLiteral("\"%1\"").arg(fallback));
  return fallback;
}

QString titleSetting(const Defaults& defaults, const char* key, const QStringList& titles) {
  if (const std::optional<QString> v = storedTitle(defaults, key, titles)) return *v;
  return QString::fromLatin1(rowFor(key).limit.fallbackText);
}

// Meaningful for Text keys alone: in Number and Index rows the same field is the top of a range.
int settingMaxLength(const char* key) { return static_cast<int>(rowFor(key).limit.maximum); }

std::optional<QString> storedText(const Defaults& defaults, const char* key) {
  const QVariant stored = defaults.value(QLatin1String(key));
  if (!stored.isValid()) return std::nullopt;
  const SettingLimit& l = rowFor(key).limit;
  const QString text = stored.toString();
  // An overlong text is dropped whole, not shortened, since a cut path or name would point to
  // something else.
  if (text.size() <= l.maximum) return text;
  logRefused(defaults, key, stored, QStringLiteral("the default"));
  return std::nullopt;
}

// The default is the caller's, not the row's fallback text. A stored empty text counts as present
// and is returned as it is.
QString textSetting(const Defaults& defaults, const char* key, const QString& fallback) {
  return storedText(defaults, key).value_or(fallback);
}

}  // namespace zm
