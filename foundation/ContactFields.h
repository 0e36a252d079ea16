#pragma once
// Checks and normalisations of single contact-record and reply fields: zones, ADIF QSL values and
// dates, placeholder grid squares, the hourly tracking flags of a transponder mode, band names.

#include <QString>

namespace zm {

bool validCqZone(const QString& text);
bool validItuZone(const QString& text);
bool validQSLSentEnumeration(const QString& text);
bool validQSLReceivedEnumeration(const QString& text);
bool qslStatus(const QString& text);
bool ignoreQsl(const QString& text);
bool validADIFDate(const QString& text);
bool validTrackHoursFlags(const QString& text);
bool zeroGrid(const QString& text);
QString formattedGrid(const QString& text);

// YES unless the mode is a phone mode (category 2 of the ADIF mode tables).
bool isRSTMode(const QString& mode);
// Frequency in MHz of a band name ("20M" 14.9896229, "70CM" 428.27494); 0 when it names no number.
double anyBandToFrequency(const QString& band);
int compareBand(const QString& band, const QString& other);
int compareDXDE(const QString& source, const QString& other);
// Hour and minute of a cluster spot line ("...1234Z"); false when not found or an output is missing.
bool clusterZulu(const QString& line, int* hour, int* minute);
bool isAllPotaRef(const QString& text);
bool isAllCW(const QString& text);
QString removeNonCW(const QString& text);
QString expandMeters(const QString& band);
QString fixDxccNameCaps(const QString& name);
QString emojiFlagForISOCountryCode(const QString& code);

}  // namespace zm
