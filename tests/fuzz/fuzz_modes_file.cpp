// The modes file (the shipped one, the user's, an imported one): parsing, and the writer whose file
// must read back as the same mode lists.

#include "orbit/catalogue/ModesFile.h"
#include "tests/fuzz/FuzzSupport.h"

#include <QHash>
#include <QString>

using namespace zm;

namespace {

// The writer turns tabs and line breaks inside a name into blanks, and the reader trims blanks and
// tabs: the name a mode list has once written and read again.
QString storedName(QString name) {
  for (QChar c : {QLatin1Char('\t'), QLatin1Char('\r'), QLatin1Char('\n')}) name.replace(c, QLatin1Char(' '));
  qsizetype b = 0, e = name.size();
  while (b < e && name[b] == QLatin1Char(' ')) ++b;
  while (e > b && name[e - 1] == QLatin1Char(' ')) --e;
  return name.mid(b, e - b);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QString text = QString::fromUtf8(fuzz::bytesOf(data, size));
  ModesCatalogue catalogue;
  catalogue.parseModeArray(splitModeBlocks(text), true);
  catalogue.sort();

  static const QString path = fuzz::scratchPath("mode.dat");
  if (!catalogue.writeModeFile(path)) return 0;  // nothing with a name to write

  ModesCatalogue back;
  back.readAllModes(path, QString(), QString());
  // Of lists that share a stored name, the first in the file stands, as when the file is read.
  QHash<QString, size_t> expected;
  for (const ModePtr& mode : catalogue.satelliteModes()) {
    if (!mode || mode->satellite_name.isEmpty()) continue;
    const QString name = storedName(mode->satellite_name);
    if (name.isEmpty() || name == QLatin1String("(null)")) continue;
    if (!expected.contains(name.toUpper())) expected.insert(name.toUpper(), mode->channels.size());
  }
  for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
    const ModePtr again = back.findSatMode(it.key());
    ZM_FUZZ_CHECK(again != nullptr);
    ZM_FUZZ_CHECK(again->channels.size() == it.value());
  }
  ZM_FUZZ_CHECK(back.satelliteModes().size() == static_cast<size_t>(expected.size()));
  return 0;
}
