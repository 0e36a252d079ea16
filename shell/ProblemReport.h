#pragma once
// The problem report and the debug-log folder of the Help menu. The report is the debug log (its
// head and tail when it is too large to mail) under a short request for a description, with pictures
// of the radio, rotor and site preference panes. It goes to the desktop's mail client (xdg-email,
// everything as attachments: a command line cannot carry a mailbox-sized body); without a mail
// client it is saved in a folder of its own and that folder is opened.

#include <QImage>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace zm {

inline constexpr qsizetype kProblemReportMaxCharacters = 20971520;  // above this: head and tail only
inline constexpr qsizetype kProblemReportPartCharacters = 10485760;
inline constexpr const char* kProblemReportSubject = "Zelmora Problem Report";
inline constexpr const char* kDefaultSupportAddress = "zelmora-support@brambleworks.example";

// The log as the report sends it: whole up to 20,971,520 characters, else the notice with its first
// and last 10,485,760 characters around the asterisk line.
QString debugLogReportText(const QString& log);
// The request for a description followed by the log text.
QString problemReportBody(const QString& logText);

struct ProblemReportPicture {
  QString fileName;  // "radio_prefs.png"
  QImage image;
};

struct ProblemReportRequest {
  QString debugLogFilePath;    // this run's log
  QString reportFolder;        // a new folder for the files
  QString supportAddress;
  std::vector<ProblemReportPicture> pictures;
};

struct ProblemReportOutcome {
  QString folder;         // where the files are
  QStringList files;      // the body text first, then the pictures
  bool mailed = false;    // the mail client took it
  bool saved = false;     // the files were written
};

// Reads the log, writes the files and hands them to xdg-email when it is on PATH; else, or when the
// mail client fails, opens the folder (xdg-open). Blocks: run it off the main thread.
ProblemReportOutcome sendProblemReport(const ProblemReportRequest& request);

// Opens the debug-log folder in the desktop's file viewer (not waited for).
void showDebugLogFolder(const QString& debugFolder);

}  // namespace zm
