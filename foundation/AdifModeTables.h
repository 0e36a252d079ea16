#pragma once
// The ADIF mode tables: built once at start-up, read-only afterwards, read from any thread.

#include <QHash>
#include <QString>
#include <QStringList>

#include <memory>

namespace zm {

struct AdifModeTables {
  QHash<QString, QString> modeDictionary;  // ADIF mode -> its submodes joined with ", " ("" for none)
  QStringList allMajorModes;               // keys of modeDictionary ...
  QStringList allSubModes;                 // ... and their values, index for index
  QHash<QString, int> modeTypes;           // ADIF mode -> 1 CW, 2 phone, 3 data
  QHash<QString, QString> nativeModes;     // radio mode name -> ADIF mode
  QHash<QString, QString> sotaModes;       // radio or ADIF mode -> summit-award group
  QHash<QString, QString> satModes;        // channel mode kind -> mode
  QHash<QString, QString> commonModes;
  QHash<QString, int> commonModeTypes;
};

// The tables with their fixed contents.
std::shared_ptr<const AdifModeTables> makeADIFModeTables();
// Builds the process-wide tables; later calls keep the first ones.
void buildADIFModeTables();
// The process-wide tables; nullptr until built.
std::shared_ptr<const AdifModeTables> adifModeTables();

// The major ADIF mode of a submode ("lsb" -> "SSB"); empty when unknown or empty. Without tables it
// logs "subADIFMode:not initialized".
QString subADIFMode(const QString& mode);
QString subADIFMode(const QString& mode, const AdifModeTables* tables);
// nativeModes / satModes entry for the name as given; empty when none; the name itself when it is
// empty or the tables are not built (logged).
QString adifMapNativeModes(const QString& mode);
QString adifMapNativeModes(const QString& mode, const AdifModeTables* tables);
QString adifMapSatModes(const QString& mode);
QString adifMapSatModes(const QString& mode, const AdifModeTables* tables);

// The category of a mode name for isRSTMode: commonModeTypes, modeTypes, then via its major mode,
// native mode or satellite mode; 3 when nothing maps it. -1 without tables.
int mappedModeType(const QString& mode, const AdifModeTables* tables);

}  // namespace zm
