#pragma once
// One HamCall reply: lines of text, one of which carries the station as fields introduced by tag bytes
// (values 181 to 253). parseHamCallBuffer decodes the reply into the fields and a comments text.

#include <QString>

#include <cstdint>

namespace zm {

#define ZM_HAMCALL_FIELDS(X)                                                                                 \
  X(call, setCall) X(previous_call, setPrevious_call) X(license_class, setLicense_class)                     \
  X(first_name, setFirst_name) X(middle_name, setMiddle_name) X(last_name, setLast_name) X(suffix, setSuffix) \
  X(dob, setDob) X(dfi, setDfi) X(dex, setDex) X(dlc, setDlc) X(street, setStreet) X(city, setCity)          \
  X(state, setState) X(zip, setZip) X(county, setCounty) X(postal_country, setPostal_country) X(grid, setGrid) \
  X(latitude, setLatitude) X(longitude, setLongitude) X(email, setEmail) X(web, setWeb)                      \
  X(qsl_manager, setQsl_manager) X(comments, setComments) X(iota, setIota) X(ten_ten, setTen_ten) X(cq, setCq) \
  X(itu, setItu) X(continent, setContinent)

// Bytes before the first byte above 180 or the end of the text (0 for an empty or missing text); a
// run longer than 65535 bytes counts as 65535.
uint16_t scanForToken(const char* text);

class HamCallRecord {
 public:
#define ZM_HAMCALL_ACCESSORS(name, setter)           \
  const QString& name() const { return name##_; }   \
  void setter(const QString& value) { name##_ = value; }
  ZM_HAMCALL_FIELDS(ZM_HAMCALL_ACCESSORS)
#undef ZM_HAMCALL_ACCESSORS
  bool call_NotFound() const { return call_NotFound_; }
  void setCall_NotFound(bool value) { call_NotFound_ = value; }

  // false when the buffer is missing or empty, or a line reports an error; true otherwise, whether or
  // not the callsign was found (call_NotFound and the fields tell). The buffer is NUL-terminated; it is
  // only read.
  bool parseHamCallBuffer(const char* buffer, const QString& callsign);

  // Longest line the reply format allows; longer lines are cut there.
  static constexpr int kMaxLineLength = 32767;

 private:
  void decodeRecordLine(const QByteArray& line);
  void addComment(const QString& label, const QString& value = QString());

#define ZM_HAMCALL_MEMBER(name, setter) QString name##_;
  ZM_HAMCALL_FIELDS(ZM_HAMCALL_MEMBER)
#undef ZM_HAMCALL_MEMBER
  bool call_NotFound_ = false;
};

// One line with markup ("<...>"), entities ("&...;") and braced text ("{...}") removed, as the reply
// format asks, in one pass: nested spans go innermost first; spans of different kinds that cross are
// settled by whichever closes first. A ">" or ";" with no opener before it stops that kind of removal
// for the rest of the line, a "}" without "{" drops everything before it, and an unclosed "{" cuts the
// line there.
QByteArray cleanHamCallLine(QByteArray line);

}  // namespace zm
