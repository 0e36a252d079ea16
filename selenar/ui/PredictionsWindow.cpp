/*
 * Builds the predictions window as one form: start time with its zone label, time base, step, and
 * the two buttons. No signal is connected here; the widgets are public members, and
 * SelenarController connects them, fills them and reads them back. The widgets are created with
 * the window as parent, so Qt deletes them with it.
 */
#include "selenar/ui/PredictionsWindow.h"

#include "selenar/SelenarSettings.h"

#include <QComboBox>
#include <QDateTimeEdit>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimeZone>

namespace zm {

PredictionsWindow::PredictionsWindow(QWidget* parent) : QWidget(parent, Qt::Window) {
  setObjectName("PredictionsWindow");
  setWindowTitle(tr("Moon Predictions"));
  auto* form = new QFormLayout(this);

  auto* start = new QHBoxLayout;
  predictWin_date = new QDateTimeEdit(this);
  predictWin_date->setObjectName("predictWin_date");
  // Typed digits are taken as UTC, so the milliseconds since the epoch that the controller reads
  // do not shift with the computer's time zone.
  predictWin_date->setTimeSpec(Qt::UTC);
  predictWin_date->setDisplayFormat("yyyy/MM/dd HH:mm:ss");
  predictWin_date->setCalendarPopup(true);
  predictWin_satellite = new QLabel("UTC", this);
  predictWin_satellite->setObjectName("predictWin_satellite");
  start->addWidget(predictWin_date, 1);
  start->addWidget(predictWin_satellite);
  form->addRow(tr("Start"), start);

  timeBasePopup = new QComboBox(this);
  timeBasePopup->setObjectName("timeBasePopup");
  // These titles are also what the controller stores and compares, so loadPrefs can select an
  // entry by its text.
  timeBasePopup->addItems(timeBaseTitles());
  form->addRow(tr("File times in"), timeBasePopup);
  timeIntervalTextField = new QLineEdit(this);
  timeIntervalTextField->setObjectName("timeIntervalTextField");
  form->addRow(tr("Step (minutes)"), timeIntervalTextField);

  auto* buttons = new QHBoxLayout;
  stopButton = new QPushButton(tr("Stop"), this);
  stopButton->setObjectName("stopButton");
  pWin_calculateButton = new QPushButton(tr("Calculate"), this);
  pWin_calculateButton->setObjectName("pWin_calculateButton");
  pWin_calculateButton->setDefault(true);
  buttons->addStretch(1);
  buttons->addWidget(stopButton);
  buttons->addWidget(pWin_calculateButton);
  form->addRow(buttons);
}

}  // namespace zm
