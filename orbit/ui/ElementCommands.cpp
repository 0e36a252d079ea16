/*
 * Builds the element and modes menu entries as QActions and passes what the operator triggers to
 * the download controller or to the orbit controller reached through it. The file commands fill a
 * FilePanelRequest and give openFilePanel a callback, so the import or export happens once a path
 * is chosen, which may be after the command has returned. The order of calls in the constructor is
 * the order of the menu, because each action and separator is appended to actions_ as it is made.
 */
#include "orbit/ui/ElementCommands.h"

#include "shell/SettingsLimits.h"
#include "shell/AppShell.h"
#include "orbit/control/ElementDownloadController.h"
#include "orbit/control/OrbitController.h"
#include "orbit/ui/FilePanels.h"
#include "platform/defaults.h"
#include "platform/log.h"

#include <QAction>
#include <QLabel>
#include <QPointer>

namespace zm {

ElementCommands::ElementCommands(AppShell& shell, QWidget* dialogParent, ElementDownloadController& downloads)
    : shell_(shell), dialogParent_(dialogParent), downloads_(downloads) {
  addSeparator();
  importMerge_ = addAction(tr("Import Keps (Merge)…"), "importKepsMergeAction");
  connect(importMerge_, &QAction::triggered, this, [this] { importKeps(false); });
  importOverwrite_ = addAction(tr("Import Keps (Overwrite)…"), "importKepsOverwriteAction");
  connect(importOverwrite_, &QAction::triggered, this, [this] { importKeps(true); });
  exportKeps_ = addAction(tr("Export Keps…"), "exportKepsAction");
  connect(exportKeps_, &QAction::triggered, this, [this] { exportKeps(); });
  addSeparator();
  downloadAmsat_ = addAction(tr("Download Keps from AMSAT"), "downloadAmsatAction");
  // The tag travels in the action's data and is read back when the action is triggered, so the
  // number set here alone decides which source startDownloadingURL is asked for.
  downloadAmsat_->setData(3);
  connect(downloadAmsat_, &QAction::triggered, this, [this] { startDownloadingURL(downloadAmsat_->data().toInt()); });
  downloadCelestrak_ = addAction(tr("Download Keps from Celestrak"), "downloadCelestrakAction");
  downloadCelestrak_->setData(4);
  connect(downloadCelestrak_, &QAction::triggered, this,
          [this] { startDownloadingURL(downloadCelestrak_->data().toInt()); });
  autoUpdate_ = addAction(tr("Update Keps at Start-up and Midnight"), "autoUpdateKepsCheckBox");
  autoUpdate_->setCheckable(true);
  // The current state is set before toggled is connected. In the other order, a switch that starts
  // on would be reported to the controller as if the operator had just changed it.
  autoUpdate_->setChecked(downloads.autoUpdateKeps());
  connect(autoUpdate_, &QAction::toggled, this, [this](bool on) { downloads_.autoUpdateKepsCheckBoxChanged(on); });
  chooseSource_ = addAction(tr("Keps Update Source…"), "chooseAutoUpdateKepsSourceAction");
  connect(chooseSource_, &QAction::triggered, this, [this] { downloads_.chooseAutoUpdateKepsSource(); });
  addSeparator();
  importModes_ = addAction(tr("Import Modes…"), "importModesAction");
  connect(importModes_, &QAction::triggered, this, [this] { importModes(); });
  exportModes_ = addAction(tr("Export Modes…"), "exportModesAction");
  connect(exportModes_, &QAction::triggered, this, [this] { exportModes(); });
  defaultModes_ = addAction(tr("Restore Default Modes and Keps…"), "defaultModesAction");
  connect(defaultModes_, &QAction::triggered, this, [this] { defaultModes(); });

  // The label is a child of dialogParent, not of this object, so destroying the commands does not
  // delete it.
  kepsDate_ = new QLabel(dialogParent);
  kepsDate_->setObjectName("keps_date");
  kepsDate_->setToolTip(tr("Where and when the elements came from"));
  // The setting is read once, at construction; this class does not touch the text again.
  kepsDate_->setText(textSetting(shell.defaults, "site_keps_date"));
}

ElementCommands::~ElementCommands() = default;

// The action is a child of this object and is deleted with it. The object name stays the same in
// every language, unlike the translated title.
QAction* ElementCommands::addAction(const QString& title, const char* objectName) {
  auto* action = new QAction(title, this);
  action->setObjectName(objectName);
  actions_.append(action);
  return action;
}

void ElementCommands::addSeparator() {
  auto* separator = new QAction(this);
  separator->setSeparator(true);
  actions_.append(separator);
}

// With a real panel the callback runs after this method has returned, so this object must still
// exist when the operator confirms. overWrite is captured by value for the same reason.
void ElementCommands::importKeps(bool overWrite) {
  ui::FilePanelRequest request;
  request.title = overWrite ? QStringLiteral("Zelmora Keps Import (Overwrite)") : QStringLiteral("Zelmora Keps Import (Merge)");
  request.button = overWrite ? QStringLiteral("Overwrite existing Keps") : QStringLiteral("Merge with existing Keps");
  ui::openFilePanel(dialogParent_, request, [this, overWrite](const QString& path) {
    const int count = downloads_.orbit().importKeps(path, overWrite);
    // The path is substituted last: a file name containing %1 would otherwise be taken for a
    // placeholder by the next arg call.
    logLine(QStringLiteral("importKeps:%1 %2 element sets from %3")
                .arg(overWrite ? QStringLiteral("overwrite") : QStringLiteral("merge"))
                .arg(count)
                .arg(path));
  });
}

void ElementCommands::exportKeps() {
  ui::FilePanelRequest request;
  request.save = true;
  request.title = QStringLiteral("Zelmora TLE Export");
  request.message = QStringLiteral("Export Satellite Keplerian Elements to");
  request.nameLabel = QStringLiteral("Create Keps File:");
  request.button = QStringLiteral("Export");
  request.proposedName = QStringLiteral("Zelmora Kepler.dat");
  ui::openFilePanel(dialogParent_, request, [this](const QString& path) { downloads_.orbit().exportKeps(path); });
}

// No button text is given, so openFilePanel leaves the dialog's own label on the confirming
// button.
void ElementCommands::importModes() {
  ui::FilePanelRequest request;
  request.title = QStringLiteral("Zelmora Modes Import");
  ui::openFilePanel(dialogParent_, request, [this](const QString& path) {
    const int count = downloads_.orbit().importModes(path);
    logLine(QStringLiteral("importModes:%1 mode blocks from %2").arg(count).arg(path));
  });
}

void ElementCommands::exportModes() {
  ui::FilePanelRequest request;
  request.save = true;
  request.title = QStringLiteral("Zelmora Mode Export");
  request.message = QStringLiteral("Export Satellite Modes to");
  request.nameLabel = QStringLiteral("Create Mode File:");
  request.button = QStringLiteral("Export");
  request.proposedName = QStringLiteral("Zelmora Modes.txt");
  ui::openFilePanel(dialogParent_, request, [this](const QString& path) {
    // Only a false result is logged. A cancelled panel does not reach this call, so it leaves no
    // such line.
    if (!downloads_.orbit().exportModes(path)) logLine(QStringLiteral("exportModes:nothing written to %1").arg(path));
  });
}

void ElementCommands::defaultModes() { downloads_.orbit().defaultModes(); }

void ElementCommands::startDownloadingURL(int tag) { downloads_.startDownloadingURL(tag); }

// The caller owns the result and has to keep it for as long as a menu shows the actions, because
// they are deleted with it.
std::unique_ptr<ElementCommands> attachElementCommands(AppShell& shell, QWidget* dialogParent,
                                                       ElementDownloadController& downloads) {
  return std::make_unique<ElementCommands>(shell, dialogParent, downloads);
}

}  // namespace zm
