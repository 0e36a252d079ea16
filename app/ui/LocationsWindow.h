#pragma once
// The site preferences' location controls (pop-up, edit, add, remove, defaults) and the location
// editor window, over the saved locations.

#include <QWidget>

class QComboBox;
class QLineEdit;
class QPushButton;

namespace zm {

class Locations;
struct LocationForm;

class LocationEditor : public QWidget {
 public:
  LocationEditor();
  LocationForm form() const;
  void setForm(const LocationForm& form, bool withGrid);
  void latLonEdited();

  QLineEdit *user_name, *user_city, *user_state, *user_country, *user_lat, *user_lon, *user_elevation, *user_grid;
  QPushButton *ok_location, *cancel_location;
};

class LocationsWindow : public QWidget {
 public:
  explicit LocationsWindow(Locations& locations, QWidget* parent = nullptr);
  // Refills the pop-up from the list and selects the list's selection (the composition's views host
  // calls it whenever the list changes).
  void refill();

  QComboBox* locationsPopUp;
  QPushButton *edit_location, *add_location, *remove_location, *defaults_location;
  LocationEditor editor;

 private:
  Locations& locations_;
};

}  // namespace zm
