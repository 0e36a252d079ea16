/*
 * Shows a row of location controls over the saved locations, with a separate editor window for one
 * location's details. The Locations object owns the list and the selection, and the button and
 * pop-up handlers pass their work to it. Edit and Add load a form into the editor, and OK sends
 * the edited form back to be accepted or refused. refill() rebuilds the pop-up from the list; no
 * handler here calls it, so it has to be run from outside after the list changes.
 */
#include "app/ui/LocationsWindow.h"

#include "shell/Locations.h"
#include "shell/SettingsLimits.h"
#include "foundation/Maidenhead.h"

#include <QApplication>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace zm {

namespace {
// Text that is not a number, an empty field included, counts as 0; blanks around a number are
// ignored.
double fieldNumber(const QLineEdit* e) { return e->text().trimmed().toDouble(); }
}  // namespace

// Built without a parent, so the editor is a window of its own. Cancel is wired here, while OK is
// wired by LocationsWindow, which holds the Locations object that judges the form.
LocationEditor::LocationEditor() {
  auto* form = new QFormLayout;
  auto field = [&](const char* label) {
    auto* e = new QLineEdit(this);
    form->addRow(QString::fromLatin1(label), e);
    return e;
  };
  user_name = field("Name");
  user_city = field("City");
  user_state = field("State");
  user_country = field("Country");
  user_lat = field("Latitude");
  user_lon = field("Longitude");
  user_elevation = field("Elevation (m)");
  user_grid = field("Grid");
  user_grid->setReadOnly(true);
  // The city is stored alone; the place's name and key join it with the state and the country.
  for (QLineEdit* part : {user_city, user_state, user_country}) part->setMaxLength(settingMaxLength("location_city"));
  ok_location = new QPushButton("OK", this);
  cancel_location = new QPushButton("Cancel", this);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(cancel_location);
  buttons->addWidget(ok_location);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addLayout(buttons);
  connect(user_lat, &QLineEdit::editingFinished, this, [this] { latLonEdited(); });
  connect(user_lon, &QLineEdit::editingFinished, this, [this] { latLonEdited(); });
  connect(cancel_location, &QPushButton::clicked, this, [this] { hide(); });
}

LocationForm LocationEditor::form() const {
  return LocationForm{user_name->text(), user_city->text(),  user_state->text(),     user_country->text(),
                      fieldNumber(user_lat), fieldNumber(user_lon), fieldNumber(user_elevation)};
}

// Setting text from code does not emit editingFinished, so the grid follows new coordinates only
// when withGrid asks for it; otherwise the old grid text stays. Coordinates get 7 decimals, the
// elevation 7 significant digits: 1234.56789 shows as 1234.568.
void LocationEditor::setForm(const LocationForm& f, bool withGrid) {
  user_name->setText(f.name);
  user_city->setText(f.city);
  user_state->setText(f.state);
  user_country->setText(f.country);
  user_lat->setText(QString::number(f.latitude, 'f', 7));
  user_lon->setText(QString::number(f.longitude, 'f', 7));
  user_elevation->setText(QString::number(f.elevation, 'g', 7));
  if (withGrid) latLonEdited();
}

void LocationEditor::latLonEdited() {
  user_grid->setText(LatLon2Grid(true, fieldNumber(user_lat), fieldNumber(user_lon)));
}

LocationsWindow::LocationsWindow(Locations& locations, QWidget* parent) : QWidget(parent), locations_(locations) {
  locationsPopUp = new QComboBox(this);
  edit_location = new QPushButton("Edit", this);
  add_location = new QPushButton("Add", this);
  remove_location = new QPushButton("Remove", this);
  defaults_location = new QPushButton("Defaults", this);
  auto* layout = new QHBoxLayout(this);
  layout->addWidget(locationsPopUp, 1);
  for (QPushButton* b : {edit_location, add_location, remove_location, defaults_location}) layout->addWidget(b);

  // The activated signal comes from the operator's picks alone, not from refill(). The index is
  // set first, so that locationChosen() works on the new selection.
  connect(locationsPopUp, &QComboBox::activated, this, [this](int index) {
    locations_.setSelectedIndex(index);
    locations_.locationChosen();
  });
  connect(edit_location, &QPushButton::clicked, this, [this] {
    editor.setWindowTitle("Edit Location");
    editor.show();
    editor.raise();
    // The editor is already open at this point, so when there is nothing to edit it beeps and
    // keeps its earlier contents.
    const auto f = locations_.editLocation();
    if (!f) {
      QApplication::beep();
      return;
    }
    editor.setForm(*f, true);
  });
  connect(add_location, &QPushButton::clicked, this, [this] {
    if (locations_.selectedKey().isEmpty()) QApplication::beep();
    // What the editor now holds goes in and the returned form replaces it. The beep for an empty
    // selection is a notice only; adding goes on.
    editor.setForm(locations_.addLocation(editor.form()), false);
    editor.setWindowTitle("Add Location");
    editor.show();
    editor.raise();
  });
  connect(remove_location, &QPushButton::clicked, this, [this] { locations_.removeLocation(); });
  connect(defaults_location, &QPushButton::clicked, this, [this] { locations_.locationsDefaults(); });
  connect(editor.ok_location, &QPushButton::clicked, this, [this] {
    // A refused form leaves the editor open with its text intact, and the cursor goes to the city
    // if that is what is empty.
    if (locations_.locationOK(editor.form())) {
      editor.hide();
    } else if (editor.user_city->text().isEmpty()) {
      editor.user_city->setFocus();
    }
  });
  refill();
}

void LocationsWindow::refill() {
  // Clearing and filling move the current index several times; the blocker hides these steps from
  // listeners.
  const QSignalBlocker block(locationsPopUp);
  locationsPopUp->clear();
  for (const Location& l : locations_.mLocations()) locationsPopUp->addItem(l.key);
  if (locations_.selectedIndex() >= 0) locationsPopUp->setCurrentIndex(locations_.selectedIndex());
}

}  // namespace zm
