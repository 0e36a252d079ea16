#pragma once
// ADIF header creator, DXCC preference, on and off dates and times, and a log identifier.

#include <QString>

namespace zm {

struct ADIFTimeObject {
  QString adifCreator = QStringLiteral("");
  QString adifDxccPref = QStringLiteral("");
  QString adifDateOn = QStringLiteral("");
  QString adifDateOff = QStringLiteral("");
  QString adifTimeOn = QStringLiteral("");
  QString adifTimeOff = QStringLiteral("");
  qint64 adifLogid = 0;

  bool operator==(const ADIFTimeObject&) const = default;
};

}  // namespace zm
