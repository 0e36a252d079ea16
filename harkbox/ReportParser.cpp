/*
 * Turns a received text into the field values the window shows. messsageReceived splits the text
 * at its first "[", takes the report type from what follows and looks up that type's row in a
 * table. The row decides which fields are filled through parseForToken, how the comment is
 * composed, which fields are emptied and whether the transmit colour is worked out again. Fields
 * the row does not mention keep what an earlier report left there.
 */
#include "harkbox/ReportParser.h"

#include "platform/LogEscape.h"

#include <QStringList>

#include <charconv>
#include <cmath>
#include <initializer_list>
#include <string>
#include <vector>

namespace zm {
namespace {

using Field = QString ReportFields::*;

struct KeyedField {
  Field field;
  const char* key;
};

// What one report type does to the window.
struct TypeRule {
  const char* type;
  std::vector<KeyedField> fromKeys;
  const char* commentFormat;  // %1.. filled from commentKeys; nullptr leaves the comment alone
  std::vector<const char*> commentKeys;
  std::vector<Field> emptied;
  bool colourTransmit;  // grey when both frequencies are numerically equal
};

// A new report type needs just a row here, unless its comment takes a number of keys other than
// one or three, the counts messsageReceived can fill in.
const std::vector<TypeRule>& typeRules() {
  using F = ReportFields;
  // Built on the first call and kept for the program's life, so the pointers ruleFor returns stay
  // valid.
  static const std::vector<TypeRule> rules = {
      {"Radio Report",
       {{&F::rx_frequency, "RxMHz:"},
        {&F::tx_frequency, "TxMHz:"},
        {&F::band, "Band:"},
        {&F::mode, "Mode:"},
        {&F::power, "Power:"}},
       nullptr,
       {},
       {&F::logged, &F::dxcc, &F::call, &F::comment},
       true},
      {"SpotTune",
       {{&F::rx_frequency, "RxMHz:"}, {&F::tx_frequency, "TxMHz:"}, {&F::band, "Band:"}, {&F::mode, "Mode:"}},
       nullptr,
       {},
       {&F::power, &F::logged, &F::dxcc, &F::call, &F::comment},
       true},
      {"Log Report",
       {{&F::rx_frequency, "RxMHz:"},
        {&F::tx_frequency, "TxMHz:"},
        {&F::band, "Band:"},
        {&F::mode, "Mode:"},
        {&F::power, "Power:"},
        {&F::call, "Call:"},
        {&F::logged, "logged_time:"},
        {&F::dxcc, "dxcc_string:"}},
       nullptr,
       {},
       {&F::comment},
       true},
      {"Spot Report",
       {{&F::rx_frequency, "RxMHz:"},
        {&F::tx_frequency, "TxMHz:"},
        {&F::band, "Band:"},
        {&F::mode, "Mode:"},
        {&F::dxcc, "dxcc_string:"},
        {&F::call, "Call:"},
        {&F::comment, "Comment:"}},
       nullptr,
       {},
       {&F::power, &F::logged},
       true},
      {"Rotor Report",
       {{&F::az_degrees, "Bearing:"}},
       "Bearing:%1, Long Path:%2, Distance:%3",
       {"Bearing:", "LongPath:", "Distance:"},
       {&F::rx_frequency, &F::tx_frequency, &F::band, &F::mode, &F::dxcc, &F::call, &F::power, &F::logged,
        &F::el_degrees},
       false},
      {"AzEl Rotor Report",
       {{&F::az_degrees, "Azimuth:"}, {&F::el_degrees, "Elevation:"}},
       "Satellite:%1, Azimuth:%2, Elevation:%3",
       {"SatName:", "Azimuth:", "Elevation:"},
       {&F::band, &F::dxcc, &F::call, &F::power, &F::logged},
       false},
      {"Sat Radio Report",
       {{&F::rx_frequency, "Down Mhz:"},
        {&F::tx_frequency, "Up MHz:"},
        {&F::mode, "Down Mode:"},
        {&F::upmode, "Up Mode:"}},
       "Satellite:%1",
       {"SatName:"},
       {&F::band, &F::dxcc, &F::call, &F::power, &F::logged},
       false},
      {"Lookup Report", {}, "Bearing: %1 degrees", {"Bearing:"}, {}, false},
  };
  return rules;
}

// The whole type has to match, case included; null means the type has no row.
const TypeRule* ruleFor(const QString& type) {
  for (const TypeRule& rule : typeRules())
    if (type == QLatin1String(rule.type)) return &rule;
  return nullptr;
}

}  // namespace

QString receivedText(const QString& senderAddress, int port, const char* bytes, std::size_t length) {
  // The length is tested before the byte, so the input needs no terminating NUL.
  std::size_t n = 0;
  while (n < length && bytes[n] != '\0') ++n;
  return QStringLiteral("%1:%2 msg:").arg(senderAddress).arg(port) +
         QString::fromUtf8(bytes, static_cast<qsizetype>(n));
}

// In "[Radio Report:RxMHz:14.074,TxMHz:14.076]" the key "RxMHz:" gives "14.074", ended by the
// comma, and "TxMHz:" gives "14.076", ended by the bracket. A comma wins even when a "]" stands
// before it, and a value that contains a comma is cut there.
QString parseForToken(const QString& theMessage, const QString& key) {
  // An empty key would be found at position 0 and return the start of the message.
  if (key.isEmpty()) return {};
  const qsizetype at = theMessage.indexOf(key);
  if (at < 0) return {};
  const qsizetype start = at + key.size();
  qsizetype end = theMessage.indexOf(QLatin1Char(','), start);
  if (end < 0) end = theMessage.indexOf(QLatin1Char(']'), start);
  if (end < 0) end = theMessage.size();
  return theMessage.mid(start, end - start);
}

double numericValue(const QString& text) {
  const std::string s = text.toStdString();
  std::size_t i = 0;
  while (i < s.size() && (s[i] == ' ' || s[i] == '\t' || s[i] == '\n' || s[i] == '\r')) ++i;
  if (i < s.size() && s[i] == '+') ++i;  // from_chars takes only a minus sign
  double value = 0;
  // Parsing ignores the locale and stops at the first character that does not fit, so "14.074 MHz"
  // gives 14.074. An overflowing number such as "1e999" gives 0, as does "inf".
  const auto result = std::from_chars(s.data() + i, s.data() + s.size(), value, std::chars_format::general);
  if (result.ec != std::errc() || !std::isfinite(value)) return 0;
  return value;
}

void messsageReceived(ReportFields& f, const QString& text) {
  // Set before any check, so a text without a report still shows as status while the other fields
  // stay as they were.
  f.statusField = text;
  if (text.isEmpty()) return;

  const qsizetype bracket = text.indexOf(QLatin1Char('['));
  if (bracket < 0) return;

  const QString head = text.left(bracket);
  if (!head.isEmpty()) {
    // A head of "sender:9932 msg:17 shack " splits into four parts, the last one empty, and gives
    // number "17" and machine "shack". When the datagram itself begins with "[", there are just
    // two parts, and the earlier number and machine stay.
    const QStringList parts = head.split(QLatin1Char(' '));
    if (parts.size() > 2) {
      f.msg_number = QString(parts[1]).remove(QLatin1String("msg:"));
      f.machine = parts[2];
    }
  }

  f.theMessage = text.mid(bracket);
  const qsizetype colon = f.theMessage.indexOf(QLatin1Char(':'));
  // For "[Radio Report:RxMHz:" the colon is at 13, so the 12 characters after the bracket are the
  // type.
  f.packet_type = colon < 0 ? QStringLiteral("Unknown") : f.theMessage.mid(1, colon - 1);

  const TypeRule* rule = ruleFor(f.packet_type);
  // An unknown type has by now changed the status, type and message, and the number and machine if
  // the head held them; the remaining fields are left alone.
  if (!rule) return;

  // A key the report lacks yields an empty string, which clears its field instead of leaving an
  // old value.
  for (const KeyedField& kf : rule->fromKeys) f.*(kf.field) = parseForToken(f.theMessage, QLatin1String(kf.key));
  if (rule->commentFormat) {
    QString comment = QLatin1String(rule->commentFormat);
    // One pass over every placeholder, so a value that itself holds "%2" stays as sent.
    QStringList values;
    for (const char* key : rule->commentKeys) values << parseForToken(f.theMessage, QLatin1String(key));
    switch (values.size()) {
      case 1: comment = comment.arg(values[0]); break;
      case 3: comment = comment.arg(values[0], values[1], values[2]); break;
      default: break;
    }
    f.comment = comment;
  }
  // Runs after the filling, so a field listed in both places would end up empty.
  for (Field field : rule->emptied) (f.*field).clear();
  // Comparing numbers makes "14.0740" equal to "14.074". Two empty or unreadable frequencies both
  // count as 0 and so turn grey too. Types without this flag keep the previous colour.
  if (rule->colourTransmit) f.txFrequencyGrey = numericValue(f.rx_frequency) == numericValue(f.tx_frequency);
}

QString describeFields(const ReportFields& f) {
  // The order here is the order in the log line; the pointers refer into f, so no text is copied
  // to build the list.
  const std::initializer_list<std::pair<const char*, const QString*>> named = {
      {"msg_number", &f.msg_number}, {"machine", &f.machine},   {"packet_type", &f.packet_type},
      {"rx_frequency", &f.rx_frequency}, {"tx_frequency", &f.tx_frequency}, {"az_degrees", &f.az_degrees},
      {"el_degrees", &f.el_degrees}, {"band", &f.band},         {"mode", &f.mode},
      {"upmode", &f.upmode},         {"power", &f.power},       {"logged", &f.logged},
      {"dxcc", &f.dxcc},             {"call", &f.call},         {"comment", &f.comment},
  };
  QString out;
  for (const auto& [name, value] : named) {
    if (!out.isEmpty()) out += ' ';
    out += QLatin1String(name) + QLatin1String("=\"") + escapedForLog(*value, true) + QLatin1Char('"');
  }
  out += QLatin1String(" tx_colour=") + QLatin1String(f.txFrequencyGrey ? "grey" : "black");
  return out;
}

}  // namespace zm
