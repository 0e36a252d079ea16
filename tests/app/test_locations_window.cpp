// The location controls: the pop-up follows the list, choosing sets the site, the editor's OK adds a
// location and the pop-up refills with it selected.

#include "shell/Locations.h"
#include "app/ui/LocationsWindow.h"
#include "orbit/model/SiteRec.h"
#include "platform/defaults.h"
#include "tests/support/TempHome.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>

namespace zm {
namespace {

TEST(LocationsWindow, PopUpChooseAndAdd) {
  test::TempHome home;
  QDir().mkpath(home.file("data"));
  {
    QFile f(home.file("data/cities.dat"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("Lima\t\tPeru\t-12.05\t-77.04\nOslo\t\tNorway\t59.91\t10.75\n");
  }
  Defaults defaults("com.brambleworks.Zelmora.test");
  SiteRec site;
  Locations locations(home.file("data"), home.file("res"), defaults, site);
  locations.loadLocations();
  LocationsWindow window(locations);
  locations.changed = [&window] { window.refill(); };  // as the composition's views host does
  ASSERT_EQ(window.locationsPopUp->count(), 2);
  EXPECT_EQ(window.locationsPopUp->itemText(1), "Oslo, Norway");

  window.locationsPopUp->setCurrentIndex(1);
  emit window.locationsPopUp->activated(1);
  EXPECT_DOUBLE_EQ(site.siteLatDegs, 59.91);
  EXPECT_DOUBLE_EQ(site.siteLongDegs, -10.75);

  window.add_location->click();
  EXPECT_EQ(window.editor.windowTitle(), "Add Location");
  window.editor.user_city->setText("Bergen");
  window.editor.user_name->setText("Club");
  window.editor.user_lat->setText("60.39");
  window.editor.user_lon->setText("5.32");
  window.editor.latLonEdited();
  EXPECT_EQ(window.editor.user_grid->text(), "JP20pj");
  window.editor.ok_location->click();
  ASSERT_EQ(window.locationsPopUp->count(), 3);
  EXPECT_EQ(window.locationsPopUp->currentText(), "Bergen, Norway");  // the country was kept from Oslo
  EXPECT_TRUE(QFile::exists(locations.userLocationsPath()));
}

}  // namespace
}  // namespace zm
