#pragma once
// One line of a park list in comma-separated form, and a member record of a CW club.

#include <QString>

#include <optional>

namespace zm {

class Park {
 public:
  // Every field the empty text.
  Park() = default;
  // Nothing for an empty line, the header line, a line of fewer than five fields, a park without name or
  // reference, or one whose name begins with "deleted". Quoted fields keep their commas as "|".
  static std::optional<Park> initWithCSV(const QString& line);

  // A real locator that is no placeholder, and a position in range that is not 0, 0.
  bool validGeo() const;
  // The state code of the first "CC-SS" part of the location description; nothing when the
  // description is shorter than 4 characters, the empty text when no part is long enough.
  std::optional<QString> state() const;

  QString reference = QString("");
  QString name = QString("");
  QString active = QString("");
  QString entityId = QString("");
  QString locationDesc = QString("");
  QString latitude = QString("");
  QString longitude = QString("");
  QString grid = QString("");
};

struct skcc {
  QString skccnr;  // member number
  QString call;
  QString name;
  QString ccnr;
  QString mbrdate;  // membership date
};

}  // namespace zm
