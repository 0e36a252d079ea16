/*
 * Gives a table's cells one font and sizes the rows from that font's metrics. The order matters:
 * header fonts are pinned before the table's font changes, and the row height is set through the
 * vertical header, which governs it.
 */
#include "foundation/ui/TableViewAdditions.h"

#include "platform/log.h"

#include <QFontMetricsF>
#include <QHeaderView>
#include <QTableView>

#include <algorithm>
#include <cmath>

namespace zm::ui {

// An ascender of 11.2 and a descender of -2.6 give 12 + 3 + 5 = 20.
int tableRowHeight(qreal ascender, qreal descender) {
  return static_cast<int>(std::ceil(ascender) - std::floor(descender)) + 5;
}

void setTableFont(QTableView* table, const QFont* font) {
  if (!table) return;
  if (!font) {
    logLine(QStringLiteral("setTableFont:%1 table font missing").arg(table->objectName()));
    return;
  }
  // Headers would otherwise inherit the table's font: pin the one they show now.
  for (QHeaderView* header : {table->horizontalHeader(), table->verticalHeader()}) {
    QFont pinned = header->font();
    // Marks every property as explicitly set, so none is taken from the parent.
    pinned.setResolveMask(QFont::AllPropertiesResolved);
    header->setFont(pinned);
  }
  table->setFont(*font);

  const QFontMetricsF metrics(*font);
  // Qt reports the descent as a positive distance, hence the minus sign.
  const int height = tableRowHeight(metrics.ascent(), -metrics.descent());
  QHeaderView* rows = table->verticalHeader();
  // The minimum is lowered first, as the header would otherwise raise a smaller default size to
  // it.
  rows->setMinimumSectionSize(std::min(rows->minimumSectionSize(), height));
  rows->setSectionResizeMode(QHeaderView::Fixed);
  rows->setDefaultSectionSize(height);
  table->viewport()->update();
}

}  // namespace zm::ui
