/*
 * Builds the log window's widgets and moves texts between them and the controller's fields. One
 * table ties each line edit to a field, and the constructor, showFields and takeFields all walk
 * it, so a new text field needs only a new row. A button press takes the widget texts, runs the
 * controller's action and shows the fields again. The controller must outlive the window, which
 * keeps a reference to it.
 */
#include "contacts/ui/LogWindow.h"

#include "contacts/control/LogWindowController.h"
#include "shell/SettingsLimits.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace zm {
namespace {

// The member pointer lets one loop read or write a different field of LogWindowFields for each
// row.
struct FieldEntry {
  const char* name;
  const char* label;
  QString LogWindowFields::*member;
  bool readOnly;
  const char* settingsKey = nullptr;  // where the settings keep the field's text
};

// The names become the widgets' object names, by which field() finds them; the constructor also
// uses some of them as literals, so a renamed row must be renamed there too. Rows without a fifth
// value have a null settings key and get no length limit from the settings.
const FieldEntry kFields[] = {
    {"logWindow_call", "Call", &LogWindowFields::call, false},
    {"logWindow_firstName", "First name", &LogWindowFields::firstName, false},
    {"logWindow_lastName", "Last name", &LogWindowFields::lastName, false},
    {"logWindow_street", "Street", &LogWindowFields::street, false},
    {"logWindow_city", "City", &LogWindowFields::city, false},
    {"logWindow_state", "State", &LogWindowFields::state, false},
    {"logWindow_zip", "Zip", &LogWindowFields::zip, false},
    {"logWindow_country", "Country", &LogWindowFields::country, false},
    {"logWindow_email", "E-mail", &LogWindowFields::email, false},
    {"logWindow_grid", "Grid", &LogWindowFields::grid, false},
    {"logWindow_comments", "Comments", &LogWindowFields::comments, false},
    {"logWindow_utc", "UTC", &LogWindowFields::utc, false},
    {"logWindow_satellite", "Satellite", &LogWindowFields::satellite, false},
    {"logWindow_mode", "Mode", &LogWindowFields::mode, false},
    {"logWindow_up", "Uplink MHz", &LogWindowFields::up, false},
    {"logWindow_down", "Downlink MHz", &LogWindowFields::down, false},
    {"logWindow_azimuth", "Azimuth", &LogWindowFields::azimuth, false},
    {"logWindow_elevation", "Elevation", &LogWindowFields::elevation, false},
    {"logWindow_myGrid", "My grid", &LogWindowFields::myGrid, false},
    {"logWindow_rsts", "RST sent", &LogWindowFields::rsts, false, "log_window_rsts"},
    {"logWindow_rstr", "RST received", &LogWindowFields::rstr, false, "log_window_rstr"},
    {"logWindow_power", "Power", &LogWindowFields::power, false, "log_window_power"},
    {"logWindow_status", "Status", &LogWindowFields::status, true},
};

}  // namespace

LogWindow::LogWindow(LogWindowController& controller, QWidget* parent) : QWidget(parent), controller_(controller) {
  setObjectName("logWindow");
  setWindowTitle(tr("Log"));
  auto* form = new QFormLayout;
  for (const FieldEntry& entry : kFields) {
    auto* edit = new QLineEdit(this);
    edit->setObjectName(entry.name);
    edit->setReadOnly(entry.readOnly);
    // The fields the settings keep are held to what the settings read back.
    if (entry.settingsKey) edit->setMaxLength(settingMaxLength(entry.settingsKey));
    form->addRow(tr(entry.label), edit);
    // What the operator types reaches the controller at once, so that a lookup answering late finds
    // it there and changes only what it fills.
    QString LogWindowFields::*member = entry.member;
    // textChanged also fires when the program sets a text, so a text that setMaxLength shortens on
    // display goes back to the controller in its shortened form. The member pointer is captured by
    // value because the loop variable is gone when the signal comes.
    connect(edit, &QLineEdit::textChanged, this, [this, member](const QString& text) { controller_.fields().*member = text; });
  }
  picture_ = new QLabel(this);
  picture_->setObjectName("logWindow_picture");
  picture_->setMinimumSize(160, 100);
  picture_->setAlignment(Qt::AlignCenter);
  progress_ = new QProgressBar(this);
  progress_->setObjectName("logWindow_progress");
  // A range of 0 to 1 with no value set shows an idle, empty bar.
  progress_->setRange(0, 1);
  lorvexBox_ = new QCheckBox(tr("Lookup in Lorvex"), this);
  lorvexBox_->setObjectName("logWindow_lookupInLorvexButton");
  lookup_ = new QPushButton(tr("Lookup"), this);
  clear_ = new QPushButton(tr("Clear"), this);
  log_ = new QPushButton(tr("Log"), this);
  done_ = new QPushButton(tr("Done"), this);

  auto* buttons = new QHBoxLayout;
  for (QWidget* w : {static_cast<QWidget*>(lorvexBox_), static_cast<QWidget*>(lookup_), static_cast<QWidget*>(clear_),
                     static_cast<QWidget*>(log_), static_cast<QWidget*>(done_)})
    buttons->addWidget(w);
  auto* side = new QVBoxLayout;
  side->addWidget(picture_);
  side->addWidget(progress_);
  side->addStretch();
  auto* top = new QHBoxLayout;
  top->addLayout(form, 1);
  top->addLayout(side);
  auto* root = new QVBoxLayout(this);
  root->addLayout(top);
  root->addLayout(buttons);

  // Makes a slot for a controller action that takes no arguments. The fields are taken first so
  // that the action works on what is on screen, and shown afterwards so that its changes appear.
  // The action pointer is captured by value since the slot outlives this call.
  auto act = [this](void (LogWindowController::*action)()) {
    return [this, action] {
      takeFields();
      (controller_.*action)();
      showFields();
    };
  };
  connect(lookup_, &QPushButton::clicked, this, act(&LogWindowController::logWindow_Lookup));
  connect(field("logWindow_call"), &QLineEdit::returnPressed, this, act(&LogWindowController::logWindow_Lookup));
  connect(clear_, &QPushButton::clicked, this, act(&LogWindowController::logWindow_clear));
  connect(done_, &QPushButton::clicked, this, act(&LogWindowController::logWindow_done));
  // The same order as in act: take, run, show.
  connect(log_, &QPushButton::clicked, this, [this] {
    takeFields();
    controller_.logWindow_LogIt();
    showFields();
  });
  connect(lorvexBox_, &QCheckBox::toggled, this, act(&LogWindowController::logWindow_LookupInLorvexButtonChanged));
  // editingFinished comes on Return or when the field loses focus, so these actions do not run at
  // each key press.
  connect(field("logWindow_rsts"), &QLineEdit::editingFinished, this, act(&LogWindowController::logWindow_rsts_changed));
  connect(field("logWindow_rstr"), &QLineEdit::editingFinished, this, act(&LogWindowController::logWindow_rstr_changed));
  connect(field("logWindow_power"), &QLineEdit::editingFinished, this, act(&LogWindowController::logWindow_power_changed));
  // The widgets are empty up to here. Taking the fields before this first showing would overwrite
  // the controller's texts with empty ones.
  showFields();
}

// Gives null for a name no line edit has, so showFields and takeFields test the result.
QLineEdit* LogWindow::field(const char* name) const { return findChild<QLineEdit*>(QString::fromLatin1(name)); }

void LogWindow::showFields() {
  LogWindowFields& f = controller_.fields();
  // Only differing texts are set, because setText moves the cursor to the end and drops the
  // selection and the undo history, which would disturb someone typing.
  for (const FieldEntry& entry : kFields)
    if (QLineEdit* edit = field(entry.name); edit && edit->text() != f.*(entry.member)) edit->setText(f.*(entry.member));
  {
    // Without the blocker setChecked would emit toggled and run the check box's action as if the
    // operator had clicked it.
    const QSignalBlocker block(lorvexBox_);
    lorvexBox_->setChecked(f.lookupInLorvex);
  }
  if (f.picture.isNull()) {
    picture_->clear();
  } else {
    // The picture is fitted into the label's present size with its shape kept: 320 by 100 in a
    // label of 160 by 100 becomes 160 by 50.
    picture_->setPixmap(QPixmap::fromImage(f.picture).scaled(picture_->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
  }
  // A range of 0 to 0 makes Qt draw the moving busy bar.
  progress_->setRange(0, f.progressSpinning ? 0 : 1);
}

void LogWindow::showWindow() {
  // show alone would leave a window that is already open behind the others, so it is also raised
  // and activated.
  show();
  raise();
  activateWindow();
}

// The picture and the spinner are not taken back; they pass only from the controller to the
// window.
void LogWindow::takeFields() {
  LogWindowFields& f = controller_.fields();
  for (const FieldEntry& entry : kFields)
    if (QLineEdit* edit = field(entry.name)) f.*(entry.member) = edit->text();
  f.lookupInLorvex = lorvexBox_->isChecked();
}

}  // namespace zm
