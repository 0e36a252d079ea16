/*
 * Reads boundary lines from a shapile's binary records into lists of longitude and latitude
 * points. The reader checks the 100-byte file header, then takes one record at a time: an 8-byte
 * record header, a 48-byte polyline header and the remaining part indices and points. Byte order
 * is mixed, with the file code and record headers big-endian and the shape data little-endian.
 * appendParts splits each record's points into polylines, and whatever was gathered before reading
 * stops is returned.
 */
#include "maps/CountryBoundaries.h"

#include "platform/log.h"
#include "platform/paths.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace zm {
namespace {

// The bytes are widened to unsigned before shifting, so a high first byte does not shift into a
// sign bit. Bytes 00 00 27 0A give 9994.
int32_t bigEndian(const unsigned char* p) {
  return static_cast<int32_t>((uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3]);
}
int32_t littleEndian(const unsigned char* p) {
  return static_cast<int32_t>((uint32_t(p[3]) << 24) | (uint32_t(p[2]) << 16) | (uint32_t(p[1]) << 8) | p[0]);
}
double littleEndianDouble(const unsigned char* p) {
  uint64_t bits = 0;
  // Going from byte 7 down to 0 puts the most significant byte first, whatever the host's byte
  // order; memcpy then reinterprets the bits without breaking aliasing rules.
  for (int i = 7; i >= 0; --i) bits = (bits << 8) | p[i];
  double v;
  std::memcpy(&v, &bits, sizeof v);
  return v;
}

// Deleter for unique_ptr, so every return from the reader closes the file.
struct FileCloser {
  void operator()(FILE* f) const {
    if (f) std::fclose(f);
  }
};

// Cuts the record's points at its part indices; one polyline per non-empty part. An index outside
// 0..numPoints or below its predecessor ends the list of parts there.
void appendParts(CountryBoundaries& out, std::vector<int32_t> parts, const unsigned char* points, int32_t numPoints) {
  for (size_t j = 0; j < parts.size(); ++j) {
    // For indices 0, 5, 3 and 10 points the list is cut to 0, 5, and the last kept part then runs
    // to the end: points 0 to 4 and 5 to 9. An index equal to numPoints passes, but its part is
    // empty and is skipped below.
    if (parts[j] < 0 || parts[j] > numPoints || (j > 0 && parts[j] < parts[j - 1])) {
      parts.resize(j);
      break;
    }
  }
  for (size_t j = 0; j < parts.size(); ++j) {
    const int32_t begin = parts[j];
    const int32_t end = j + 1 < parts.size() ? parts[j + 1] : numPoints;
    if (end <= begin) continue;
    BoundaryPolyline line;
    line.reserve(static_cast<size_t>(end - begin));
    for (int32_t i = begin; i < end; ++i) {
      const unsigned char* p = points + 16 * static_cast<size_t>(i);
      line.push_back({littleEndianDouble(p), littleEndianDouble(p + 8)});
    }
    out.push_back(std::move(line));
  }
}

// Bytes between the read position and the end of the file; -1 when either cannot be told.
int64_t bytesLeft(FILE* f) {
  // Measures by seeking to the end and back, so on success the read position is unchanged.
  const long here = std::ftell(f);
  if (here < 0 || std::fseek(f, 0, SEEK_END) != 0) return -1;
  const long end = std::ftell(f);
  if (std::fseek(f, here, SEEK_SET) != 0 || end < here) return -1;
  return int64_t(end) - here;
}

}  // namespace

QString countryBoundariesResourcePath() {
  return paths::resourcesFolder() + QStringLiteral("/boundaries/110m_admin_0_boundary_lines_land.shp");
}

CountryBoundaries readCountryBoundaries() {
  const QString path = countryBoundariesResourcePath();
  // Tested here because the reader would log a missing file as a failed open.
  if (!QFileInfo::exists(path)) return {};
  return readCountryBoundariesFromFile(path);
}

CountryBoundaries readCountryBoundariesFromFile(const QString& path) {
  CountryBoundaries result;
  std::unique_ptr<FILE, FileCloser> file(std::fopen(QFile::encodeName(path).constData(), "rb"));
  if (!file) {
    // Saved at once, before a later call can overwrite errno.
    const int err = errno;
    logf("readCountryBoundaries: Failed to open file, Error:%s(%d) path:%s", std::strerror(err), err,
         qUtf8Printable(path));
    return result;
  }
  FILE* f = file.get();

  unsigned char header[100];
  const size_t got = std::fread(header, 1, sizeof header, f);
  if (got != sizeof header) {
    logf("readShapeFileHeaderFromFile:Error result:[%08x] lSize:[%d]", unsigned(got), 100);
    logLine("readCountryBoundaries:Error Reading Shape File Header");
    return result;
  }
  if (const int32_t code = bigEndian(header); code != 9994) {
    logf("readShapeFileHeaderFromFile:fileCode:[%08x]", unsigned(code));
    logLine("readCountryBoundaries:Error Reading Shape File Header");
    return result;
  }

  for (;;) {
    unsigned char recordHeader[8];
    if (std::fread(recordHeader, 1, sizeof recordHeader, f) != sizeof recordHeader) break;  // end, or short
    // The record length counts 16-bit words, not bytes, and leaves out these 8 header bytes.
    const int32_t recordNumber = bigEndian(recordHeader);
    const int32_t contentWords = bigEndian(recordHeader + 4);
    if (recordNumber < 1 || contentWords < 1) {
      logf("readShapeRecordHeaderFromFile:Error in recordNumber:[%d] recordLength:[%d]", recordNumber, contentWords);
      break;
    }
    unsigned char polyHeader[48];
    const size_t headGot = std::fread(polyHeader, 1, sizeof polyHeader, f);
    if (headGot != sizeof polyHeader) {
      logf("readPolyLineHeaderFromFile:lSize:[%d] result:[%d]", 48, int(headGot));
      logLine("readCountryBoundaries:Error Reading PolyLine Header");
      break;
    }
    // Type 3 is PolyLine. Any other type ends the reading, a null shape included, rather than
    // skipping that record.
    if (const int32_t shapeType = littleEndian(polyHeader); shapeType != 3) {
      logf("readPolyLineHeaderFromFile:Error shapeType:[%d]", shapeType);
      logLine("readCountryBoundaries:Error Reading PolyLine Header");
      break;
    }
    // Before these counts come 4 bytes of shape type and 32 of bounding box. The 48 bytes read
    // also take in the first part index, so the rest holds only numParts - 1 indices.
    const int32_t numParts = littleEndian(polyHeader + 36);
    const int32_t numPoints = littleEndian(polyHeader + 40);
    const int32_t firstPart = littleEndian(polyHeader + 44);

    // The rest of the content, sized from the record's own length, but only once the file is known to
    // hold that many bytes: a damaged length must not allocate gigabytes for a short file.
    const int64_t restBytes = 2 * int64_t(contentWords) - 48;
    if (restBytes > bytesLeft(f)) break;  // cut short: nothing from this record, and nothing follows it
    std::vector<unsigned char> rest(restBytes > 0 ? size_t(restBytes) : 0);
    if (!rest.empty() && std::fread(rest.data(), 1, rest.size(), f) != rest.size()) continue;  // cut short

    // The rest of the record has already been consumed, so continue goes on to the next record
    // header.
    if (numPoints < 1 || numParts < 1) continue;
    // Computed in 64 bits because counts near the int32 limit would overflow. The test below must
    // precede the reserve and the index loop: it bounds both counts by the bytes really held in
    // rest.
    const int64_t needed = 4 * (int64_t(numParts) - 1) + 16 * int64_t(numPoints);
    if (restBytes < needed) continue;

    std::vector<int32_t> parts;
    parts.reserve(size_t(numParts));
    parts.push_back(firstPart);
    for (int32_t j = 1; j < numParts; ++j) parts.push_back(littleEndian(rest.data() + 4 * size_t(j - 1)));
    appendParts(result, std::move(parts), rest.data() + 4 * size_t(numParts - 1), numPoints);
  }
  return result;
}

}  // namespace zm
