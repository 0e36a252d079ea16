/*
 * Shows the fields of the last report in a grid of read-only line edits. Each edit is stored in
 * edits_ together with a pointer to the ReportFields member it displays, so one loop can refresh
 * them all. Packet texts and listener status changes arrive as signals, modify fields_ and then
 * call showFields, which copies the fields to the screen. The constructor fills edits_ and txEdit_
 * before its first showFields call, which relies on both.
 */
#include "harkbox/ui/HarkboxWindow.h"

#include "platform/log.h"

#include <QAction>
#include <QApplication>
#include <QGridLayout>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPalette>

#include <algorithm>
#include <iterator>

namespace zm {

HarkboxWindow::HarkboxWindow(int port, QWidget* parent) : QMainWindow(parent), listener_(port) {
  setObjectName("HarkboxMainWindow");
  setWindowTitle("harkbox");
  resize(620, 330);
  QMenu* file = menuBar()->addMenu(tr("&File"));
  QAction* quit = file->addAction(tr("Quit harkbox"));
  quit->setObjectName("quitAction");
  quit->setShortcut(QKeySequence::Quit);
  // Quits through the application object, so the event loop ends and the caller's shutdown steps
  // can run.
  connect(quit, &QAction::triggered, qApp, &QApplication::quit);

  using F = ReportFields;
  // One line of the form: the edit's object name, its caption, and the member whose text it shows.
  // A new field needs only a new row here.
  struct Row {
    const char* name;
    const char* label;
    QString F::*field;
  };
  // Two columns of short fields, then the full-width comment and status lines.
  const Row left[] = {
      {"msg_number", "Packet:", &F::msg_number},   {"machine", "Machine:", &F::machine},
      {"packet_type", "Type:", &F::packet_type},   {"rx_frequency", "Rx MHz:", &F::rx_frequency},
      {"tx_frequency", "Tx MHz:", &F::tx_frequency}, {"band", "Band:", &F::band},
      {"mode", "Mode:", &F::mode},
  };
  const Row right[] = {
      {"upmode", "Up Mode:", &F::upmode}, {"power", "Power:", &F::power},
      {"logged", "Logged:", &F::logged},  {"dxcc", "DXCC:", &F::dxcc},
      {"call", "Call:", &F::call},        {"az_degrees", "Azimuth:", &F::az_degrees},
      {"el_degrees", "Elevation:", &F::el_degrees},
  };
  const Row wide[] = {{"comment", "Comment:", &F::comment}, {"statusField", "Status:", &F::statusField}};

  auto* central = new QWidget(this);
  auto* grid = new QGridLayout(central);
  auto add = [&](const Row& row, int r, int c, int span) {
    auto* edit = new QLineEdit(central);
    edit->setObjectName(row.name);
    edit->setReadOnly(true);
    auto* label = new QLabel(tr(row.label), central);
    label->setBuddy(edit);
    grid->addWidget(label, r, c);
    grid->addWidget(edit, r, c + 1, 1, span);
    edits_.emplace_back(edit, row.field);
    // showFields uses txEdit_ without a null check, so one row must keep pointing at tx_frequency.
    if (row.field == &F::tx_frequency) txEdit_ = edit;
  };
  int r = 0;
  for (const Row& row : left) add(row, r++, 0, 1);
  r = 0;
  for (const Row& row : right) add(row, r++, 2, 1);
  // The wide rows start below the longer column: with seven rows on each side, they take grid rows
  // 7 and 8. Their span of 3 covers the edit column on the left and both columns on the right.
  r = static_cast<int>(std::max(std::size(left), std::size(right)));
  for (const Row& row : wide) add(row, r++, 0, 3);
  // r is now one past the last used row; giving that empty row the stretch keeps the fields
  // together at the top.
  grid->setRowStretch(r, 1);
  setCentralWidget(central);

  connect(&listener_, &PacketListener::packetReceived, this, &HarkboxWindow::messsageReceived);
  connect(&listener_, &PacketListener::statusChanged, this, [this](const QString& status) {
    fields_.statusField = status;
    showFields();
  });
  showFields();
}

bool HarkboxWindow::startListeningForPacket() { return listener_.startListeningForPacket(); }

void HarkboxWindow::stopListeningForPacket() { listener_.stopListeningForPacket(); }

void HarkboxWindow::messsageReceived(const QString& text) {
  // The zm:: prefix is needed: inside the class the plain name finds this one-argument method and
  // hides the free function.
  zm::messsageReceived(fields_, text);
  showFields();
  if (listener_.lastPacketLogged()) logLine(QStringLiteral("report shown: ") + describeFields(fields_));
}

void HarkboxWindow::showFields() {
  for (auto& [edit, field] : edits_) {
    const QString& value = fields_.*field;
    // Unchanged edits are left alone because setText would drop the user's selection and cursor.
    // After a change the cursor goes to 0, so a long text shows its beginning.
    if (edit->text() != value) {
      edit->setText(value);
      edit->setCursorPosition(0);
    }
  }
  QPalette palette = txEdit_->palette();
  palette.setColor(QPalette::Text, fields_.txFrequencyGrey ? QColor(Qt::gray) : QColor(Qt::black));
  txEdit_->setPalette(palette);
}

}  // namespace zm
