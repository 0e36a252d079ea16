#pragma once
// The save panel of a predictions file: the documents folder, the proposed name, kept above the
// window that asks; it deletes itself when closed. The caller connects fileSelected and opens it.

#include <QString>

class QFileDialog;
class QWidget;

namespace zm::ui {

QFileDialog* makePredictionsSavePanel(QWidget* parent, const QString& title, const QString& proposedName);

}  // namespace zm::ui
