// The country labels as the program shows them: the contacts' reference data loads "countries.dat"
// (the data folder's copy, as a data update leaves it), and with "Country Names" on the 2D map places
// and draws exactly those labels.

#include "app/Composition.h"
#include "app/ui/MainWindow.h"
#include "contacts/reference/BWDXCCController.h"
#include "contacts/ui/ContactsAttach.h"
#include "maps/ui/MapsAttach.h"
#include "maps/ui/map_2D_view.h"
#include "platform/dispatch.h"
#include "tests/support/TempHome.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <gtest/gtest.h>

#include <cmath>

namespace zm {
namespace {

QImage render(map_2D_view& map) {
  QImage image(map.size(), QImage::Format_RGB32);
  map.render(&image);
  return image;
}

// Pixels that differ between two frames inside a map rectangle (y up), widened by a pixel each way. A
// label's text changes many; the footprints drawn over the labels may tint them, so no colour is
// asked for.
int changedPixels(const QImage& before, const QImage& after, const MapRect& r) {
  const int top = std::max(0, int(std::floor(after.height() - r.y - r.height)) - 1);
  const int bottom = std::min(after.height() - 1, int(std::ceil(after.height() - r.y)) + 1);
  const int left = std::max(0, int(std::floor(r.x)) - 1);
  const int right = std::min(after.width() - 1, int(std::ceil(r.x + r.width)) + 1);
  int n = 0;
  for (int y = top; y <= bottom; ++y)
    for (int x = left; x <= right; ++x) n += before.pixel(x, y) != after.pixel(x, y);
  return n;
}

TEST(CountryLabelsInProgram, TheLabelsTheContactsLoadAreTheOnesThe2DMapDraws) {
  test::TempHome home;
  // A comment, two labels (one with a run of two tabs), and a short line that gives none.
  const QString data = home.file(".local/share/brambleworks/Zelmora/data_files");
  ASSERT_TRUE(QDir().mkpath(data));
  QFile file(data + "/countries.dat");
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("// labels\n"
             "ZD\t-20.5\t25.25\tZedlandia\n"
             "QX\t\t45.0\t-100.0\tQuixotia\n"
             "XX\t10.0\t20.0\n");
  file.close();

  Composition program;
  program.shell().defaults.setValue("check_for_updates", false);
  ASSERT_TRUE(program.launch({}));
  program.openWindows();
  ContactsSubsystem* contacts = program.contacts();
  ASSERT_NE(contacts, nullptr);
  ASSERT_TRUE(mainQueue().pumpUntil([&] { return contacts->dxcc->countriesLoaded(); }, 20.0));
  ASSERT_NE(program.maps(), nullptr);
  map_2D_view* map = program.maps()->map2D;
  ASSERT_NE(map, nullptr);
  ASSERT_TRUE(mainQueue().pumpUntil([&] { return !map->mapImageComposite().isNull(); }, 20.0));
  auto* names = program.window()->findChild<QCheckBox*>("showCountryNamesButton");
  ASSERT_NE(names, nullptr);
  ASSERT_FALSE(names->isChecked());
  render(*map);  // the first frame centres the map on the site and builds its composite again
  const QImage without = render(*map);

  // The operator turns the names on: the map places the file's labels, at the file's positions, and
  // the frame draws each of them where it was placed.
  names->click();
  mainQueue().pump();
  ASSERT_TRUE(map->showCountryNames());
  const QImage with = render(*map);
  const CountryList placed = map->arrangedCountries();  // as that frame drew them
  ASSERT_EQ(placed.size(), 2u);
  const bool zedFirst = placed[0].country == "Zedlandia";
  const country& zed = placed[zedFirst ? 0 : 1];
  const country& quix = placed[zedFirst ? 1 : 0];
  EXPECT_EQ(zed.country, "Zedlandia");
  EXPECT_EQ(quix.country, "Quixotia");
  EXPECT_EQ(zed.abbreviation, "ZD");
  EXPECT_DOUBLE_EQ(zed.latitude, -20.5);
  EXPECT_DOUBLE_EQ(zed.longitude, 25.25);
  EXPECT_DOUBLE_EQ(quix.latitude, 45.0);
  EXPECT_DOUBLE_EQ(quix.longitude, -100.0);
  for (const country* c : {&zed, &quix}) {
    const MapPoint at = map->latLonToPoint(c->latitude, c->longitude);
    EXPECT_NEAR(c->labelRect.x + c->labelRect.width / 2, at.x, 1e-6) << c->country.toStdString();
    EXPECT_GT(c->labelRect.width, 0) << c->country.toStdString();
    EXPECT_GT(changedPixels(without, with, c->labelRect), 20) << c->country.toStdString();
  }

  program.shutDown();
}

}  // namespace
}  // namespace zm
