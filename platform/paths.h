#pragma once
// The one table that maps the program's folders to their Linux places (XDG base directories).
// Folder functions return absolute paths without a trailing slash and create nothing.

#include <QString>

namespace zm::paths {

QString home();
QString configHome();     // $XDG_CONFIG_HOME or ~/.config
QString dataHome();       // $XDG_DATA_HOME or ~/.local/share
QString stateHome();      // $XDG_STATE_HOME or ~/.local/state
QString cacheHome();      // $XDG_CACHE_HOME or ~/.cache
QString documents();      // $XDG_DOCUMENTS_DIR, the user-dirs file, or ~/Documents

QString settingsFolder();          // <config>/brambleworks (settings domains, user element and modes files)
QString settingsFile(const QString& domain);  // <config>/brambleworks/<domain>.conf
QString dataFilesFolder();         // <data>/brambleworks/Zelmora/data_files
QString debugLogFolder();          // <state>/brambleworks/Zelmora/debug_log_files
QString zelmoraFilesFolder();      // <documents>/Zelmora_Files
QString scriptsFolder();           // .../Zelmora_Files/scripts
QString logFilesFolder();          // .../Zelmora_Files/log_files
QString snapShotsFolder();         // .../Zelmora_Files/snap_shots
QString selenarLogsFolder();       // <documents>/LVX_Logs
QString userKeplerFile();          // <config>/brambleworks/com.brambleworks.Zelmora.Kepler.dat
QString userModesFile();           // <config>/brambleworks/com.brambleworks.Zelmora.Modes.dat
QString lorvexCacheFolder();       // <cache>/com.brambleworks.Lorvex
QString resourcesFolder();         // the tree's resources/ or <prefix>/share/zelmora

// This run's private 0700 temporary folder, made with mkdtemp in $XDG_RUNTIME_DIR/zelmora (else in
// TMPDIR or /tmp) and removed when the process exits. Made on first use; empty when it cannot be made
// (logged). Never waits on other folders or processes.
QString privateTempFolder();
// Removes the folders of this user's earlier runs whose process is gone, beside where this run's is
// made. A folder whose owner file is not a regular file is left alone. Does not wait on anything and
// takes no lock that privateTempFolder takes; it may still look at many folders: call it off the main
// thread.
void sweepLeftoverTempFolders();
// Removes this run's temporary folder now (it is made again when next asked for).
void removePrivateTempFolder();

// Creates the folder and its parents; false (logged) on failure.
bool ensureFolder(const QString& path);

}  // namespace zm::paths
