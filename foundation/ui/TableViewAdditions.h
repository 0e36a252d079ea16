#pragma once
// One font for every cell of a table, with rows sized to it.

#include <QtGlobal>

class QFont;
class QTableView;

namespace zm::ui {

// Row height for a font: ceil(ascender) - floor(descender) + 5, with the descender below the baseline
// negative.
int tableRowHeight(qreal ascender, qreal descender);

// Sets the font of every cell (the headers keep theirs), fixes the rows to tableRowHeight of the font
// and redraws. A missing font only logs.
void setTableFont(QTableView* table, const QFont* font);

}  // namespace zm::ui
