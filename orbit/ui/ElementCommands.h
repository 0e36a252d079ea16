#pragma once
// The operator's element and modes commands, for the main window's "Satellite" menu: element import
// (merge or overwrite) and export, the download from either element source, the automatic-update
// switch and its source, the modes import and export, and the restore of the shipped modes and
// elements; and the element-date field (keps_date) for the main window's status bar. The program
// places the commands and the field; panels and alerts go through their scripted services.

#include <QList>
#include <QObject>
#include <QString>

#include <memory>

class QAction;
class QLabel;
class QWidget;

namespace zm {

class AppShell;
class ElementDownloadController;

class ElementCommands : public QObject {
  Q_OBJECT
 public:
  // dialogParent: the window the file panels belong to.
  ElementCommands(AppShell& shell, QWidget* dialogParent, ElementDownloadController& downloads);
  ~ElementCommands() override;

  // importKepsMerge:, importKepsOverwrite: and importKeps: the open panel, then the load of a private
  // copy of the chosen file, the legend "Import" with the copy's time.
  void importKeps(bool overWrite);
  // exportKeps: the save panel "Zelmora TLE Export", then the catalogue written there.
  void exportKeps();
  // importModes: the open panel, then the merge; every satellite bound again, the main one kept.
  void importModes();
  // exportModes: the save panel "Zelmora Mode Export", then the modes written there.
  void exportModes();
  // defaultModes: after the confirming alert, the shipped modes and elements.
  void defaultModes();
  // startDownloadingURL: by tag (3 AMSAT, 4 CelesTrak), shown in alerts.
  void startDownloadingURL(int tag);

  // The menu's items in their order, the separators between the groups included.
  const QList<QAction*>& menuActions() const { return actions_; }
  QAction* importKepsMergeAction() const { return importMerge_; }
  QAction* importKepsOverwriteAction() const { return importOverwrite_; }
  QAction* exportKepsAction() const { return exportKeps_; }
  QAction* downloadAmsatAction() const { return downloadAmsat_; }
  QAction* downloadCelestrakAction() const { return downloadCelestrak_; }
  QAction* autoUpdateKepsCheckBox() const { return autoUpdate_; }
  QAction* chooseAutoUpdateKepsSourceAction() const { return chooseSource_; }
  QAction* importModesAction() const { return importModes_; }
  QAction* exportModesAction() const { return exportModes_; }
  QAction* defaultModesAction() const { return defaultModes_; }
  QLabel* keps_date() const { return kepsDate_; }

 private:
  QAction* addAction(const QString& title, const char* objectName);
  void addSeparator();

  AppShell& shell_;
  QWidget* dialogParent_;
  ElementDownloadController& downloads_;
  QList<QAction*> actions_;
  QAction* importMerge_ = nullptr;
  QAction* importOverwrite_ = nullptr;
  QAction* exportKeps_ = nullptr;
  QAction* downloadAmsat_ = nullptr;
  QAction* downloadCelestrak_ = nullptr;
  QAction* autoUpdate_ = nullptr;
  QAction* chooseSource_ = nullptr;
  QAction* importModes_ = nullptr;
  QAction* exportModes_ = nullptr;
  QAction* defaultModes_ = nullptr;
  QLabel* kepsDate_ = nullptr;
};

// Makes the commands and the element-date field, which shows the legend the downloads and imports
// set.
std::unique_ptr<ElementCommands> attachElementCommands(AppShell& shell, QWidget* dialogParent,
                                                       ElementDownloadController& downloads);

}  // namespace zm
