#pragma once
// The open and save panels of the element and modes commands. They go through this small service so
// that tests can answer them: while a responder is set no panel shows and the responder's path is
// taken at once (empty: the operator cancelled).

#include <QString>

#include <functional>

class QWidget;

namespace zm::ui {

struct FilePanelRequest {
  bool save = false;      // a save panel (else an open panel for one existing file)
  QString title;          // the window title
  QString message;        // the line above the file list
  QString nameLabel;      // the name field's label (save panels)
  QString button;         // the confirming button
  QString proposedName;   // the proposed file name (save panels)
};

using FilePanelResponder = std::function<QString(const FilePanelRequest& request)>;
void setFilePanelResponder(FilePanelResponder responder);

// Shows the panel above the parent without blocking the event loop; onChosen gets the path once the
// operator confirms, and is not called on cancel.
void openFilePanel(QWidget* parent, const FilePanelRequest& request, std::function<void(const QString& path)> onChosen);

}  // namespace zm::ui
