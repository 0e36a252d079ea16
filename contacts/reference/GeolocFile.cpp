/*
 * Reads and writes the layers of the geolocation file and measures distances on the globe. Reading
 * goes through decipherGeolocData, then gunzipData, then parseGeolocLine for each line of the
 * text; writing runs gzipData before encipherGeolocData. Both cipher directions share runCipher,
 * so they cannot drift apart in mode, IV or padding. Failures come back as an empty optional, or
 * as an empty array from gzipData.
 */
#include "contacts/reference/GeolocFile.h"

#include "foundation/StringAdditions.h"

#include <QStringList>

#include <openssl/err.h>
#include <openssl/evp.h>
#include <zlib.h>

#include <cmath>

namespace zm {
namespace {

constexpr double kDegreesToRadians = 0.017453292519943295;
constexpr double kEarthRadiusKm = 6371.0;
constexpr int kKeyBytes = 32;

// Frees the context on every return path of runCipher. It owns a raw pointer, so a copy would free
// it twice.
struct CipherContext {
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  ~CipherContext() { EVP_CIPHER_CTX_free(ctx); }
};

// Reports the oldest error in this thread's OpenSSL queue and empties the rest, so that a later
// failure is not described by a stale entry.
QString openSslError(const char* what) {
  const unsigned long code = ERR_get_error();
  ERR_clear_error();
  if (code == 0) return QString::fromLatin1(what);
  char buffer[256];
  ERR_error_string_n(code, buffer, sizeof buffer);
  return QString("%1 (%2)").arg(QString::fromLatin1(what), QString::fromLatin1(buffer));
}

std::optional<QByteArray> runCipher(bool encrypt, const QByteArray& input, const QByteArray& keyText, QString* status) {
  // The cipher reads exactly 32 bytes from the pointer, so a shorter text would be read past its
  // end. Bytes after the 32nd have no effect.
  if (keyText.size() < kKeyBytes) {
    if (status) *status = QStringLiteral("key text shorter than 32 bytes");
    return std::nullopt;
  }
  const unsigned char iv[16] = {};
  CipherContext c;
  if (!c.ctx || EVP_CipherInit_ex(c.ctx, EVP_aes_256_cbc(), nullptr,
                                  reinterpret_cast<const unsigned char*>(keyText.constData()), iv, encrypt ? 1 : 0) != 1) {
    if (status) *status = openSslError("cipher set-up failed");
    return std::nullopt;
  }
  // Padding can lengthen the output by up to one 16-byte block: 20 bytes encipher to 32, and 16
  // bytes also to 32. The spare 32 bytes cover this.
  QByteArray out(input.size() + 32, Qt::Uninitialized);
  int written = 0;
  int last = 0;
  auto* dst = reinterpret_cast<unsigned char*>(out.data());
  if (EVP_CipherUpdate(c.ctx, dst, &written, reinterpret_cast<const unsigned char*>(input.constData()),
                       static_cast<int>(input.size())) != 1 ||
      EVP_CipherFinal_ex(c.ctx, dst + written, &last) != 1) {
    if (status) *status = openSslError("decode error");
    return std::nullopt;
  }
  out.resize(written + last);
  return out;
}

}  // namespace

int sortByBaseCall(const call_geoloc& a, const call_geoloc& b) {
  const int r = a.base_call.compare(b.base_call);
  // QString's compare promises only a sign, so the result is brought to -1, 0 or 1.
  return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

int sortByFirstName(const call_geoloc& a, const call_geoloc& b) {
  // A missing name sorts as an empty one, ahead of the others.
  const int r = a.first_name.value_or(QString()).compare(b.first_name.value_or(QString()));
  return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

double haversineKm(double latitude1, double longitude1, double latitude2, double longitude2) {
  const double phi1 = latitude1 * kDegreesToRadians;
  const double phi2 = latitude2 * kDegreesToRadians;
  const double dPhi = phi2 - phi1;
  const double dLambda = (longitude2 - longitude1) * kDegreesToRadians;
  const double a = std::sin(dPhi / 2) * std::sin(dPhi / 2) +
                   std::cos(phi1) * std::cos(phi2) * std::sin(dLambda / 2) * std::sin(dLambda / 2);
  // Rounding can lift a slightly above 1 for opposite points, where asin would give NaN. From 0, 0
  // to 0, 90 a is 0.5, asin gives a quarter of pi, and the distance is about 10007.5 km.
  return 2.0 * std::asin(std::sqrt(std::min(1.0, a))) * kEarthRadiusKm;
}

std::optional<QByteArray> decipherGeolocData(const QByteArray& data, const QByteArray& keyText, QString* status) {
  return runCipher(false, data, keyText, status);
}

std::optional<QByteArray> encipherGeolocData(const QByteArray& plain, const QByteArray& keyText) {
  return runCipher(true, plain, keyText, nullptr);
}

std::optional<QByteArray> gunzipData(const QByteArray& data, qsizetype limit) {
  if (data.isEmpty()) return std::nullopt;
  z_stream zs{};
  // Adding 16 to the window bits makes zlib accept a gzip header and nothing else.
  if (inflateInit2(&zs, 16 + MAX_WBITS) != Z_OK) return std::nullopt;
  zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.constData()));
  zs.avail_in = static_cast<uInt>(data.size());
  QByteArray out;
  char chunk[65536];
  int rc = Z_OK;
  while (rc != Z_STREAM_END) {
    zs.next_out = reinterpret_cast<Bytef*>(chunk);
    zs.avail_out = sizeof chunk;
    rc = inflate(&zs, Z_NO_FLUSH);
    // This also catches Z_BUF_ERROR, which comes when the input ran out just as the previous chunk
    // was filled.
    if (rc != Z_OK && rc != Z_STREAM_END) break;
    out.append(chunk, static_cast<qsizetype>(sizeof chunk - zs.avail_out));
    // Checked for each chunk, so the output passes the limit by at most 65536 bytes before
    // inflating stops.
    if (out.size() > limit) break;
    if (rc == Z_OK && zs.avail_in == 0 && zs.avail_out != 0) break;  // input ended before the stream did
  }
  inflateEnd(&zs);
  // The limit is tested again because the last chunk can end the stream and exceed it at once.
  if (rc != Z_STREAM_END || out.size() > limit) return std::nullopt;
  return out;
}

QByteArray gzipData(const QByteArray& data) {
  z_stream zs{};
  if (deflateInit2(&zs, Z_BEST_COMPRESSION, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK) return {};
  // deflateBound gives the largest possible result, which lets a single deflate call finish the
  // stream.
  QByteArray out(static_cast<qsizetype>(deflateBound(&zs, static_cast<uLong>(data.size()))) + 32, Qt::Uninitialized);
  zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.constData()));
  zs.avail_in = static_cast<uInt>(data.size());
  zs.next_out = reinterpret_cast<Bytef*>(out.data());
  zs.avail_out = static_cast<uInt>(out.size());
  const int rc = deflate(&zs, Z_FINISH);
  out.resize(static_cast<qsizetype>(zs.total_out));
  deflateEnd(&zs);
  return rc == Z_STREAM_END ? out : QByteArray();
}

std::optional<call_geoloc> parseGeolocLine(const QString& line) {
  if (line.isEmpty() || line.startsWith(QLatin1String("//"))) return std::nullopt;
  const QStringList fields = line.split(u'\t');
  if (fields.size() < 4) return std::nullopt;
  call_geoloc entry;
  entry.base_call = fields.at(0);
  entry.minutesFromGMT = static_cast<int16_t>(intValue(fields.at(1)));
  entry.latitude = doubleValue(fields.at(2));
  entry.longitude = doubleValue(fields.at(3));
  // With four fields the name stays unset; an empty fifth field gives an empty name instead.
  if (fields.size() >= 5) entry.first_name = fields.at(4);
  entry.km_from_zero = haversineKm(0.0, 0.0, entry.latitude, entry.longitude);
  return entry;
}

}  // namespace zm
