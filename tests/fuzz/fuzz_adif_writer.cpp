// The ADIF writer with hostile field contents (callbook replies, the user's typing): every record
// written must read back field by field, each "<NAME:n>" followed by exactly n bytes of 7-bit text
// without NUL, then "<EOR>" and a line feed.

#include "contacts/qso/AdifExport.h"
#include "contacts/qso/QSOObject.h"
#include "tests/fuzz/FuzzSupport.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <QDateTime>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

using namespace zm;

namespace {

// Any UTF-16 text: lone surrogates, NUL and other control characters included.
QString textFrom(FuzzedDataProvider& in) {
  // At most 48 bytes per field. The low two bits of the first byte choose the decoding and that
  // byte stays in the text: 'A' is 0x41, and 0x41 & 3 = 1 selects Latin-1.
  const std::string raw = in.ConsumeRandomLengthString(48);
  switch (raw.empty() ? 0 : raw[0] & 3) {
    case 0: return QString::fromUtf8(raw.data(), static_cast<qsizetype>(raw.size()));
    case 1: return QString::fromLatin1(raw.data(), static_cast<qsizetype>(raw.size()));
    default:
      // Values 2 and 3 take the bytes as raw UTF-16 units. An odd last byte is dropped: 5 bytes
      // give 2 units.
      return QString(reinterpret_cast<const QChar*>(raw.data()), static_cast<qsizetype>(raw.size() / 2));
  }
}

double numberFrom(FuzzedDataProvider& in) {
  if (in.ConsumeBool()) return in.ConsumeFloatingPointInRange(-200.0, 200.0);
  // Any bit pattern can come out, including NaN, infinities and denormals; memcpy reinterprets the
  // bits without breaking aliasing rules.
  const uint64_t bits = in.ConsumeIntegral<uint64_t>();
  double v;
  std::memcpy(&v, &bits, sizeof v);
  return v;
}

// Accepts exactly one record. Each turn of the loop reads one field header and jumps over its data
// by the stated length, so a '<' inside the data is never taken for a tag. For "<CALL:5>K1ABC",
// close is 7, the data is bytes 8 to 12 and pos becomes 13.
void checkRecord(const std::string& out) {
  size_t pos = 0;
  for (;;) {
    while (pos < out.size() && std::isspace(static_cast<unsigned char>(out[pos]))) ++pos;
    ZM_FUZZ_CHECK(pos < out.size() && out[pos] == '<');
    const size_t close = out.find('>', pos);
    ZM_FUZZ_CHECK(close != std::string::npos);
    const std::string header = out.substr(pos + 1, close - pos - 1);
    if (header == "EOR") {
      ZM_FUZZ_CHECK(out.substr(close + 1) == "\n");
      return;
    }
    const size_t colon = header.find(':');
    ZM_FUZZ_CHECK(colon != std::string::npos && colon > 0 && colon + 1 < header.size());
    for (size_t i = 0; i < colon; ++i)
      ZM_FUZZ_CHECK(std::isalnum(static_cast<unsigned char>(header[i])) || header[i] == '_');
    for (size_t i = colon + 1; i < header.size(); ++i) ZM_FUZZ_CHECK(std::isdigit(static_cast<unsigned char>(header[i])));
    const size_t length = std::strtoul(header.c_str() + colon + 1, nullptr, 10);
    // A zero length is refused: a field without text has to be left out of the record.
    ZM_FUZZ_CHECK(length > 0 && close + 1 + length <= out.size());
    for (size_t i = close + 1; i < close + 1 + length; ++i) {
      const unsigned char c = static_cast<unsigned char>(out[i]);
      ZM_FUZZ_CHECK(c != 0 && c < 0x80);
    }
    pos = close + 1 + length;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  // Built for the first input only; the static keeps the tables for all later ones.
  static const auto tables = [] {
    buildADIFModeTables();
    return adifModeTables();
  }();

  QSOObject qso;
#define ZM_FILL(name, setter) qso.setter(textFrom(in));
  ZM_QSO_TEXT_FIELDS(ZM_FILL)
#undef ZM_FILL
  static const char* const modes[] = {"USB", "FM", "CW", "T_CW", "FT8", "PKT", "DV", "SSTV"};
  // Replaces the random mode half the time, as random bytes seldom spell a real one. The range 0
  // to 7 must follow the size of modes.
  if (in.ConsumeBool()) qso.setMode(QString::fromLatin1(modes[in.ConsumeIntegralInRange<size_t>(0, 7)]));
  if (in.ConsumeBool()) qso.setCall(QStringLiteral("K1ABC"));
  qso.setQso_start(QDateTime::fromMSecsSinceEpoch(in.ConsumeIntegral<int64_t>(), Qt::UTC));
  qso.setQso_done(QDateTime::fromMSecsSinceEpoch(in.ConsumeIntegralInRange<int64_t>(-1e15, 1e15), Qt::UTC));
  qso.setLatitude(numberFrom(in));
  qso.setLongitude(numberFrom(in));
  qso.setTx_frequency(numberFrom(in));
  qso.setRx_frequency(numberFrom(in));
  qso.setPower(numberFrom(in));
  qso.setAzimuth(numberFrom(in));
  qso.setElevation(numberFrom(in));
  qso.setDistance(numberFrom(in));
  qso.setDxcc_id(in.ConsumeIntegral<int>());
  qso.setSrx_numeric(in.ConsumeIntegral<int>());
  qso.setStx_numeric(in.ConsumeIntegral<int>());
  qso.setConfirmed_by(in.ConsumeIntegral<int>());

  char* buffer = nullptr;
  size_t length = 0;
  FILE* stream = open_memstream(&buffer, &length);
  if (!stream) fuzz::fail("open_memstream");
  const DxccContinentLookup continents = [](int id) -> std::optional<QString> {
    // Covers no answer, a plain continent and one holding a control character. Negative ids that
    // are not multiples of 3 have a negative remainder and take the last case.
    if (id % 3 == 0) return std::nullopt;
    return id % 3 == 1 ? QStringLiteral("EU") : QStringLiteral("N\x01A");
  };
  exportAdifQSO(stream, qso, tables.get(), &continents);
  // The buffer and length are dependable only after a flush or close, so the stream is closed
  // before they are read. The buffer is then ours to free.
  std::fclose(stream);
  const std::string out(buffer, length);
  std::free(buffer);
  // Writing nothing at all is accepted; once there is output, it must be a whole record.
  if (!out.empty()) checkRecord(out);
  return 0;
}
