#pragma once
// The views that show the catalogue: the modes editor's list, the Track List's rows and its
// satellite pop-up, and the element legend. The composition hands it to the orbit controller at
// construction and places the views in it as it builds them; before that there is nothing to show.

#include <QString>

namespace zm {

class CatalogueViews {
 public:
  virtual ~CatalogueViews() = default;

  virtual void updateModeList() = 0;
  // The Track List's rows from the saved names (from another thread, on the main queue).
  virtual void loadTableTracklist() = 0;
  // The items and title of the satellite pop-up changed.
  virtual void satellitePopUpChanged() = 0;
  virtual void setKepsLegend(const QString& legend, const QString& timeStamp) = 0;
};

}  // namespace zm
