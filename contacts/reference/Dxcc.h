#pragma once
// One row of the DXCC prefix list, the answer of every entity lookup, and the process-wide snapshot of
// the entities by number that readers without access to the reference controller use (ADIF export).

#include <QHash>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>

namespace zm {

struct dxcc {
  QString prefix;      // a callsign prefix, or a whole callsign on an exception row
  QString basePrefix;  // getBaseCall of the prefix
  QString dxccEntity;  // entity name
  QString continent;
  QString ituZone;
  QString cqZone;
  QString dxccCode = QStringLiteral("0");  // entity number as written
  int32_t dxcc_numeric = 0;                // its leading digits
  bool exception = false;                  // whole-call exception row
};

using DxccRef = std::shared_ptr<const dxcc>;
using DxccByNumber = QHash<int, DxccRef>;

// One line of "dxcclist.dat" (tab-separated, an empty field keeps its place): nothing when it has fewer
// than six fields. The seventh field "E" (exactly) marks a whole-call exception.
std::optional<dxcc> parseDxccLine(const QString& line);

// The entities by number as the last prefix list load published them; nullptr before the first.
// Publishing also installs the continent lookup of the contact export (contacts/DxccLookup.h).
std::shared_ptr<const DxccByNumber> dxccDictionarySnapshot();
void publishDxccDictionary(std::shared_ptr<const DxccByNumber> dictionary);

}  // namespace zm
