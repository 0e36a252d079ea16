/*
 * Decodes a binary property list on demand: open checks the frame and records where the offset
 * table lies, then object turns one index into one value through that table. Numbers are read
 * big-endian by readUInt, which checks the buffer end; raw string and data bytes are touched only
 * once the fits test has passed. Arrays, sets and dictionaries come back as object indices, so
 * nothing here recurses. A successful open has to come first, since with count_ at 0 offsetOf
 * refuses every index.
 */
#include "foundation/BinaryPlistReader.h"

#include <cstring>

namespace zm {
namespace {
constexpr uint64_t kHeaderSize = 8;
constexpr uint64_t kTrailerSize = 32;
}  // namespace

bool BinaryPlistReader::open(const QByteArray& data) {
  data_ = data;
  // Cleared before any check, so a failed open on a reused reader cannot pair the old table
  // position with the new buffer.
  count_ = top_ = offsetTable_ = 0;
  const uint64_t size = static_cast<uint64_t>(data_.size());
  if (size < kHeaderSize + kTrailerSize || std::memcmp(data_.constData(), "bplist00", 8) != 0) return false;
  const uint64_t trailer = size - kTrailerSize;
  // Within the 32 trailer bytes, bytes 6 and 7 hold the two field widths; three 8-byte numbers
  // follow at 8, 16 and 24: object count, top index and table start.
  offsetSize_ = static_cast<unsigned char>(data_[static_cast<qsizetype>(trailer + 6)]);
  refSize_ = static_cast<unsigned char>(data_[static_cast<qsizetype>(trailer + 7)]);
  if (offsetSize_ < 1 || offsetSize_ > 8 || refSize_ < 1 || refSize_ > 8) return false;
  const auto count = readUInt(trailer + 8, 8);
  const auto top = readUInt(trailer + 16, 8);
  const auto table = readUInt(trailer + 24, 8);
  if (!count || !top || !table) return false;
  if (*count == 0 || *top >= *count || *table < kHeaderSize || *table > trailer) return false;
  // The offset table must fit between its start and the trailer (checked without overflow).
  if (*count > (trailer - *table) / offsetSize_) return false;
  // Stored only after every check has passed; offsetOf relies on this, because index * offsetSize_
  // then neither overflows nor leaves the table.
  count_ = *count;
  top_ = *top;
  offsetTable_ = *table;
  return true;
}

// The bound is written as size > total - at, after at > total is excluded, because at + size could
// wrap. The bytes 01 02 give 0x0102, which is 258.
std::optional<uint64_t> BinaryPlistReader::readUInt(uint64_t at, unsigned size) const {
  const uint64_t total = static_cast<uint64_t>(data_.size());
  if (size == 0 || size > 8 || at > total || size > total - at) return std::nullopt;
  uint64_t v = 0;
  for (unsigned i = 0; i < size; ++i) v = (v << 8) | static_cast<unsigned char>(data_[static_cast<qsizetype>(at + i)]);
  return v;
}

// An object must start after the header and before the offset table, so a table entry pointing
// into either, or into the trailer, is refused.
std::optional<uint64_t> BinaryPlistReader::offsetOf(uint64_t index) const {
  if (index >= count_) return std::nullopt;
  const auto offset = readUInt(offsetTable_ + index * offsetSize_, offsetSize_);
  if (!offset || *offset < kHeaderSize || *offset >= offsetTable_) return std::nullopt;
  return offset;
}

// A low nibble of 0 to 14 is the length itself; 15 says that an integer object holds it. For 5F 10
// 14, info is 15, marker 0x10 announces one byte, the length is 0x14 = 20 and `at` moves on by 2.
// The length is not compared with the buffer here, so callers must do that before using it.
std::optional<uint64_t> BinaryPlistReader::readLength(unsigned info, uint64_t& at) const {
  if (info != 0x0F) return info;
  // An integer object follows: marker 0x1n, then 2^n bytes.
  const auto marker = readUInt(at, 1);
  if (!marker || (*marker & 0xF0) != 0x10 || (*marker & 0x0F) > 3) return std::nullopt;
  const unsigned bytes = 1u << (*marker & 0x0F);
  const auto length = readUInt(at + 1, bytes);
  if (!length) return std::nullopt;
  at += 1 + bytes;
  return length;
}

// Splits the marker byte into a type (high nibble) and a size or subtype (low nibble), then
// decodes the payload after it. Failure of any check drops the whole object; no partly filled
// value is returned.
std::optional<PlistObject> BinaryPlistReader::object(uint64_t index) const {
  const auto start = offsetOf(index);
  if (!start) return std::nullopt;
  uint64_t at = *start;
  const auto marker = readUInt(at, 1);
  if (!marker) return std::nullopt;
  ++at;
  const unsigned type = static_cast<unsigned>(*marker >> 4);
  const unsigned info = static_cast<unsigned>(*marker & 0x0F);
  // Bytes left for this object's payload before the offset table.
  const auto fits = [&](uint64_t from, uint64_t n) { return from <= offsetTable_ && n <= offsetTable_ - from; };

  PlistObject o;
  switch (type) {
    case 0x0:
      // Returned as it stands, because a fresh PlistObject already has kind Null.
      if (info == 0x0) return o;
      if (info == 0x8 || info == 0x9) {
        o.kind = PlistObject::Bool;
        o.boolean = info == 0x9;
        return o;
      }
      return std::nullopt;
    case 0x1: {
      o.kind = PlistObject::Integer;
      if (info > 4) return std::nullopt;
      const unsigned bytes = 1u << info;
      if (!fits(at, bytes)) return std::nullopt;
      if (bytes == 16) {
        // 128-bit: only values that also fit 64 bits (high half a plain sign extension).
        const auto high = readUInt(at, 8), low = readUInt(at + 8, 8);
        if (!high || !low) return std::nullopt;
        // The low half is read as signed and the high half must repeat its sign. For -1 both
        // halves are all ones and pass; 2^63 has a zero high half but a negative low half, so it
        // is refused.
        const int64_t v = static_cast<int64_t>(*low);
        if (*high != (v < 0 ? ~uint64_t(0) : 0)) return std::nullopt;
        o.integer = v;
        return o;
      }
      const auto v = readUInt(at, bytes);
      if (!v) return std::nullopt;
      o.integer = static_cast<int64_t>(*v);  // 8 bytes are signed; fewer are unsigned
      return o;
    }
    case 0x2:
    case 0x3: {
      if (type == 0x3 && info != 0x3) return std::nullopt;
      // Dates are always 8-byte doubles, while reals may have 4 or 8 bytes. Any other real size
      // becomes 0 and is refused just below.
      const unsigned bytes = type == 0x3 ? 8 : (info == 2 ? 4 : (info == 3 ? 8 : 0));
      if (bytes == 0 || !fits(at, bytes)) return std::nullopt;
      const auto v = readUInt(at, bytes);
      if (!v) return std::nullopt;
      if (bytes == 4) {
        const uint32_t bits = static_cast<uint32_t>(*v);
        float f;
        // Copies the bit pattern instead of converting the number; readUInt has already dealt with
        // the byte order.
        std::memcpy(&f, &bits, 4);
        o.real = f;
      } else {
        const uint64_t bits = *v;
        std::memcpy(&o.real, &bits, 8);
      }
      o.kind = type == 0x3 ? PlistObject::Date : PlistObject::Real;
      return o;
    }
    case 0x4:
    case 0x5:
    case 0x6: {
      const auto length = readLength(info, at);
      if (!length) return std::nullopt;
      // The doubling may wrap for a huge length, so the next condition tests the length against
      // UINT64_MAX / 2 before bytes is used.
      const uint64_t bytes = type == 0x6 ? *length * 2 : *length;
      if ((type == 0x6 && *length > UINT64_MAX / 2) || !fits(at, bytes)) return std::nullopt;
      const char* p = data_.constData() + at;
      if (type == 0x4) {
        o.kind = PlistObject::Data;
        o.data = QByteArray(p, static_cast<qsizetype>(bytes));
      } else if (type == 0x5) {
        o.kind = PlistObject::String;
        for (uint64_t i = 0; i < bytes; ++i)
          if (static_cast<unsigned char>(p[i]) >= 0x80) return std::nullopt;  // ASCII only here
        o.string = QString::fromLatin1(p, static_cast<qsizetype>(bytes));
      } else {
        o.kind = PlistObject::String;
        // The length counts UTF-16 units, not bytes, and each unit is stored high byte first. A
        // surrogate pair therefore takes two places.
        o.string.resize(static_cast<qsizetype>(*length));
        for (uint64_t i = 0; i < *length; ++i)
          o.string[static_cast<qsizetype>(i)] =
              QChar(static_cast<char16_t>((static_cast<unsigned char>(p[2 * i]) << 8) |
                                          static_cast<unsigned char>(p[2 * i + 1])));
      }
      return o;
    }
    case 0x8: {
      // The nibble holds the byte count minus one: marker 0x80 is followed by one byte, 0x81 by
      // two.
      const unsigned bytes = info + 1;
      if (bytes > 8 || !fits(at, bytes)) return std::nullopt;
      const auto v = readUInt(at, bytes);
      if (!v) return std::nullopt;
      o.kind = PlistObject::Uid;
      o.uid = *v;
      return o;
    }
    case 0xA:
    case 0xC:
    case 0xD: {
      const auto length = readLength(info, at);
      if (!length) return std::nullopt;
      const uint64_t refs = type == 0xD ? *length * 2 : *length;
      if ((type == 0xD && *length > UINT64_MAX / 2) || refs > UINT64_MAX / refSize_ || !fits(at, refs * refSize_))
        return std::nullopt;
      std::vector<uint64_t> indices;
      // Reserving after the fits test keeps a false count from asking for more entries than the
      // buffer has bytes.
      indices.reserve(static_cast<size_t>(refs));
      for (uint64_t i = 0; i < refs; ++i) {
        const auto r = readUInt(at + i * refSize_, refSize_);
        if (!r || *r >= count_) return std::nullopt;
        indices.push_back(*r);
      }
      if (type == 0xD) {
        o.kind = PlistObject::Dictionary;
        o.entries.reserve(static_cast<size_t>(*length));
        // All key references come first, then all values. With two entries the references are k0
        // k1 v0 v1, so index 0 pairs with 2 and 1 with 3.
        for (uint64_t i = 0; i < *length; ++i) o.entries.emplace_back(indices[i], indices[*length + i]);
      } else {
        o.kind = type == 0xA ? PlistObject::Array : PlistObject::Set;
        o.items = std::move(indices);
      }
      return o;
    }
    default:
      return std::nullopt;
  }
}

// Decodes the keys one after another until one matches, so the cost grows with the dictionary.
// Damaged or non-string keys are passed over, and the first of several equal keys wins.
std::optional<uint64_t> BinaryPlistReader::valueForKey(const PlistObject& dictionary, const QString& key) const {
  if (dictionary.kind != PlistObject::Dictionary) return std::nullopt;
  for (const auto& [k, v] : dictionary.entries) {
    const auto keyObject = object(k);
    if (keyObject && keyObject->kind == PlistObject::String && keyObject->string == key) return v;
  }
  return std::nullopt;
}

// A missing key and a damaged value both give nothing; use valueForKey to tell them apart.
std::optional<PlistObject> BinaryPlistReader::objectForKey(const PlistObject& dictionary, const QString& key) const {
  const auto index = valueForKey(dictionary, key);
  if (!index) return std::nullopt;
  return object(*index);
}

}  // namespace zm
