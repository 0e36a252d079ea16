// The boundary shapefile reader against hand-made files (tests/tools/make_shapefile_fixtures.py)
// and the shipped resource.

#include "maps/CountryBoundaries.h"

#include "tests/support/LogCapture.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>

namespace zm {
namespace {

QString fixture(const char* name) { return QStringLiteral(ZM_FIXTURES_DIR "/maps/") + name; }

// Reduces each polyline to its point count, in reading order, for comparison with a case's list.
std::vector<size_t> sizes(const CountryBoundaries& b) {
  std::vector<size_t> out;
  for (const auto& line : b) out.push_back(line.size());
  return out;
}

struct ReaderCase {
  const char* file;
  std::vector<size_t> polylineSizes;
  std::vector<const char*> logLines;  // each must appear once
};

class ShapefileReader : public ::testing::TestWithParam<ReaderCase> {};

TEST_P(ShapefileReader, ReturnsWhatWasReadBeforeAnyFault) {
  const ReaderCase& c = GetParam();
  // The capture must exist before the read, or the reader's messages would be missed.
  test::LogCapture log;
  const CountryBoundaries result = readCountryBoundariesFromFile(fixture(c.file));
  EXPECT_EQ(sizes(result), c.polylineSizes);
  for (const char* line : c.logLines) EXPECT_EQ(log.count(line), 1) << line;
  // With each expected line found once, an equal total rules out extra messages. A case without
  // log lines therefore demands silence.
  EXPECT_EQ(log.lines().size(), c.logLines.size());
}

// Some faults are logged and others, such as truncated.shp, end the read silently. The logged file
// code 0000270b is hexadecimal for 9995, one above the valid 9994, and the result 00000032 is 50
// bytes where the header needs 100.
INSTANTIATE_TEST_SUITE_P(
    Files, ShapefileReader,
    ::testing::Values(
        ReaderCase{"bad_code.shp", {},
                   {"readShapeFileHeaderFromFile:fileCode:[0000270b]",
                    "readCountryBoundaries:Error Reading Shape File Header"}},
        ReaderCase{"short_header.shp", {},
                   {"readShapeFileHeaderFromFile:Error result:[00000032] lSize:[100]",
                    "readCountryBoundaries:Error Reading Shape File Header"}},
        ReaderCase{"header_only.shp", {}, {}},
        ReaderCase{"two_parts.shp", {3, 4, 2}, {}},
        ReaderCase{"zero_points.shp", {3}, {}},
        ReaderCase{"polygon_stops.shp", {2},
                   {"readPolyLineHeaderFromFile:Error shapeType:[5]",
                    "readCountryBoundaries:Error Reading PolyLine Header"}},
        ReaderCase{"truncated.shp", {2, 3}, {}},
        ReaderCase{"bad_record_header.shp", {2},
                   {"readShapeRecordHeaderFromFile:Error in recordNumber:[0] recordLength:[48]"}},
        ReaderCase{"declared_short.shp", {3}, {}},
        ReaderCase{"bad_part_index.shp", {5}, {}},
        ReaderCase{"short_record_header.shp", {2}, {}}));

TEST(ShapefileReader, PartsKeepTheirPointsInFileOrder) {
  const CountryBoundaries b = readCountryBoundariesFromFile(fixture("two_parts.shp"));
  // Stops the test here if polylines are missing, since the indexing below would run past the end.
  ASSERT_EQ(b.size(), 3u);
  // First part starts at (10, 20), the second at (-30, -40); each step adds (1, 0.5).
  EXPECT_DOUBLE_EQ(b[0][0].x, 10.0);
  EXPECT_DOUBLE_EQ(b[0][2].y, 21.0);
  EXPECT_DOUBLE_EQ(b[1][0].x, -30.0);
  // Three steps from the start: -30 + 3 = -27, and for y -40 + 3 * 0.5 = -38.5.
  EXPECT_DOUBLE_EQ(b[1][3].x, -27.0);
  EXPECT_DOUBLE_EQ(b[1][3].y, -38.5);
  EXPECT_DOUBLE_EQ(b[2][1].x, 101.0);
}

TEST(ShapefileReader, MissingFileLogsTheSystemError) {
  test::LogCapture log;
  EXPECT_TRUE(readCountryBoundariesFromFile(QStringLiteral("/nonexistent/dir/x.shp")).empty());
  EXPECT_TRUE(log.contains("readCountryBoundaries: Failed to open file, Error:No such file or directory(2) "
                           "path:/nonexistent/dir/x.shp"));
}

TEST(ShapefileReader, ShippedResourceHoldsTheLandBoundaries) {
  const CountryBoundaries b = readCountryBoundaries();
  ASSERT_GT(b.size(), 200u);
  for (const auto& line : b) {
    // A polyline needs two points to make a line. The assertions end the test at the first bad
    // value instead of reporting thousands.
    ASSERT_GE(line.size(), 2u);
    for (const auto& p : line) {
      ASSERT_LE(std::abs(p.x), 180.0);
      ASSERT_LE(std::abs(p.y), 90.0);
    }
  }
}

// A 156-byte file: the header, then a PolyLine record whose header claims 2 GB of content.
QByteArray fileClaimingAHugeRecord() {
  QByteArray b(100, '\0');
  qToBigEndian<qint32>(9994, b.data());
  // An 8-byte record header and 48 bytes of content, which end after the single part index: no
  // point data follows. With the file header that makes 156 bytes.
  QByteArray record(8 + 48, '\0');
  qToBigEndian<qint32>(1, record.data());
  // Shapefile lengths count 16-bit words, so 0x40000000 words are 2^31 bytes, a number that no
  // longer fits a signed 32-bit integer.
  qToBigEndian<qint32>(0x40000000, record.data() + 4);
  // Record contents are little-endian, unlike the record header. These fields say PolyLine, one
  // part, two points.
  qToLittleEndian<qint32>(3, record.data() + 8);
  qToLittleEndian<qint32>(1, record.data() + 8 + 36);
  qToLittleEndian<qint32>(2, record.data() + 8 + 40);
  return b + record;
}

TEST(ShapefileReader, ARecordLongerThanTheFileAllocatesNothing) {
  QTemporaryDir dir;
  const QString path = dir.filePath("huge_claim.shp");
  {
    // The scope closes the file, so its bytes are on disk before the size check and the read.
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(fileClaimingAHugeRecord());
  }
  ASSERT_EQ(QFile(path).size(), 156);
  // In a child with its address space capped 256 MB above what it uses now: sizing the buffer from
  // the claimed length would fail there.
  const auto readUnderACap = [&path] {
    // The first number in statm is the process's total virtual size in pages, so it is multiplied
    // by the page size to get bytes.
    long pages = 0;
    std::ifstream("/proc/self/statm") >> pages;
    const rlim_t cap = rlim_t(pages) * rlim_t(sysconf(_SC_PAGESIZE)) + (rlim_t(256) << 20);
    rlimit limit{};
    // Lowering the hard limit as well may be irreversible for the process, so this lambda must run
    // only in the child that EXPECT_EXIT starts.
    limit.rlim_cur = limit.rlim_max = cap;
    setrlimit(RLIMIT_AS, &limit);
    const CountryBoundaries b = readCountryBoundariesFromFile(path);
    // Exit code 3 marks a read that returned polylines, which tells it apart from a failed
    // allocation.
    std::exit(b.empty() ? 0 : 3);
  };
  EXPECT_EXIT(readUnderACap(),
      ::testing::ExitedWithCode(0), "");
}

TEST(ShapefileReader, MissingResourceIsSilent) {
  QTemporaryDir empty;
  const char* old = std::getenv("ZELMORA_RESOURCES");
  // Copied before setenv, which may invalidate the pointer getenv returned. Afterwards `old`
  // serves only to tell an unset variable from an empty one.
  const std::string saved = old ? old : "";
  setenv("ZELMORA_RESOURCES", qPrintable(empty.path()), 1);
  test::LogCapture log;
  // EXPECT rather than ASSERT, so a failure still reaches the code below that restores the
  // environment for later tests.
  EXPECT_TRUE(readCountryBoundaries().empty());
  EXPECT_TRUE(log.lines().empty());
  if (old)
    setenv("ZELMORA_RESOURCES", saved.c_str(), 1);
  else
    unsetenv("ZELMORA_RESOURCES");
}

}  // namespace
}  // namespace zm
