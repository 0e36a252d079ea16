/*
 * Shows the moon's position and the rotor's state, and paints the bulb icon in code, so no image
 * file is needed. The constructor builds the menu and the read-only fields and connects Quit
 * alone; the other actions and the bulb button are public members for the owner to connect. After
 * that, displayMoonRec refreshes the fields and the slider from one record, while showBulb changes
 * the button's icon on its own.
 */
#include "selenar/ui/SelenarWindow.h"

#include <QAction>
#include <QApplication>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLineEdit>
#include <QMenuBar>
#include <QPainter>
#include <QRadialGradient>
#include <QSlider>
#include <QToolButton>

#include <cmath>

namespace zm {

QIcon bulbIcon(Bulb bulb) {
  QColor colour;
  // A further Bulb value needs its own case, as colour starts out invalid.
  switch (bulb) {
    case Bulb::Green: colour = QColor(40, 200, 60); break;
    case Bulb::Yellow: colour = QColor(240, 210, 40); break;
    case Bulb::Blue: colour = QColor(50, 110, 230); break;
    case Bulb::Grey: colour = QColor(150, 150, 150); break;
  }
  QPixmap pixmap(32, 32);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  // The gradient's centre (12, 11) lies up and left of the circle's centre (16, 16), so the bulb
  // looks lit from that side.
  QRadialGradient shine(12, 11, 16);
  shine.setColorAt(0, colour.lighter(170));
  shine.setColorAt(1, colour.darker(130));
  p.setBrush(shine);
  p.setPen(QPen(colour.darker(160), 1));
  p.drawEllipse(QRectF(2, 2, 28, 28));
  return QIcon(pixmap);
}

SelenarWindow::SelenarWindow(QWidget* parent) : QMainWindow(parent) {
  setObjectName("SelenarMainWindow");
  setWindowTitle("Selenar");
  resize(420, 300);

  QMenu* file = menuBar()->addMenu(tr("&Selenar"));
  settingsAction = file->addAction(tr("Settings…"));
  settingsAction->setObjectName("settingsAction");
  settingsAction->setShortcut(QKeySequence::Preferences);
  predictionsAction = file->addAction(tr("Moon Predictions…"));
  predictionsAction->setObjectName("predictionsAction");
  debugFolderAction = file->addAction(tr("Show Debug Log Folder"));
  debugFolderAction->setObjectName("debugFolderAction");
  file->addSeparator();
  QAction* quit = file->addAction(tr("Quit Selenar"));
  quit->setObjectName("quitAction");
  quit->setShortcut(QKeySequence::Quit);
  connect(quit, &QAction::triggered, qApp, &QApplication::quit);

  auto* central = new QWidget(this);
  auto* form = new QFormLayout(central);
  const auto field = [&](const char* name, const QString& label) {
    auto* edit = new QLineEdit(central);
    edit->setObjectName(name);
    edit->setReadOnly(true);
    edit->setFocusPolicy(Qt::NoFocus);
    form->addRow(label, edit);
    return edit;
  };
  latitude = field("latitude", tr("Declination"));
  longitude = field("longitude", tr("Hour Angle"));
  distance = field("distance", tr("Distance km"));
  zenith = field("zenith", tr("Elevation"));
  azimuth = field("azimuth", tr("Azimuth"));

  // The row has no parent yet; form takes it over in addRow, while the slider and the button
  // already belong to central.
  auto* row = new QHBoxLayout;
  bearingSlider = new QSlider(Qt::Horizontal, central);
  bearingSlider->setObjectName("bearingSlider");
  bearingSlider->setRange(0, 360);
  // Disabled for the user, so it serves as a gauge; setValue still moves it.
  bearingSlider->setEnabled(false);
  readBackRotorButton = new QToolButton(central);
  readBackRotorButton->setObjectName("readBackRotorButton");
  readBackRotorButton->setIconSize(QSize(20, 20));
  readBackRotorButton->setAutoRaise(true);
  readBackRotorButton->setFocusPolicy(Qt::NoFocus);
  row->addWidget(bearingSlider, 1);
  row->addWidget(readBackRotorButton);
  form->addRow(tr("Bearing"), row);
  setCentralWidget(central);
  // Needs the button to exist; without this call it would have no icon until the first state
  // arrives.
  showBulb(Bulb::Grey);
}

void SelenarWindow::displayMoonRec(const MoonRecord& record, bool ascending) {
  const char* arrow = ascending ? "↑" : "↓";
  latitude->setText(QString::asprintf("%0.2f %s", record.declination, "°"));
  longitude->setText(QString::asprintf("%0.2f %s", record.hourAngle, "°"));
  zenith->setText(QString::asprintf("%0.2f %s %s", record.elevation, "°", arrow));
  // Red below the horizon, green from 0 degrees up. The palette is fetched, changed and set back
  // so that its other colours stay.
  QPalette palette = zenith->palette();
  palette.setColor(QPalette::Text, record.elevation < 0 ? QColor(Qt::red) : QColor(0, 160, 0));
  zenith->setPalette(palette);
  azimuth->setText(QString::asprintf("%0.2f %s", record.azimuth, "°"));
  distance->setText(QString::asprintf("%0.1f", record.distance));
  // Rounds to whole degrees: 123.6 becomes 124 and 359.7 becomes 360, which is why the range ends
  // at 360 and not at 359.
  bearingSlider->setValue(static_cast<int>(std::lround(record.azimuth)));
}

void SelenarWindow::showBulb(Bulb bulb) {
  bulb_ = bulb;
  readBackRotorButton->setIcon(bulbIcon(bulb));
}

}  // namespace zm
