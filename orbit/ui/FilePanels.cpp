/*
 * Gets a file path from the installed responder when there is one, and otherwise from a
 * QFileDialog. Both ways end in the same onChosen callback, which is skipped for an empty path.
 * With a responder the callback runs before openFilePanel returns; with a dialog it runs later,
 * from the event loop.
 */
#include "orbit/ui/FilePanels.h"

#include "platform/log.h"
#include "platform/paths.h"

#include <QFileDialog>

namespace zm::ui {

namespace {

// The function-local static is built on first use, so it exists even if a responder is set during
// static initialisation.
FilePanelResponder& responder() {
  static FilePanelResponder r;
  return r;
}

}  // namespace

void setFilePanelResponder(FilePanelResponder r) { responder() = std::move(r); }

void openFilePanel(QWidget* parent, const FilePanelRequest& request, std::function<void(const QString& path)> onChosen) {
  logLine(QStringLiteral("filePanel:%1").arg(request.title));
  if (const FilePanelResponder& answer = responder()) {
    const QString path = answer(request);
    if (!path.isEmpty() && onChosen) onChosen(path);
    return;
  }
  auto* panel = new QFileDialog(parent, request.title);
  panel->setAttribute(Qt::WA_DeleteOnClose);
  panel->setOption(QFileDialog::DontUseNativeDialog);
  panel->setDirectory(paths::documents());
  if (request.save) {
    panel->setAcceptMode(QFileDialog::AcceptSave);
    panel->setFileMode(QFileDialog::AnyFile);
    if (!request.nameLabel.isEmpty()) panel->setLabelText(QFileDialog::FileName, request.nameLabel);
    panel->selectFile(request.proposedName);
  } else {
    panel->setAcceptMode(QFileDialog::AcceptOpen);
    panel->setFileMode(QFileDialog::ExistingFile);
  }
  if (!request.button.isEmpty()) panel->setLabelText(QFileDialog::Accept, request.button);
  panel->setToolTip(request.message);
  panel->setWindowFlag(Qt::WindowStaysOnTopHint);
  // open() returns at once, so the callback is captured by value.
  QObject::connect(panel, &QFileDialog::fileSelected, panel, [onChosen](const QString& path) {
    if (onChosen && !path.isEmpty()) onChosen(path);
  });
  panel->open();
}

}  // namespace zm::ui
