#pragma once
// The callsign geolocation table: its entry record and the enciphered, compressed file it is read from
// ("geoloc_01.dtz": AES-256-CBC with an all-zero IV and PKCS#7 padding, keyed by the first 32 bytes of a
// key text, over a gzip stream of UTF-8 text, one TAB-separated entry per line).

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace zm {

struct call_geoloc {
  QString base_call;
  int16_t minutesFromGMT = 0;
  double longitude = 0.0;  // degrees, as in the file
  double latitude = 0.0;   // degrees
  std::optional<QString> first_name;
  double km_from_zero = 0.0;  // great-circle distance from latitude 0, longitude 0
  bool exception = false;     // a whole-call DXCC exception when the table was loaded
};

using GeolocRef = std::shared_ptr<const call_geoloc>;

// Comparators (-1, 0, 1) by base call and by first name.
int sortByBaseCall(const call_geoloc& a, const call_geoloc& b);
int sortByFirstName(const call_geoloc& a, const call_geoloc& b);

// Haversine distance in km on a sphere of radius 6371.0 km.
double haversineKm(double latitude1, double longitude1, double latitude2, double longitude2);

// The file's cipher. Nothing, with a description of the failure in `status`, when the key text is
// shorter than 32 bytes or the data does not decipher (wrong key, bad padding, length not a block multiple).
std::optional<QByteArray> decipherGeolocData(const QByteArray& data, const QByteArray& keyText, QString* status);
std::optional<QByteArray> encipherGeolocData(const QByteArray& plain, const QByteArray& keyText);

// Largest text a geolocation file may inflate to.
inline constexpr qsizetype kMaxGeolocTextBytes = 64 * 1024 * 1024;
// Inflates a gzip stream; nothing when it is not one, is damaged or inflates beyond the limit.
std::optional<QByteArray> gunzipData(const QByteArray& data, qsizetype limit = kMaxGeolocTextBytes);
QByteArray gzipData(const QByteArray& data);

// One line of the table: nothing for an empty line, a "//" line or one with fewer than 4 fields.
// km_from_zero is filled; exception is left to the loader.
std::optional<call_geoloc> parseGeolocLine(const QString& line);

}  // namespace zm
