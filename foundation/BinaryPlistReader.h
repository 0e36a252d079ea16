#pragma once
// A strict reader of binary property lists ("bplist00") for data from outside. Every offset, length
// and reference is checked against the buffer; a damaged list gives nothing, never a crash. Objects
// are read one at a time by their index, so references (and cycles) are the caller's to follow.

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace zm {

struct PlistObject {
  enum Kind { Null, Bool, Integer, Real, Date, Data, String, Uid, Array, Set, Dictionary };
  Kind kind = Null;
  bool boolean = false;
  int64_t integer = 0;     // Integer
  double real = 0;         // Real; Date: seconds since 2001-01-01 UTC
  uint64_t uid = 0;        // Uid
  QString string;          // String
  QByteArray data;         // Data
  std::vector<uint64_t> items;                          // Array, Set: object indices
  std::vector<std::pair<uint64_t, uint64_t>> entries;  // Dictionary: key and value indices
};

class BinaryPlistReader {
 public:
  // False when the buffer is not a well-formed binary property list frame (header, trailer, offsets).
  bool open(const QByteArray& data);

  uint64_t objectCount() const { return count_; }
  uint64_t topObject() const { return top_; }
  // The object at the index; nothing when the index or the object is damaged.
  std::optional<PlistObject> object(uint64_t index) const;
  // The value index stored under a string key of a dictionary object.
  std::optional<uint64_t> valueForKey(const PlistObject& dictionary, const QString& key) const;
  // The object stored under a string key of a dictionary object.
  std::optional<PlistObject> objectForKey(const PlistObject& dictionary, const QString& key) const;

 private:
  std::optional<uint64_t> readUInt(uint64_t at, unsigned size) const;
  std::optional<uint64_t> offsetOf(uint64_t index) const;
  // Reads a length that may follow a marker as an integer object; advances `at`.
  std::optional<uint64_t> readLength(unsigned info, uint64_t& at) const;

  QByteArray data_;
  uint64_t count_ = 0;
  uint64_t top_ = 0;
  uint64_t offsetTable_ = 0;  // also the end of the object area
  unsigned offsetSize_ = 0;
  unsigned refSize_ = 0;
};

}  // namespace zm
