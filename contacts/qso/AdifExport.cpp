/*
 * Writes one contact as an ADIF record to a stream that the caller opened and keeps. exportAdifQSO
 * goes through the contact's members in a fixed order and sends each value through Writer to
 * adifTagToFile, which reduces it to ASCII, counts its bytes and leaves empty values out, so most
 * members are passed on untested. Modes, addresses, positions and numbers are first shaped by
 * helpers of their own. The mode and continent tables come in as pointers, either given by the
 * caller or fetched by the short overload.
 */
#include "contacts/qso/AdifExport.h"

#include "foundation/Callsign.h"
#include "foundation/ContactFields.h"
#include "foundation/DateAdditions.h"
#include "foundation/StringAdditions.h"
#include "platform/LogEscape.h"
#include "platform/log.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace zm {

namespace {

// A QString's characters as code points, so a surrogate pair stays one character.
QString lossyASCII(const QString& text) {
  QString out;
  out.reserve(text.size());
  // Compatibility decomposition splits an accented letter into its base and a mark and spells out
  // ligatures: "é" leaves "e", "ﬁ" leaves "fi", and "ß", which has no decomposition, becomes "?".
  // What comes out is pure ASCII, so its character count is also its byte count.
  const QString decomposed = text.normalized(QString::NormalizationForm_KD);
  for (char32_t c : decomposed.toUcs4()) {
    if (c == 0) continue;  // readers that take a value as a C string would stop there
    if (c < 128) {
      out.append(QChar(static_cast<char16_t>(c)));
      continue;
    }
    const QChar::Category category = QChar::category(c);
    if (category == QChar::Mark_NonSpacing || category == QChar::Mark_SpacingCombining ||
        category == QChar::Mark_Enclosing)
      continue;  // the accent of a letter that kept its base letter
    out.append(u'?');
  }
  return out;
}

// Converts to UTC first: 23:30 in a zone five hours behind UTC becomes "043000".
QString timeText(const QDateTime& time) { return time.toUTC().toString(QStringLiteral("HHmmss")); }

struct Writer {
  FILE* stream;
  void tag(const char* name, const QString& value) const { adifTagToFile(stream, QLatin1String(name), value); }
};

}  // namespace

// Gives a text just as adifTagToFile will write it, so a caller can test beforehand whether
// anything is left of it.
QString adifASCII(const QString& text) { return lossyASCII(text); }

// Writes the shortest digits that read back as the same double, without an exponent and whatever
// the locale: 145.8 gives "145.8" and 1e-7 gives "0.0000001".
QString adifDecimal(double value) {
  if (!std::isfinite(value) || value == 0) value = 0;  // no "-0", "nan" or "inf" in a record
  // The fixed form can be long: the largest double has 309 digits before the point and the
  // smallest needs more than 320 after it. to_chars adds no terminator, so the length is taken
  // from result.ptr.
  char buffer[400];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
  if (result.ec != std::errc()) return QStringLiteral("0");
  return QString::fromLatin1(buffer, result.ptr - buffer);
}

QString adifPositionText(double value, bool isLatitude) {
  const double limit = isLatitude ? 90.0 : 180.0;
  const double v = std::clamp(value, -limit, limit);
  const char letter = v >= 0 ? (isLatitude ? 'N' : 'E') : (isLatitude ? 'S' : 'W');
  const double magnitude = std::fabs(v);
  int degrees = static_cast<int>(magnitude);
  double minutes = (magnitude - degrees) * 60.0;
  // Minutes that would print as 60.000 carry into the degrees.
  if (std::round(minutes * 1000.0) >= 60000.0) {
    // For 12.999999 the minutes are 59.99994, which would print as 60.000; the carry gives "013
    // 00.000" instead. The clamp above keeps the result within the limit.
    degrees += 1;
    minutes = 0;
  }
  return QString::asprintf("%c%03d %06.3f", letter, degrees, minutes);
}

void adifTagToFile(FILE* stream, const QString& tag, const QString& tagData) {
  if (!stream) return;
  // The length in the tag must be that of the bytes written, since a reader uses it to find the
  // end of the value. It is therefore counted after the reduction: "José" is written as 4 bytes,
  // "Jose".
  const QByteArray value = lossyASCII(tagData).toLatin1();
  if (value.isEmpty()) return;
  const QByteArray name = lossyASCII(tag).toLatin1();
  std::fprintf(stream, "<%s:%ld>", name.constData(), static_cast<long>(value.size()));
  std::fwrite(value.constData(), 1, static_cast<size_t>(value.size()), stream);
}

// Looks the mode up as given, so upper and lower case matter; emitADIFModeCheck passes upper case.
// An empty result means the table has no entry or there is no table.
QString commonADIFMode(const QString& mode, const AdifModeTables* tables) {
  if (!tables) {
    logLine("commonADIFMode:commonModes not initialized");
    return QStringLiteral("");
  }
  return tables->commonModes.value(mode, QStringLiteral(""));
}

bool majorADIFMode(const QString& mode, const AdifModeTables* tables) {
  if (!tables) {
    logLine("majorADIFMode:modeDictionary not initialized");
    return false;
  }
  return tables->modeDictionary.contains(mode);
}

// The first table that knows the mode decides, so the order of the tests matters.
void emitADIFModeCheck(FILE* stream, const QSOObject& qso, const AdifModeTables* tables) {
  if (qso.mode().isEmpty()) return;
  const Writer out{stream};
  const QString m = qso.mode().toUpper();
  if (const QString c = commonADIFMode(m, tables); !c.isEmpty()) {
    out.tag("MODE", c);
    // A mode that maps to itself needs no SUBMODE. If the table maps "USB" to "SSB", the record
    // gets MODE "SSB" and SUBMODE "USB".
    if (c != m) out.tag("SUBMODE", m);
    return;
  }
  if (majorADIFMode(m, tables)) {
    out.tag("MODE", m);
    return;
  }
  if (const QString s = subADIFMode(m, tables); !s.isEmpty()) {
    out.tag("MODE", s);
    out.tag("SUBMODE", m);
    return;
  }
  // From here on only the mapped mode is written, and the contact's own name for it is not kept as
  // SUBMODE.
  if (const QString t = adifMapSatModes(m, tables); !t.isEmpty()) {
    out.tag("MODE", t);
    return;
  }
  if (const QString n = adifMapNativeModes(m, tables); !n.isEmpty()) {
    out.tag("MODE", n);
    return;
  }
  logLine(QStringLiteral("emitADIFModeCheck:unrecognized mode:[%1] for %2")
              .arg(escapedForLog(m), escapedForLog(qso.call())));
  // An unknown mode still goes into the record as it stands, so the contact does not lose it; the
  // log line tells which one it was.
  out.tag("MODE", m);
}

QString encodeAdifAddress(const QSOObject& qso) {
  QString name = QStringLiteral("");
  if (!qso.first_name().isEmpty()) name = qso.first_name();
  if (!qso.last_name().isEmpty()) name = addWithOptionalSpace(name, qso.last_name());
  if (!qso.call().isEmpty()) name = addWithOptionalComma(name, qso.call());
  // ext_val_3 takes the place of state when it is filled.
  QString stateLine = !qso.ext_val_3().isEmpty() ? qso.ext_val_3() : qso.state();
  if (!qso.zip().isEmpty()) stateLine = addWithOptionalSpace(stateLine, qso.zip());
  const QString crlf = QStringLiteral("\r\n");
  // The result has five lines whatever is filled in; an empty member leaves an empty line, so
  // street, city and country keep their places.
  return name + crlf + qso.street() + crlf + qso.city() + crlf + stateLine + crlf + qso.postal_country();
}

void exportAdifQSO(FILE* stream, const QSOObject& qso) {
  // The locals hold the tables while the longer overload works with the bare pointers.
  const auto tables = adifModeTables();
  const auto continents = dxccContinentLookup();
  exportAdifQSO(stream, qso, tables.get(), continents.get());
}

void exportAdifQSO(FILE* stream, const QSOObject& qso, const AdifModeTables* tables,
                   const DxccContinentLookup* continents) {
  // A call of blanks is no call: the record would start without its CALL field.
  const QString call = stripLeadingAndTrailingBlanks(qso.call());
  // Tests the reduced form, because a call made only of stray accents is not blank and yet leaves
  // nothing to write. Returning here comes before the first output, so the stream stays untouched.
  if (adifASCII(call).isEmpty()) {
    logLine("exportAdifQSO:Missing Call Sign - cannot export");
    return;
  }
  if (!stream) return;
  const Writer out{stream};

  out.tag("CALL", call);
  QString name = qso.first_name();
  if (!qso.last_name().isEmpty()) name = (name.isEmpty() ? QString() : name + u' ') + qso.last_name();
  out.tag("NAME", name);
  out.tag("QTH", qso.city());
  out.tag("STATE", qso.state());
  const int dxcc = qso.dxcc_id();
  // For these four entities the county goes behind its state: "OH" and "Franklin" give
  // "OH,Franklin". Without a state, or for another entity, the county stands alone.
  const bool countyWithState = (dxcc == 1 || dxcc == 6 || dxcc == 110 || dxcc == 291) && !qso.state().isEmpty();
  if (!qso.county().isEmpty())
    out.tag("CNTY", countyWithState ? QStringLiteral("%1,%2").arg(qso.state(), qso.county()) : qso.county());

  std::fputc('\n', stream);
  out.tag("ADDRESS", encodeAdifAddress(qso));
  std::fputc('\n', stream);

  // Each end of the contact stands in for the other, so a contact with a single valid time gets it
  // as both on and off; with neither, the date and time fields are left out.
  const QDateTime on = qso.qso_start().isValid() ? qso.qso_start() : qso.qso_done();
  const QDateTime off = qso.qso_done().isValid() ? qso.qso_done() : qso.qso_start();
  if (on.isValid()) {
    out.tag("QSO_DATE", adifDate(on));
    out.tag("TIME_ON", timeText(on));
  }
  if (off.isValid()) {
    out.tag("QSO_DATE_OFF", adifDate(off));
    out.tag("TIME_OFF", timeText(off));
  }

  const bool satellite = qso.satelliteQSO();
  const bool eme = qso.emeQSO();
  // A plain contact with only a receive frequency reports it as FREQ: rx 14.2 and tx 0 give FREQ
  // 14.2 and no FREQ_RX. On satellite and EME contacts the two directions stay apart, so the
  // receive frequency is never passed off as FREQ there.
  if (qso.tx_frequency() != 0 || satellite || eme) {
    out.tag("FREQ_RX", adifDecimal(qso.rx_frequency()));
    out.tag("FREQ", adifDecimal(qso.tx_frequency()));
  } else {
    out.tag("FREQ", adifDecimal(qso.rx_frequency()));
  }
  out.tag("BAND", qso.band_tx());
  out.tag("BAND_RX", qso.band_rx());
  emitADIFModeCheck(stream, qso, tables);
  // Zero counts as not set. The finite test is needed because adifDecimal would turn a NaN into
  // "0"; the angles below follow the same rule.
  if (qso.power() != 0 && std::isfinite(qso.power())) out.tag("TX_PWR", adifDecimal(qso.power()));
  if (qso.azimuth() != 0 && std::isfinite(qso.azimuth())) out.tag("ANT_AZ", QString::asprintf("%g", qso.azimuth()));
  if (qso.elevation() != 0 && std::isfinite(qso.elevation()))
    out.tag("ANT_EL", QString::asprintf("%g", qso.elevation()));
  if (satellite) {
    out.tag("SAT_NAME", qso.satellite());
    out.tag("PROP_MODE", QStringLiteral("SAT"));
  }
  if (eme) out.tag("PROP_MODE", QStringLiteral("EME"));
  out.tag("RST_SENT", qso.rst_sent());
  out.tag("RST_RCVD", qso.rst_received());
  out.tag("QSL_VIA", qso.qsl_via());

  // A valid code is written in upper case; any other text becomes "Y" if qslStatus accepts it and
  // is otherwise left out.
  if (const QString& sent = qso.qsl_sent(); !sent.isEmpty()) {
    if (validQSLSentEnumeration(sent))
      out.tag("QSL_SENT", sent.toUpper());
    else if (qslStatus(sent))
      out.tag("QSL_SENT", QStringLiteral("Y"));
  }

  if (const QString& r = qso.qsl_received(); !r.isEmpty()) {
    if (validQSLReceivedEnumeration(r)) {
      out.tag("QSL_RCVD", r.toUpper());
    } else if (r.compare(QLatin1String("V"), Qt::CaseInsensitive) == 0) {
      out.tag("QSL_RCVD", QStringLiteral("Y"));
    } else {
      // A text that is no code may hold several confirmations at once, so the LoTW, eQSL and card
      // markers are looked for independently.
      if (const qsizetype i = r.indexOf(QLatin1String("LoTW:")); i >= 0) {
        out.tag("LOTW_QSL_RCVD", QStringLiteral("Y"));
        // The marker is five characters long and its date eight: with the marker at 0 the date
        // fills places 5 to 12, so the text must be longer than 12. A shorter text or an invalid
        // date still confirms, just without the date.
        if (i + 12 < r.size()) {
          const QString date = r.mid(i + 5, 8);
          if (validADIFDate(date)) out.tag("LOTW_QSLRDATE", date);
        }
      }
      if (r.contains(QLatin1String(kEQSLConfirmationMarker))) out.tag("EQSL_QSL_RCVD", QStringLiteral("Y"));
      if (const qsizetype j = r.indexOf(QLatin1String("CardC:")); j >= 0) {
        out.tag("QSL_RCVD", QStringLiteral("Y"));
        // This marker has six characters, so its date fills places 6 to 13 behind it. "Receive
        // QSL" is looked at only when the marker is missing, which keeps QSL_RCVD from being
        // written twice.
        if (j + 13 < r.size()) {
          const QString date = r.mid(j + 6, 8);
          if (validADIFDate(date)) out.tag("QSLRDATE", date);
        }
      } else if (r.contains(QLatin1String("Receive QSL"))) {
        out.tag("QSL_RCVD", QStringLiteral("Y"));
      }
    }
  }

  out.tag("DXCC", QString::number(dxcc));
  out.tag("COUNTRY", qso.dxcc_country());
  if (dxcc != 0) {
    if (const std::optional<QString> continent = getContinentForDXCC(dxcc, continents)) out.tag("CONT", *continent);
  }
  // A comma means several values, and such a list is left out whole: a zone of "4,5" writes no
  // CQZ.
  for (const auto& [field, value] : {std::pair{"CQZ", qso.cq_zone()}, std::pair{"IOTA", qso.iota()},
                                     std::pair{"ITUZ", qso.itu()}, std::pair{"TEN_TEN", qso.ten_ten()}})
    if (!value.contains(u',')) out.tag(field, value);
  out.tag("SKCC", qso.skcc());

  // The flags record whether each side, the other station and the own one, already has its SIG
  // pair. A pair counts only when both the group and its info are filled.
  bool sigWritten = false, mySigWritten = false;
  if (!qso.sig().isEmpty() && !qso.sig_info().isEmpty()) {
    out.tag("SIG", qso.sig());
    out.tag("SIG_INFO", qso.sig_info());
    sigWritten = true;
  }
  if (!qso.my_sig().isEmpty() && !qso.my_sig_info().isEmpty()) {
    out.tag("MY_SIG", qso.my_sig());
    out.tag("MY_SIG_INFO", qso.my_sig_info());
    mySigWritten = true;
  }
  // A park, summit or flora reference also stands as SIG when the record has none of its own.
  auto reference = [&](const char* field, const QString& value, const char* group, bool own) {
    if (value.isEmpty()) return;
    out.tag(field, value);
    bool& written = own ? mySigWritten : sigWritten;
    if (!written) {
      out.tag(own ? "MY_SIG" : "SIG", QLatin1String(group));
      out.tag(own ? "MY_SIG_INFO" : "SIG_INFO", value);
    }
    written = true;
  };
  // The order sets the priority: with both a park and a summit reference, SIG becomes "POTA" and
  // the summit gets only its SOTA_REF.
  reference("POTA_REF", qso.pota(), "POTA", false);
  reference("MY_POTA_REF", qso.my_pota(), "POTA", true);
  reference("SOTA_REF", qso.sota(), "SOTA", false);
  reference("MY_SOTA_REF", qso.my_sota(), "SOTA", true);
  reference("WWFF_REF", qso.wwff(), "WWFF", false);
  reference("MY_WWFF_REF", qso.my_wwff(), "WWFF", true);

  out.tag("CONTEST_ID", qso.contest_id());
  if (qso.srx_numeric() != 0) out.tag("SRX", QString::number(qso.srx_numeric()));
  if (qso.stx_numeric() != 0) out.tag("STX", QString::number(qso.stx_numeric()));
  out.tag("SRX_STRING", qso.srx());
  out.tag("STX_STRING", qso.stx());

  // For "EM12,EM13" the first grid goes into the single field and the whole text into the list
  // field; one grid alone writes no list.
  auto gridWithList = [&](const char* field, const char* listField, const QString& grids) {
    if (grids.isEmpty()) return;
    const qsizetype comma = grids.indexOf(u',');
    if (comma < 0) {
      out.tag(field, grids);
    } else {
      out.tag(field, grids.left(comma));
      out.tag(listField, grids);
    }
  };
  gridWithList("GRIDSQUARE", "VUCC_GRIDS", qso.grid());
  // Zero counts as not set, and the finite test keeps the precondition of adifPositionText.
  if (qso.latitude() != 0 && std::isfinite(qso.latitude())) out.tag("LAT", adifPositionText(qso.latitude(), true));
  if (qso.longitude() != 0 && std::isfinite(qso.longitude()))
    out.tag("LON", adifPositionText(qso.longitude(), false));
  if (qso.distance() != 0 && std::isfinite(qso.distance())) out.tag("DISTANCE", adifDecimal(qso.distance()));
  gridWithList("MY_GRIDSQUARE", "MY_VUCC_GRIDS", qso.my_grid());
  out.tag("OPERATOR", qso.my_call());
  out.tag("MY_RIG", qso.my_rig());
  out.tag("EMAIL", qso.email());
  out.tag("WEB", qso.url());
  out.tag("MY_CNTY", qso.ext_val_1());
  out.tag("MY_STATE", qso.ext_val_2());

  const QString& comments = qso.comments();
  out.tag("COMMENT", comments);
  if (!comments.isEmpty()) {
    // Values can also stand in the comment behind a label. The wanted flag turns a label off where
    // a member already supplied the field, as ext_val_1 does for MY_CNTY.
    const struct {
      const char* label;
      const char* field;
      bool wanted;
    } tagged[] = {
        {"STATION_CALLSIGN:", "STATION_CALLSIGN", true},
        {"MY_CNTY:", "MY_CNTY", qso.ext_val_1().isEmpty()},
        {"MY_STATE:", "MY_STATE", qso.ext_val_2().isEmpty()},
        {"POTA_REF:", "POTA_REF", true},
        {"MY_POTA_REF:", "MY_POTA_REF", true},
        {"WWFF_REF:", "WWFF_REF", true},
        {"MY_WWFF_REF:", "MY_WWFF_REF", true},
        {"SIG:", "SIG", qso.sig().isEmpty()},
        {"SIG_INFO:", "SIG_INFO", qso.sig_info().isEmpty()},
        {"MY_SIG:", "MY_SIG", qso.my_sig().isEmpty()},
        {"MY_SIG_INFO:", "MY_SIG_INFO", qso.my_sig_info().isEmpty()},
        {"MY_IOTA:", "MY_IOTA", qso.sig().isEmpty()},
        {"SAT_MODE:", "SAT_MODE", qso.sig().isEmpty()},
    };
    for (const auto& t : tagged) {
      if (!t.wanted) continue;
      QString value = extractTag(comments, QLatin1String(t.label));
      // Only the station's call is cleaned; the other values go out as extracted, and an empty one
      // writes nothing.
      if (qstrcmp(t.field, "STATION_CALLSIGN") == 0) value = cleanCombinedCallSign(value);
      out.tag(t.field, value);
    }
  }
  // Ends the record for readers. Nothing returns between the CALL field and this line, so a record
  // once begun is also closed.
  std::fputs("<EOR>\n", stream);
}

}  // namespace zm
