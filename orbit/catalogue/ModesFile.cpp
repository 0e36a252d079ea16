/*
 * Reads, merges and writes the text file of satellite modes, where a block starts with the
 * "Satellite:" key and its rows hold tab-separated fields. splitModeBlocks cuts the text at that
 * key, parseModeBlock turns a piece into a mode, and writeMode produces the same layout again. The
 * "Channel:" row creates the channels and later rows fill them by position, so it must come first.
 * ModesCatalogue keeps a list for the order and an index by upper-case name for lookup, and add
 * and clear change both together. readAllModes also notes whether the user's file was unreadable,
 * which writeModeFile heeds before it overwrites anything.
 */
#include "orbit/catalogue/ModesFile.h"

#include "foundation/FileHelpers.h"
#include "platform/log.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringConverter>

#include <algorithm>
#include <cmath>
#include <limits>

namespace zm {

namespace {

const QString kBlockKey = QStringLiteral("Satellite:");

// Tabs and line breaks would split fields or lines; "Satellite:" would open a block.
QString storable(QString text) {
  text.replace(QLatin1Char('\t'), QLatin1Char(' '));
  text.replace(QLatin1Char('\n'), QLatin1Char(' '));
  text.replace(QLatin1Char('\r'), QLatin1Char(' '));
  text.replace(kBlockKey, QStringLiteral("Satellite"));
  return text;
}

QString trimBlanksAndTabs(const QString& text) {
  qsizetype b = 0, e = text.size();
  while (b < e && (text[b] == QLatin1Char(' ') || text[b] == QLatin1Char('\t'))) ++b;
  while (e > b && (text[e - 1] == QLatin1Char(' ') || text[e - 1] == QLatin1Char('\t'))) --e;
  return text.mid(b, e - b);
}

QString leftJustified(const QString& text, int width) { return text.leftJustified(width, QLatin1Char(' ')); }
QString fixed(double v, int decimals) { return QString::number(v, 'f', decimals); }

// Out-of-range values would make the conversion undefined: they stop at the ends of int.
int leadingInteger(const QString& field) {
  // Going through a double lets "12.7" give 12 and "1e3" give 1000. leadingNumber returns a finite
  // value or 0, so the clamp does not meet a NaN.
  const double v = leadingNumber(field);
  return static_cast<int>(std::clamp(v, static_cast<double>(std::numeric_limits<int>::min()),
                                     static_cast<double>(std::numeric_limits<int>::max())));
}

using ChannelSetter = void (*)(ChannelObject&, const QString&);

struct ChannelKey {
  const char* key;
  ChannelSetter set;
};

// The colon belongs to the key, so no key here is the start of another and the order of the table
// does not matter. A key added here is known at once to applyLine and to the test for a cut file,
// but writeMode needs its own row for it.
const ChannelKey kChannelKeys[] = {
    {"Uplink:", [](ChannelObject& c, const QString& f) { c.uplink = leadingNumber(f); }},
    {"Downlink:", [](ChannelObject& c, const QString& f) { c.downlink = leadingNumber(f); }},
    {"CMode:", [](ChannelObject& c, const QString& f) { c.cMode = trimBlanksAndTabs(f); }},
    {"Beacon:", [](ChannelObject& c, const QString& f) { c.beacon = leadingNumber(f); }},
    {"Tone:", [](ChannelObject& c, const QString& f) { c.tone = leadingNumber(f); }},
    {"CTone:", [](ChannelObject& c, const QString& f) { c.cTone = leadingNumber(f); }},
    {"TxVrtrUp:", [](ChannelObject& c, const QString& f) { c.txVrtrUp = leadingNumber(f); }},
    {"TxVrtrDn:", [](ChannelObject& c, const QString& f) { c.txVrtrDn = leadingNumber(f); }},
    {"BeamUp:", [](ChannelObject& c, const QString& f) { c.beamUp = leadingNumber(f); }},
    {"BeamDwn:", [](ChannelObject& c, const QString& f) { c.beamDwn = leadingNumber(f); }},
};

// Serves the test for a cut file; applyLine names the same keys itself, so a new one has to be
// added in both places.
const char* const kModeKeys[] = {"TrackHours:", "SpeakName:", "BLat:", "BLon:", "StartMA:", "EndMA:", "Enabled:", "Priority:"};

// The key a line starts with; nullptr for a line the reader ignores.
const char* keyOfLine(const QString& line) {
  if (line.startsWith(QLatin1String("Channel:"))) return "Channel:";
  for (const ChannelKey& key : kChannelKeys)
    if (line.startsWith(QLatin1String(key.key))) return key.key;
  for (const char* key : kModeKeys)
    if (line.startsWith(QLatin1String(key))) return key;
  return nullptr;
}

bool channelValueKey(const char* key) {
  // Compares the characters, not the pointers, since equal literals need not share an address.
  return std::any_of(std::begin(kChannelKeys), std::end(kChannelKeys),
                     [key](const ChannelKey& k) { return qstrcmp(k.key, key) == 0; });
}

bool textKey(const char* key) {
  // These values are free text and may well end in "e" or "-", so numberCut must not judge them.
  for (const char* text : {"Channel:", "CMode:", "TrackHours:", "SpeakName:"})
    if (qstrcmp(text, key) == 0) return true;
  return false;
}

// A line that is the start of a key but not the whole of it ("Prio", "Satell").
bool partOfAKey(const QString& line) {
  auto cuts = [&line](const char* key) {
    const QLatin1String k(key);
    // An empty line would pass as the start of any key; modesTextCutShort rules blank lines out
    // before it asks.
    return line.size() < k.size() && k.startsWith(line);
  };
  if (cuts("Satellite:") || cuts("Channel:")) return true;
  for (const ChannelKey& key : kChannelKeys)
    if (cuts(key.key)) return true;
  return std::any_of(std::begin(kModeKeys), std::end(kModeKeys), cuts);
}

// A number that stops after its sign, its point or its exponent mark.
bool numberCut(const QString& field) {
  const QString t = trimBlanksAndTabs(field);
  // "435." and "1.2e" count as cut. "435.1" does not, since nothing shows whether more digits were
  // to follow.
  return !t.isEmpty() && QStringLiteral("+-.eE").contains(t.back());
}

// The bytes end inside a UTF-8 character.
bool endsInsideCharacter(const QByteArray& bytes) {
  // Four bytes are enough to look back, as no UTF-8 character is longer.
  for (qsizetype back = 1; back <= 4 && back <= bytes.size(); ++back) {
    const auto c = static_cast<unsigned char>(bytes[bytes.size() - back]);
    if ((c & 0xC0) == 0x80) continue;  // a continuation byte: look further back
    // The lead byte tells the length: 0xE2 announces three bytes, so when it stands second from
    // the end one byte is missing and the answer is true.
    const qsizetype length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
    return length > back;
  }
  return false;
}

void applyLine(ModeObject& mode, const QString& line) {
  if (line.startsWith(QLatin1String("Channel:"))) {
    const QStringList fields = line.split(QLatin1Char('\t'));
    // A second "Channel:" row in a block starts afresh and drops the values read into the earlier
    // channels.
    mode.channels.clear();
    // Field 0 is the key itself; the channel names begin after the first tab.
    for (qsizetype k = 1; k < fields.size(); ++k)
      mode.channels.push_back(std::make_shared<ChannelObject>(trimBlanksAndTabs(fields[k])));
    return;
  }
  for (const ChannelKey& key : kChannelKeys) {
    if (!line.startsWith(QLatin1String(key.key))) continue;
    const QStringList fields = line.split(QLatin1Char('\t'));
    // Field k belongs to channel k - 1. Surplus fields are ignored, channels without a field keep
    // their value, and a row that comes before the "Channel:" row finds no channels and has no
    // effect.
    for (qsizetype k = 1; k < fields.size() && static_cast<size_t>(k) <= mode.channels.size(); ++k)
      key.set(*mode.channels[static_cast<size_t>(k - 1)], fields[k]);
    return;
  }
  // What is left still holds the blanks and the tab that writeMode puts after the key; trimming
  // removes them, and leadingNumber skips them.
  auto rest = [&line](const char* key) { return line.mid(static_cast<qsizetype>(qstrlen(key))); };
  if (line.startsWith(QLatin1String("TrackHours:"))) {
    mode.trackHours = trimBlanksAndTabs(rest("TrackHours:"));
    mode.fixTrackHours();
  } else if (line.startsWith(QLatin1String("SpeakName:"))) {
    mode.speakName = trimBlanksAndTabs(rest("SpeakName:"));
  } else if (line.startsWith(QLatin1String("BLat:"))) {
    mode.blat = leadingNumber(rest("BLat:"));
  } else if (line.startsWith(QLatin1String("BLon:"))) {
    mode.blon = leadingNumber(rest("BLon:"));
  } else if (line.startsWith(QLatin1String("StartMA:"))) {
    mode.startMA = leadingInteger(rest("StartMA:"));
  } else if (line.startsWith(QLatin1String("EndMA:"))) {
    mode.endMA = leadingInteger(rest("EndMA:"));
  } else if (line.startsWith(QLatin1String("Enabled:"))) {
    mode.enabled = leadingInteger(rest("Enabled:")) != 0;
  } else if (line.startsWith(QLatin1String("Priority:"))) {
    mode.priority = leadingInteger(rest("Priority:"));
  }
}

QString readUtf8File(const QString& path, bool* valid = nullptr) {
  QFile file(path);
  // A file that cannot be opened gives the same empty text as an empty file; only valid tells the
  // two apart.
  if (!file.open(QIODevice::ReadOnly)) {
    if (valid) *valid = false;
    return {};
  }
  const QByteArray bytes = file.readAll();
  auto decoder = QStringDecoder(QStringDecoder::Utf8);
  const QString text = decoder(bytes);
  if (valid) *valid = !decoder.hasError();
  return text;
}

}  // namespace

double leadingNumber(const QString& field) {
  // Takes the number at the start and ignores the rest: "435.3 MHz" gives 435.3, "1.2e" gives 1.2
  // because an exponent without digits is not part of the match, and "abc" gives 0.
  static const QRegularExpression number(QStringLiteral("^[ \\t]*([+-]?(?:\\d+\\.?\\d*|\\.\\d+)(?:[eE][+-]?\\d+)?)"));
  const QRegularExpressionMatch m = number.match(field);
  if (!m.hasMatch()) return 0;
  bool ok = false;
  const double v = m.captured(1).toDouble(&ok);
  // A number too large for a double, such as "1e999", becomes 0 instead of infinity.
  return ok && std::isfinite(v) ? v : 0;
}

// The first piece is the text before the first key. It is empty when the file starts with that
// key, and parseModeBlock returns null for it; the later pieces start with the satellite's name.
QStringList splitModeBlocks(const QString& text) { return text.split(kBlockKey); }

bool modesTextCutShort(const QString& text) {
  if (!text.contains(kBlockKey)) return false;  // no modes file at all: not cut, but unreadable
  if (text.endsWith(QLatin1Char('\n'))) return false;
  // The text can stop only in its last block, so the earlier ones are not looked at.
  const QString piece = splitModeBlocks(text).constLast();
  const qsizetype lastBreak = piece.lastIndexOf(QLatin1Char('\n'));
  if (lastBreak < 0) return true;  // the text ends in a block's name
  QString line = piece.mid(lastBreak + 1);
  if (line.endsWith(QLatin1Char('\r'))) line.chop(1);
  if (trimBlanksAndTabs(line).isEmpty()) return false;
  // Has to come before keyOfLine: half a key matches no key and would pass as a line the reader
  // ignores.
  if (partOfAKey(line)) return true;
  const char* key = keyOfLine(line);
  if (!key) return false;  // a line the reader passes over
  if (channelValueKey(key)) {
    // One field per channel of the block as read up to this line.
    const ModePtr before = parseModeBlock(piece.left(lastBreak));
    const qsizetype channels = before ? static_cast<qsizetype>(before->channels.size()) : 0;
    // Without channels applyLine drops the row, so a cut in it loses nothing.
    if (channels == 0) return false;
    const QStringList fields = line.split(QLatin1Char('\t'));
    // The key takes the first field, so three channels need four fields; "Uplink:" with two
    // numbers after it then counts as cut.
    if (fields.size() - 1 < channels) return true;
    // The field of the last channel; anything behind it is not read and so cannot matter.
    const QString& last = fields[channels];
    return trimBlanksAndTabs(last).isEmpty() || (!textKey(key) && numberCut(last));
  }
  const QString value = line.mid(static_cast<qsizetype>(qstrlen(key)));
  // A "Channel:" row is judged here too, as it is not one of kChannelKeys; with no name after the
  // key it counts as cut.
  if (trimBlanksAndTabs(value).isEmpty()) return true;
  return !textKey(key) && numberCut(value);
}

ModePtr parseModeBlock(const QString& piece) {
  const QStringList lines = piece.split(QLatin1Char('\n'));
  const QString name = trimBlanksAndTabs(lines.isEmpty() ? QString() : lines.first());
  // A block without a name yields null, which parseModeArray neither counts nor stores.
  if (name.isEmpty() || name == QLatin1String("(null)")) return nullptr;
  auto mode = std::make_shared<ModeObject>(name);
  for (qsizetype i = 1; i < lines.size(); ++i) {
    QString line = lines[i];
    if (line.endsWith(QLatin1Char('\r'))) line.chop(1);
    if (!line.isEmpty()) applyLine(*mode, line);
  }
  return mode;
}

QString writeMode(const ModeObject& mode) {
  QString out = QStringLiteral("Satellite:\t") + storable(mode.satellite_name) + QLatin1Char('\n');
  // Writes one field per channel in the order of the list, the same order by which applyLine
  // assigns them on reading. The blanks after a key's colon only align the columns and do not
  // disturb the match on its start.
  auto row = [&](const char* key, auto format) {
    out += QLatin1String(key);
    for (const ChannelPtr& c : mode.channels) out += QLatin1Char('\t') + format(*c);
    out += QLatin1Char('\n');
  };
  row("Channel: ", [](const ChannelObject& c) { return leftJustified(storable(c.channelName), 10); });
  row("Uplink:  ", [](const ChannelObject& c) { return fixed(c.uplink, 6); });
  row("Downlink:", [](const ChannelObject& c) { return fixed(c.downlink, 6); });
  row("CMode:   ", [](const ChannelObject& c) { return leftJustified(storable(c.cMode), 10); });
  row("Beacon:  ", [](const ChannelObject& c) { return fixed(c.beacon, 6); });
  row("Tone:    ", [](const ChannelObject& c) { return fixed(c.tone, 1); });
  row("CTone:   ", [](const ChannelObject& c) { return fixed(c.cTone, 1); });
  row("TxVrtrUp: ", [](const ChannelObject& c) { return fixed(c.txVrtrUp, 6); });
  row("TxVrtrDn: ", [](const ChannelObject& c) { return fixed(c.txVrtrDn, 6); });
  row("BeamUp:   ", [](const ChannelObject& c) { return leftJustified(fixed(c.beamUp, 2), 10); });
  row("BeamDwn:  ", [](const ChannelObject& c) { return leftJustified(fixed(c.beamDwn, 2), 10); });
  const QString hours = fixedTrackHours(mode.trackHours);
  if (!hours.isEmpty()) out += QStringLiteral("TrackHours:\t") + hours + QLatin1Char('\n');
  if (!mode.speakName.isEmpty()) out += QStringLiteral("SpeakName:\t") + storable(mode.speakName) + QLatin1Char('\n');
  // One coordinate other than 0 is enough to write both lines; with both at 0 neither is written.
  if (mode.blat != 0 || mode.blon != 0)
    out += QStringLiteral("BLat:    \t") + fixed(mode.blat, 6) + QStringLiteral("\nBLon:    \t") + fixed(mode.blon, 6) +
           QLatin1Char('\n');
  if (mode.startMA != 0 && mode.endMA != 0)
    out += QStringLiteral("StartMA: \t%1\nEndMA:   \t%2\n").arg(mode.startMA).arg(mode.endMA);
  out += QStringLiteral("Enabled:\t%1\n").arg(mode.enabled ? 1 : 0);
  out += QStringLiteral("Priority:\t%1\n").arg(mode.priority);
  // parseModeBlock skips this blank line. It also makes the whole file end in a line feed, which
  // modesTextCutShort takes as the sign of a complete one.
  out += QLatin1Char('\n');
  return out;
}

ModePtr ModesCatalogue::findSatMode(const QString& name) const {
  if (name.isEmpty()) return nullptr;
  // The name is turned to upper case as in add, so "ao-7" finds "AO-7"; an unknown name gives
  // null.
  return index_.value(name.toUpper());
}

void ModesCatalogue::add(const ModePtr& mode) {
  if (!mode) return;
  const QString key = mode->satellite_name.toUpper();
  // Inserting replaces just the index entry, so the earlier mode of that name has to be taken out
  // of the list by hand. The new one goes to the end, whatever place the old one had.
  if (ModePtr old = index_.value(key)) modes_.erase(std::remove(modes_.begin(), modes_.end(), old), modes_.end());
  modes_.push_back(mode);
  index_.insert(key, mode);
}

void ModesCatalogue::clear() {
  modes_.clear();
  index_.clear();
}

void ModesCatalogue::sort() {
  // Only the list is reordered; the index holds the modes themselves and no positions, so it stays
  // valid. Modes that compare equal keep their order.
  std::stable_sort(modes_.begin(), modes_.end(),
                   [](const ModePtr& a, const ModePtr& b) { return a->sortBySatelliteName(*b); });
}

int ModesCatalogue::parseModeArray(const QStringList& pieces, bool takeNewer) {
  int count = 0;
  for (const QString& piece : pieces) {
    ModePtr mode = parseModeBlock(piece);
    if (!mode) continue;
    // Counts the blocks that could be read, including those the next line then passes over.
    ++count;
    // For a name that occurs twice the first block stays when takeNewer is false, and the last one
    // wins when it is true.
    if (findSatMode(mode->satellite_name) && !takeNewer) continue;
    add(mode);
  }
  return count;
}

int ModesCatalogue::readAllModes(const QString& userModesPath, const QString& dataPath, const QString& resourcesPath) {
  clear();
  // Reset on every load, so that a user file repaired in the meantime can be written again.
  damagedUserFile_ = false;
  userModesPath_ = userModesPath;
  QString path;
  // The order sets the precedence: the user's file, then the data folder, then the resources. The
  // first readable one is taken alone; the files are not combined.
  for (const QString& candidate : {userModesPath, dataPath + QStringLiteral("/mode.dat"),
                                   resourcesPath + QStringLiteral("/mode.dat")}) {
    const QFileInfo info(candidate);
    if (!candidate.isEmpty() && info.isFile() && info.isReadable()) {
      path = candidate;
      break;
    }
  }
  logLine(QStringLiteral("readAllModes:modePath:%1").arg(path));
  bool valid = true;
  QByteArray bytes;
  if (!path.isEmpty()) {
    QFile file(path);
    if (file.open(QIODevice::ReadOnly))
      bytes = file.readAll();
    else
      valid = false;
  }
  // Only the user's own file is tested for a cut. The second condition matters when no file was
  // found, since both paths may then be empty and equal.
  if (path == userModesPath && !path.isEmpty()) {
    const QString read = QString::fromUtf8(bytes);
    if (modesTextCutShort(read) || (read.contains(kBlockKey) && endsInsideCharacter(bytes))) {
      // Cut short by a full disk or a size limit: keep the operator's text beside it before anything
      // rewrites it, and leave out the last line, which stops inside a field.
      keepCutFileCopy(path, QStringLiteral("readAllModes"), QStringLiteral("Modes File"));
      // Keeps everything up to and including the last line feed. Without any, lastIndexOf gives -1
      // and nothing is left.
      bytes.truncate(bytes.lastIndexOf('\n') + 1);
    }
  }
  auto decoder = QStringDecoder(QStringDecoder::Utf8);
  const QString text = decoder(bytes);
  if (decoder.hasError()) valid = false;
  // A user file that is not text or holds no block at all is not read, and is kept as it is.
  if (path == userModesPath && !path.isEmpty() &&
      (!valid || (!text.trimmed().isEmpty() && !text.contains(kBlockKey)))) {
    // Makes writeModeFile refuse this path, so the modes in memory cannot replace text that was
    // not read. An empty user file does not get here: it counts as zero modes and may be
    // rewritten.
    damagedUserFile_ = true;
    logLine(QStringLiteral("readAllModes:%1 is not a modes file; it is kept and not rewritten").arg(path));
    logf("readAllModes:numModesRead:%d", 0);
    return 0;
  }
  const int count = parseModeArray(splitModeBlocks(text), false);
  logf("readAllModes:numModesRead:%d", count);
  return count;
}

int ModesCatalogue::mergeModes(const QString& path) {
  // Merged blocks replace modes of the same name. A file that cannot be opened gives empty text,
  // so the count is 0 and no mode changes.
  const int count = parseModeArray(splitModeBlocks(readUtf8File(path)), true);
  sort();
  return count;
}

bool ModesCatalogue::writeModeFile(const QString& path, TellOperator tell) const {
  // An empty catalogue is not written, so it cannot wipe out a file that still holds modes.
  if (modes_.empty()) {
    logLine("writeModeFile:no modes");
    return false;
  }
  // Comparing as QFileInfo recognises the same file under another spelling of its path. Writing to
  // a different path stays possible.
  if (damagedUserFile_ && QFileInfo(path) == QFileInfo(userModesPath_)) {
    logLine(QStringLiteral("writeModeFile:not overwriting %1, which could not be read").arg(path));
    return false;
  }
  QString text;
  int blocks = 0;
  for (const ModePtr& mode : modes_) {
    // A mode without a name is left out, because parseModeBlock would refuse its block on the next
    // read.
    if (!mode || mode->satellite_name.isEmpty()) continue;
    text += writeMode(*mode);
    ++blocks;
  }
  if (!saveOperatorFile(path, text.toUtf8(), QStringLiteral("writeModeFile"), tell)) return false;
  logf("writeModeFile: %d modes written", blocks);
  return true;
}

}  // namespace zm
