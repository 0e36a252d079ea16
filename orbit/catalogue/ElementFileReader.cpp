/*
 * Splits the bytes of an element file into entries: sets with both element lines, and runs of
 * lines that form no set. readElementFile holds two forms of each line, the piece as read, which
 * goes into the entry, and a copy without trailing blanks, by which it is classified.
 * elementFileCutShort then judges the last of those entries against the same bytes, and
 * refusedElementSetsText words the refusals for the operator.
 */
#include "orbit/catalogue/ElementFileReader.h"

#include "orbit/catalogue/ElementSets.h"

#include <QList>

#include <algorithm>

namespace zm {

namespace {

// The file's lines as the loader reads them: pieces of at most 1023 bytes, line ends kept.
QList<QByteArray> loaderLines(const QByteArray& bytes) {
  QList<QByteArray> out;
  qsizetype start = 0;
  while (start < bytes.size()) {
    const qsizetype end = bytes.indexOf('\n', start);
    // Stop lies one past the line feed, so the feed stays with its piece; a last line without one
    // runs to the end of the bytes.
    const qsizetype stop = end < 0 ? bytes.size() : end + 1;
    // A line of 2000 bytes becomes two pieces, of 1023 and 977 bytes, and each is then classified
    // as a line of its own.
    for (qsizetype p = start; p < stop; p += 1023) out.push_back(bytes.mid(p, std::min<qsizetype>(1023, stop - p)));
    start = stop;
  }
  return out;
}

QByteArray stripped(const QByteArray& piece) {
  const std::string_view s = stripTrailingBlanks(std::string_view(piece.constData(), static_cast<size_t>(piece.size())));
  return QByteArray(s.data(), static_cast<qsizetype>(s.size()));
}

// Element lines are told apart by their line number and a blank; a proper one is 69 characters long.
bool startsLikeLine(const QByteArray& line, char number) {
  return line.size() >= 2 && line[0] == number && line[1] == ' ';
}
bool properLine(const QByteArray& line, char number) { return line.size() == 69 && startsLikeLine(line, number); }

QString lengthProblem(char number, qsizetype length) {
  return QStringLiteral("line %1 is %2 characters long, not 69").arg(QLatin1Char(number)).arg(length);
}

}  // namespace

QString ElementFileEntry::label() const {
  if (name.isEmpty()) return QStringLiteral("line %1").arg(firstLine);
  return QStringLiteral("%1 (line %2)").arg(name).arg(firstLine);
}

QString elementNameLine(const QByteArray& piece) {
  QString line = QString::fromUtf8(piece);
  line.remove(QLatin1Char('\t'));
  line.remove(QLatin1Char('\r'));
  line.remove(QLatin1Char('\n'));
  while (!line.isEmpty() && line.back().isSpace()) line.chop(1);
  // Measured after the tabs are gone and the end is cut; leading blanks still count towards the
  // 24.
  if (line.size() < 3 || line.size() > 24) return {};
  for (const char* mark : {"BID:", ".", "TO ALL RADIO AMATEURS BT", "/EX"})
    if (line.contains(QLatin1String(mark))) return {};
  return line;
}

std::vector<ElementFileEntry> readElementFile(const QByteArray& bytes) {
  const QList<QByteArray> lines = loaderLines(bytes);
  const qsizetype n = lines.size();
  std::vector<QByteArray> cut(static_cast<size_t>(n));
  for (qsizetype i = 0; i < n; ++i) cut[static_cast<size_t>(i)] = stripped(lines[i]);
  auto at = [&](qsizetype i) -> const QByteArray& { return cut[static_cast<size_t>(i)]; };
  auto startsSet = [&](qsizetype i) {
    return i + 1 < n && properLine(at(i + 1), '1') && !elementNameLine(lines[i]).isEmpty();
  };
  // What a name line that starts no set lacks.
  auto problemAfterName = [&](qsizetype i) {
    const QByteArray next = i + 1 < n ? at(i + 1) : QByteArray();
    if (startsLikeLine(next, '1')) return lengthProblem('1', next.size());
    if (startsLikeLine(next, '2')) return QStringLiteral("line 1 is missing");
    return QStringLiteral("the element lines are missing");
  };

  std::vector<ElementFileEntry> out;
  bool open = false;  // the last entry is lines that form no set: it takes what starts none
  for (qsizetype i = 0; i < n;) {
    if (startsSet(i)) {
      ElementFileEntry e;
      e.name = elementNameLine(lines[i]);
      e.firstLine = static_cast<int>(i + 1);
      e.line1 = lines[i + 1];
      e.text = lines[i] + lines[i + 1];
      i += 2;
      if (i < n && startsLikeLine(at(i), '2') && !startsSet(i)) {
        e.line2 = lines[i];
        e.text += lines[i];
        ++i;
        open = false;
      } else {
        e.problem = QStringLiteral("line 2 is missing");
        // From here the entry gathers the lines after it that are neither a name nor the start of
        // a set, so that they are kept too.
        open = true;
      }
      out.push_back(std::move(e));
      continue;
    }
    const QByteArray& line = at(i);
    if (line.trimmed().isEmpty()) {  // blank lines go with the lines they stand among
      if (open) out.back().text += lines[i];
      ++i;
      continue;
    }
    // A line that starts like an element line is never a name, however short it was cut.
    const bool elementLike = startsLikeLine(line, '1') || startsLikeLine(line, '2');
    const QString name = elementLike ? QString() : elementNameLine(lines[i]);
    // A name opens a new entry, and so does the first stray line after a whole set. Nameless lines
    // that follow one another therefore share one entry.
    if (!open || !name.isEmpty()) {
      ElementFileEntry e;
      e.name = name;
      e.firstLine = static_cast<int>(i + 1);
      e.problem = name.isEmpty() ? QStringLiteral("no name line precedes these lines") : problemAfterName(i);
      out.push_back(std::move(e));
      open = true;
    }
    out.back().text += lines[i];
    ++i;
  }
  // The file's last line may lack its line feed; adding one keeps whatever is written after the
  // entry from running into it.
  for (ElementFileEntry& e : out)
    if (!e.text.endsWith('\n')) e.text += '\n';
  return out;
}

bool elementFileCutShort(const QByteArray& bytes, const std::vector<ElementFileEntry>& entries) {
  if (bytes.isEmpty() || bytes.endsWith('\n') || entries.empty() || entries.back().name.isEmpty()) return false;
  const ElementFileEntry& last = entries.back();
  if (!last.line1.isEmpty() && last.line2.isEmpty()) return true;  // line 2 is missing
  QByteArray lastLine;
  int lines = 0;
  for (const QByteArray& line : last.text.split('\n')) {
    const QByteArray cut = stripped(line);
    // Skips blank lines, among them the empty piece that split leaves after the final line feed.
    if (cut.trimmed().isEmpty()) continue;
    lastLine = cut;
    ++lines;
  }
  if (lines <= 1) return true;  // the name alone
  return (startsLikeLine(lastLine, '1') || startsLikeLine(lastLine, '2')) && lastLine.size() < 69;
}

QString refusedElementSetsText(const std::vector<RefusedElementSet>& refused, int listed) {
  const int count = static_cast<int>(refused.size());
  QString text = count == 1 ? QStringLiteral("1 element set was not loaded:")
                            : QStringLiteral("%1 element sets were not loaded:").arg(count);
  // With 15 refused sets and a limit of 12, twelve are named and the closing line says "and 3
  // more".
  for (int i = 0; i < count && i < listed; ++i)
    text += QStringLiteral("\n%1: %2").arg(refused[static_cast<size_t>(i)].label, refused[static_cast<size_t>(i)].problem);
  if (count > listed) text += QStringLiteral("\n... and %1 more, named in the debug log").arg(count - listed);
  return text;
}

}  // namespace zm
