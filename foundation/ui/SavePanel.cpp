/*
 * Builds and configures a save dialog and hands it back unopened, so showing it and acting on the
 * chosen file are left to the caller.
 */
#include "foundation/ui/SavePanel.h"

#include "platform/paths.h"

#include <QFileDialog>

namespace zm::ui {

QFileDialog* makePredictionsSavePanel(QWidget* parent, const QString& title, const QString& proposedName) {
  auto* panel = new QFileDialog(parent, title);
  panel->setAttribute(Qt::WA_DeleteOnClose);
  panel->setAcceptMode(QFileDialog::AcceptSave);
  panel->setFileMode(QFileDialog::AnyFile);
  // Qt's own dialog is used because the custom labels set below are not sure to appear in a
  // platform's native one.
  panel->setOption(QFileDialog::DontUseNativeDialog);
  panel->setLabelText(QFileDialog::FileName, QStringLiteral("Create File:"));
  panel->setLabelText(QFileDialog::Accept, QStringLiteral("Save"));
  panel->setToolTip(QStringLiteral("Save Predictions to File"));
  panel->setDirectory(paths::documents());
  panel->selectFile(proposedName);
  panel->setWindowFlag(Qt::WindowStaysOnTopHint);
  return panel;
}

}  // namespace zm::ui
