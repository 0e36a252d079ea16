#pragma once
// The settings file's text: INI, in the form Qt's INI reader takes back to the same values, so that
// the file can be written by the program's own atomic writer instead of by the settings class.

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QVariant>

namespace zm {

// The whole file for `values`; a key's first '/' separates its group (the file's section) from the
// rest. Keys without a group go under [General].
QByteArray settingsIniBytes(const QMap<QString, QVariant>& values);

}  // namespace zm
