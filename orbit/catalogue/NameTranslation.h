#pragma once
// Turns the name lines of element files into the catalogue's satellite names (the names contacts
// are logged under): the text in parentheses is taken, a leading "0 " dropped, and the result
// replaced through a translation table read from a data file or built in.

#include <QHash>
#include <QString>

namespace zm {

class SatNameTranslator {
 public:
  // Refills the translation table from the first readable of: <dataPath>/user_lotw_sat_names.dat,
  // <dataPath>/lotw_sat_names.dat, <resourcesPath>/lotw_sat_names.dat; the built-in table when none.
  void loadLotwSatNameTranslations(const QString& dataPath, const QString& resourcesPath);
  // Refills the logbook name table (user_lotw_sats.dat, lotw_sats.dat; no built-in entries).
  void loadAllLotwSatNames(const QString& dataPath, const QString& resourcesPath);

  QString translateSatName(const QString& nameLine) const;

  const QHash<QString, QString>& translations() const { return translations_; }
  const QHash<QString, QString>& satNames() const { return satNames_; }

 private:
  QHash<QString, QString> translations_;  // upper-cased source name -> catalogue name
  QHash<QString, QString> satNames_;      // upper-cased logbook name -> its second field
};

// The text between the first "(" and the first ")" after it, or empty.
QString textInParentheses(const QString& text);

}  // namespace zm
