#pragma once
// One contact record as one ADIF record ("<NAME:length>value" fields, then "<EOR>" and a line feed),
// and the mode lookups the export needs. No header is written: each call writes one record. The
// caller opens and closes the stream and reads the file back to find write errors.

#include "contacts/DxccLookup.h"
#include "contacts/qso/QSOObject.h"
#include "foundation/AdifModeTables.h"

#include <QString>

#include <cstdio>

namespace zm {

// Writes "<tag:n>value" with the value converted to 7-bit ASCII (characters without an ASCII form are
// approximated or replaced by "?", NUL characters dropped); n counts the converted characters.
// Nothing for an empty value.
void adifTagToFile(FILE* stream, const QString& tag, const QString& tagData);

// Writes the record, or nothing (logged) when it has no call (blanks only count as none). Uses the process-wide mode tables and
// DXCC continent lookup; the second form takes them explicitly (either may be missing).
void exportAdifQSO(FILE* stream, const QSOObject& qso);
void exportAdifQSO(FILE* stream, const QSOObject& qso, const AdifModeTables* tables,
                   const DxccContinentLookup* continents);

// The commonModes entry of an upper-cased mode, or empty.
QString commonADIFMode(const QString& mode, const AdifModeTables* tables);
// Whether the upper-cased mode is an ADIF mode (a key of modeDictionary).
bool majorADIFMode(const QString& mode, const AdifModeTables* tables);
// Writes MODE and, where it applies, SUBMODE for the record's mode.
void emitADIFModeCheck(FILE* stream, const QSOObject& qso, const AdifModeTables* tables);
// The postal block: name line, street, town, state and postal code, country, joined by "\r\n".
QString encodeAdifAddress(const QSOObject& qso);

// Helpers of the field texts, exposed for their own tests.
QString adifASCII(const QString& text);
// Shortest decimal text that reads back as the same value, without exponent ("145.825", "50", "0").
QString adifDecimal(double value);
// "N033 30.000" style position text; latitude when isLatitude, else longitude ("E"/"W").
QString adifPositionText(double value, bool isLatitude);

}  // namespace zm
