#pragma once
// The modes file (tagged blocks opened by "Satellite:") and the modes catalogue it fills: one mode
// list per satellite name, in a list and an index by upper-cased name. Main thread only.

#include "foundation/FileHelpers.h"
#include "orbit/model/ModeObject.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <vector>

namespace zm {

// The pieces of a modes file: the text cut at every "Satellite:".
QStringList splitModeBlocks(const QString& text);
// One piece as a mode list; nullptr when its name is empty or "(null)".
ModePtr parseModeBlock(const QString& piece);
// One written block (writeMode::).
QString writeMode(const ModeObject& mode);
// A modes text whose last line, left without its line feed, stops inside a field: a key cut in two, a
// key without its value, a channel row with fewer fields than the block has channels, a number cut
// after its sign, point or exponent mark, or a block that ends in its name. The file was cut short
// (the writer ends every file with a line feed). A last line that is whole is a hand edit: it is read.
bool modesTextCutShort(const QString& text);
// Leading number of a field (blanks and tabs skipped); 0 when there is none.
double leadingNumber(const QString& field);

class ModesCatalogue {
 public:
  const std::vector<ModePtr>& satelliteModes() const { return modes_; }
  const QHash<QString, ModePtr>& satelliteModeDictionary() const { return index_; }

  // The mode list of the upper-cased name; nullptr for an empty or unknown name.
  ModePtr findSatMode(const QString& name) const;
  // Appends a mode list (replacing one of the same name).
  void add(const ModePtr& mode);
  void clear();
  // Sorted by the mode lists' name order (Sun, Moon, OnExit, BetweenPasses last).
  void sort();

  // Parses the pieces; with takeNewer NO a name already present keeps its list. Returns the number
  // of pieces with a usable name (dropped ones included).
  int parseModeArray(const QStringList& pieces, bool takeNewer);

  // Empties the catalogue and reads the first readable of the user's file, <dataPath>/mode.dat and
  // <resourcesPath>/mode.dat. Returns the number of named blocks read.
  int readAllModes(const QString& userModesPath, const QString& dataPath, const QString& resourcesPath);
  // Merges a modes file, newer blocks replacing, and sorts. Returns the number of named blocks.
  int mergeModes(const QString& path);

  // Writes every mode list with a name, through a temporary file renamed into place once every byte
  // is on disk. Nothing is written while the catalogue is empty, or over the user's file while that
  // failed to read; a failed write leaves the old file whole and is told as the caller asks.
  bool writeModeFile(const QString& path, TellOperator tell = TellOperator::onceByNotification) const;

  // The user's own modes file could not be read as a modes file: it is kept as it is.
  bool userFileDamaged() const { return damagedUserFile_; }
  void setUserModesPath(const QString& path) { userModesPath_ = path; }
  void clearDamaged() { damagedUserFile_ = false; }

 private:
  std::vector<ModePtr> modes_;
  QHash<QString, ModePtr> index_;
  QString userModesPath_;
  bool damagedUserFile_ = false;
};

}  // namespace zm
