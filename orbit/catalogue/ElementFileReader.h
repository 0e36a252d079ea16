#pragma once
// Cuts an element file into the pieces the catalogue loader handles: element sets to decode (a name
// line followed by a line 1 and a line 2), and runs of lines that form no set, kept byte for byte so
// that rewriting the operator's element file loses nothing. A set that lacks a line never takes the
// next set's lines: a name line followed by a proper line 1 always starts a new set.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <vector>

namespace zm {

struct ElementFileEntry {
  QString name;          // the name line as the loader reads it; empty for lines without one
  QByteArray line1;      // a set to decode: its element lines as read
  QByteArray line2;
  QByteArray text;       // every line of the entry as read, ending in a line feed
  int firstLine = 0;     // where the entry starts in the file, from 1
  QString problem;       // why the lines form no set; empty for a set to decode

  bool isSet() const { return problem.isEmpty(); }
  // The name, or the line it starts on when it has none: how the operator finds it in the file.
  QString label() const;
};

// The file's entries in file order. Blank lines between sets belong to no entry.
std::vector<ElementFileEntry> readElementFile(const QByteArray& bytes);

// The file (bytes, read into entries) stops inside its last element set, without a final line feed:
// after the set's name, after its line 1, or within an element line. A last set that is whole, with
// or without its line feed, and lines that form no set are no sign of a cut; nor is a file that ends
// in a line feed, as every rewrite does, even when it keeps a refused set at its end.
bool elementFileCutShort(const QByteArray& bytes, const std::vector<ElementFileEntry>& entries);

// A name line: tabs and line breaks removed, trailing white space cut, 3 to 24 characters and no mark
// of a bulletin ("BID:", ".", "TO ALL RADIO AMATEURS BT", "/EX"); empty when the line is none.
QString elementNameLine(const QByteArray& line);

// One refused set as the operator is told about it.
struct RefusedElementSet {
  QString label;
  QString problem;
};

// The list for the one alert or notification that tells the operator which sets of a load were
// refused and why. At most `listed` sets are named; the log names every one.
QString refusedElementSetsText(const std::vector<RefusedElementSet>& refused, int listed = 12);

}  // namespace zm
