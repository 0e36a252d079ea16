// The modes editor's table over a real shell's modes catalogue: the rows it builds, what its cells
// show, edits written through to the mode lists and the channels the catalogue satellite shares, and
// adding and removing channels and mode lists.

#include "foundation/ui/Alerts.h"
#include "orbit/control/ModesTableController.h"
#include "orbit/control/OrbitController.h"
#include "tests/app/ShellFixture.h"

namespace zm::test {
namespace {

using modes::Node;

// The Track List's operations and the outline, recorded by the test itself.
class ModesTableTest : public ShellTest, ModesTrackList, ModesTreeView {
 protected:
  // The fixture passes itself to the table as both Track List and outline. Its base classes are
  // built before the table, so shell is ready here, but the counters and lists declared after the
  // table are not, so callbacks may record only from the constructor body onwards.
  ModesTableTest() : table(shell->app, *this, *this) {
    // A new ModeObject already holds a channel, which is renamed here. With the one pushed after
    // it, AO-7 has two channels, at indexes 0 and 1.
    auto ao7 = std::make_shared<ModeObject>("AO-7");
    ao7->channels.front()->channelName.set("Mode B");
    ao7->channels.push_back(std::make_shared<ChannelObject>("Mode A"));
    ao7->channels.back()->uplink = 145.9;
    ao7->channels.back()->downlink = 29.45;
    ao7->channels.back()->cMode.set("A_SSB");
    ao7->trackHours = "111111111111111111111111";
    ao7->blat = 12.5;
    ao7->priority = 3;
    // LONELY-1 gets a mode list but no satellite in the catalogue, which gives the tests a row
    // without elements.
    auto lonely = std::make_shared<ModeObject>("LONELY-1");
    lonely->enabled = false;
    shell->app.satelliteModes().add(ao7);
    shell->app.satelliteModes().add(lonely);
    // AO-7 is in the element catalogue and shares its channels.
    sat = std::make_shared<SatelliteObject>("AO-7");
    sat->satKep.catalogNumber = 7530;
    sat->satKep.elementSet = 999;
    shell->state.setCatalogue({sat});
    // Binding the satellite to its mode list comes before the first build of the rows. The pump
    // that follows a rebuild lets work left on the main queue run before rows are looked up.
    orbitController().setSatObjectWithModes(*sat);
    table.updateModeList();
    mainQueue().pump();
  }
  // A test's alert responder may capture locals of the test body by reference. Those are gone once
  // the body ends, so the responder is cleared here.
  ~ModesTableTest() override { ui::setAlertResponder(nullptr); }

  // Stands in for the Track List: it records the call and applies the mode list to the catalogue
  // satellite again, which carries values such as priority and enabled over to it. A name outside
  // the catalogue is only recorded.
  void updateSatelliteRecord(const QString& name) override {
    updated << name;
    if (const SatellitePtr s = shell->app.findSatellite(name)) orbitController().setSatObjectWithModes(*s);
  }
  // Only the name is recorded; the mode list itself stays in the app's modes. With trackListJoined
  // false the call reports failure before recording anything.
  bool deleteSatelliteMode(const QString& name) override {
    if (!trackListJoined) return false;
    deleted << name;
    return true;
  }
  void treeAboutToChange() override { ++reloads; }
  void treeChanged() override { --reloads; }
  void rowChanged(Node*) override {}
  void beep() override { ++beeps; }

  Node* satRow(const QString& name) { return table.findSatNode(name); }
  QString cell(const Node* node, const char* column) { return table.displayText(*node, column); }

  ModesTableController table;
  SatellitePtr sat;
  int beeps = 0;
  int reloads = 0;  // replacements begun and not ended
  bool trackListJoined = true;
  QStringList updated, deleted;
};

TEST_F(ModesTableTest, RowsAndWhatTheyShow) {
  Node& root = table.rootNode();
  EXPECT_EQ(root.nodeType, Node::kRoot);
  EXPECT_EQ(root.mode_index, -1);
  ASSERT_EQ(root.childrenCount(), 2);
  Node* ao7 = satRow("AO-7");
  ASSERT_TRUE(ao7);
  EXPECT_FALSE(satRow("ao-7")) << "rows are found by the exact name";
  EXPECT_EQ(ao7->nodeType, Node::kSatellite);
  EXPECT_EQ(ao7->mode_index, -1);
  EXPECT_EQ(ao7->element_set, 999);
  ASSERT_EQ(ao7->childrenCount(), 2);
  Node* modeA = ao7->childAtIndex(1);
  EXPECT_EQ(modeA->nodeType, Node::kChannel);
  // For a channel row mode_index is the position in the mode list's channels; satellite and root
  // rows carry -1.
  EXPECT_EQ(modeA->mode_index, 1);
  EXPECT_EQ(modeA->parent, ao7);
  EXPECT_EQ(ModesTableController::childIndex(modeA), 1);
  EXPECT_EQ(ModesTableController::childIndex(&root), -1);
  EXPECT_FALSE(ao7->childAtIndex(2));
  EXPECT_FALSE(ao7->childAtIndex(-1));

  // Values the fixture leaves unset, such as blon, beacon and tone, show as blank rather than as
  // zero, and so do columns that belong to the other kind of row. comMode shows an index into
  // modeTitles(), not the stored text "A_SSB".
  struct Case {
    const Node* node;
    const char* column;
    const char* shown;
  } cases[] = {
      {ao7, "satellitename", "AO-7"},    {ao7, "catalog_number", "7530"},  {ao7, "itemSum", "2"},
      {ao7, "blat", "12.500"},           {ao7, "blon", ""},                {ao7, "priority", "3"},
      {ao7, "satenabled", "1"},          {ao7, "startma", ""},             {ao7, "comMode", ""},
      {satRow("LONELY-1"), "catalog_number", "No Keps"},                   {satRow("LONELY-1"), "satenabled", "0"},
      {modeA, "channelname", "Mode A"},  {modeA, "comMode", "5"},          {modeA, "uplink", "145.90000"},
      {modeA, "downlink", "29.45000"},   {modeA, "beacon", ""},            {modeA, "tone", ""},
      {modeA, "satenabled", ""},         {modeA, "priority", ""},          {modeA, "itemSum", ""},
      {modeA, "catalog_number", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(cell(c.node, c.column), c.shown) << c.column;

  EXPECT_FALSE(table.isEditable(root, "satellitename"));
  EXPECT_TRUE(table.isEditable(*ao7, "trackhours"));
  EXPECT_FALSE(table.isEditable(*ao7, "uplink"));
  EXPECT_TRUE(table.isEditable(*modeA, "uplink"));
  EXPECT_FALSE(table.isEditable(*modeA, "priority"));
  // The catalogue number is shown on a satellite row but cannot be edited there, so being visible
  // does not make a cell editable.
  EXPECT_FALSE(table.isEditable(*ao7, "catalog_number"));

  // A rebuild after the catalogue changed drops the old rows.
  shell->app.satelliteModes().add(std::make_shared<ModeObject>("ZZ-9"));
  table.updateModeList();
  mainQueue().pump();
  EXPECT_EQ(table.rootNode().childrenCount(), 3);
}

TEST_F(ModesTableTest, EditsReachTheModeListAndTheSatellite) {
  Node* ao7 = satRow("AO-7");
  Node* modeA = ao7->childAtIndex(1);
  const ModePtr mode = shell->app.satelliteModes().findSatMode("AO-7");

  EXPECT_TRUE(table.setObjectValue(*modeA, "downlink", "29.5"));
  EXPECT_DOUBLE_EQ(mode->channels[1]->downlink, 29.5);
  EXPECT_DOUBLE_EQ(sat->modes()->at(1)->downlink, 29.5) << "the catalogue satellite shares the channel";
  EXPECT_EQ(cell(modeA, "downlink"), "29.50000");
  // Column identifiers differ from the channel's field names: txverter writes txVrtrUp, ctcss
  // writes cTone and beamwidthdown writes beamDwn.
  EXPECT_TRUE(table.setObjectValue(*modeA, "txverter", "116"));
  EXPECT_DOUBLE_EQ(mode->channels[1]->txVrtrUp, 116.0);
  EXPECT_TRUE(table.setObjectValue(*modeA, "ctcss", "67"));
  EXPECT_DOUBLE_EQ(mode->channels[1]->cTone, 67.0);
  // Empty text is accepted and stored as 0, unlike the text "abc" further down, which is refused.
  EXPECT_TRUE(table.setObjectValue(*modeA, "beamwidthdown", ""));
  EXPECT_DOUBLE_EQ(mode->channels[1]->beamDwn, 0.0);
  EXPECT_TRUE(table.setObjectValue(*modeA, "channelname", "Mode A (old)"));
  EXPECT_EQ(mode->channels[1]->channelName.get(), "Mode A (old)");

  EXPECT_TRUE(table.setObjectValue(*ao7, "priority", 7));
  EXPECT_EQ(mode->priority, 7);
  // Priority is a field of the satellite's own, not part of a shared channel, so it has to be
  // brought over by applying the mode list again.
  EXPECT_EQ(int(sat->priority), 7);
  EXPECT_TRUE(table.setObjectValue(*ao7, "satenabled", false));
  EXPECT_FALSE(mode->enabled);
  EXPECT_EQ(int(sat->enabled), 0);
  EXPECT_TRUE(table.setObjectValue(*ao7, "speakname", "Oscar 7"));
  EXPECT_EQ(sat->speakName(), "Oscar 7");
  EXPECT_TRUE(table.setObjectValue(*ao7, "endma", "200"));
  EXPECT_EQ(mode->endMA, 200);
  // Five channel edits and four satellite edits make nine calls, one for each accepted edit.
  // Channel edits report the satellite's name too.
  EXPECT_EQ(updated.size(), 9);
  EXPECT_EQ(updated.front(), "AO-7");

  // Refused edits change nothing and re-apply nothing: text that is no finite number, and track
  // hours that are not 24 flags (with a beep, the row showing the stored value again).
  updated.clear();
  // Qt's number parsing takes "nan" and "inf" as valid doubles, so a successful parse alone is not
  // enough to accept a value.
  for (const char* bad : {"abc", "nan", "inf"}) EXPECT_FALSE(table.setObjectValue(*modeA, "uplink", bad)) << bad;
  EXPECT_DOUBLE_EQ(mode->channels[1]->uplink, 145.9);
  EXPECT_FALSE(table.setObjectValue(*ao7, "trackhours", "11111111111111111111111"));  // 23
  EXPECT_FALSE(table.setObjectValue(*ao7, "trackhours", "11111111111111111111111x"));
  EXPECT_EQ(ao7->trackhours, "111111111111111111111111");
  // Both beeps come from the two refused track hours; the three refused uplink values were silent.
  EXPECT_EQ(beeps, 2);
  EXPECT_TRUE(updated.isEmpty());
  EXPECT_TRUE(table.setObjectValue(*ao7, "trackhours", "000000001111111111110000"));
  EXPECT_EQ(sat->trackHours(), "000000001111111111110000");
}

TEST_F(ModesTableTest, EmptyModeItemStoresUnknownAndReadsBackAsJFm) {
  Node* modeA = satRow("AO-7")->childAtIndex(1);
  // Index 0 does not survive a rebuild: it is stored as "UNKNOWN", and building the row from that
  // text gives index 2.
  EXPECT_TRUE(table.setObjectValue(*modeA, "comMode", 0));
  const ModePtr mode = shell->app.satelliteModes().findSatMode("AO-7");
  EXPECT_EQ(mode->channels[1]->cMode.get(), "UNKNOWN");
  table.updateModeList();
  mainQueue().pump();
  // The row is looked up again because modeA belongs to the tree from before the rebuild.
  const Node* rebuilt = satRow("AO-7")->childAtIndex(1);
  EXPECT_EQ(rebuilt->comMode, 2);
  EXPECT_EQ(ModesTableController::modeTitles()[rebuilt->comMode], "J FM");
}

TEST_F(ModesTableTest, AddingChannels) {
  Node* ao7 = satRow("AO-7");
  const ModePtr mode = shell->app.satelliteModes().findSatMode("AO-7");
  // From the satellite row and from one of its channel rows.
  Node* added = table.addMode(ao7);
  ASSERT_TRUE(added);
  // The new channel is appended after indexes 0 and 1, so its row gets index 2.
  EXPECT_EQ(added->mode_index, 2);
  EXPECT_EQ(added->channelname, "New");
  ASSERT_TRUE(table.addMode(ao7->childAtIndex(0)));
  ASSERT_EQ(mode->channels.size(), 4u);
  EXPECT_EQ(mode->channels[3]->channelName.get(), "New");
  EXPECT_DOUBLE_EQ(mode->channels[3]->uplink, 145.95);
  EXPECT_EQ(int(sat->numberOfActiveChannels), 4);
  EXPECT_EQ(updated, QStringList({"AO-7", "AO-7"}));

  // No row, the root row, and a full mode list: a beep and nothing added.
  EXPECT_FALSE(table.addMode(nullptr));
  EXPECT_FALSE(table.addMode(&table.rootNode()));
  while (mode->channels.size() < 128) mode->channels.push_back(std::make_shared<ChannelObject>("x"));
  // The list was filled to 128 directly, with no rebuild of the rows, so the limit has to be
  // checked against the mode list and not against the rows on display.
  EXPECT_FALSE(table.addMode(ao7));
  EXPECT_EQ(mode->channels.size(), 128u);
  EXPECT_EQ(beeps, 3);
}

TEST_F(ModesTableTest, RemovingAChannelKeepsLaterRowsOnTheirChannels) {
  Node* ao7 = satRow("AO-7");
  const ModePtr mode = shell->app.satelliteModes().findSatMode("AO-7");
  // Holding the second channel's pointer lets the test check identity: the surviving channel must
  // be the same object, not a copy.
  const ChannelPtr second = mode->channels[1];
  // Removing index 0 moves the second channel from 1 to 0, and its row's mode_index must follow. A
  // row still holding 1 would point past the end of the one-channel list.
  EXPECT_TRUE(table.removeMode(ao7->childAtIndex(0)));
  ASSERT_EQ(mode->channels.size(), 1u);
  EXPECT_EQ(mode->channels[0], second);
  ASSERT_EQ(ao7->childrenCount(), 1);
  EXPECT_EQ(int(sat->numberOfActiveChannels), 1);
  // The remaining row edits the channel it shows, not the one its old place named.
  EXPECT_TRUE(table.setObjectValue(*ao7->childAtIndex(0), "beacon", "29.502"));
  EXPECT_DOUBLE_EQ(second->beacon, 29.502);

  EXPECT_FALSE(table.removeMode(nullptr));
  EXPECT_FALSE(table.removeMode(&table.rootNode()));
  EXPECT_EQ(beeps, 2);
}

TEST_F(ModesTableTest, RemovingAModeListAsksOnlyWhenTheSatelliteHasElements) {
  QStringList asked;
  int answer = 1;  // "Cancel"
  ui::setAlertResponder([&](const QString& message, const QString& informative) {
    asked << message << informative;
    return answer;
  });
  // LONELY-1 has no satellite in the catalogue, so the request goes straight to
  // deleteSatelliteMode without a question.
  EXPECT_TRUE(table.removeMode(satRow("LONELY-1")));
  EXPECT_TRUE(asked.isEmpty());
  EXPECT_EQ(deleted, QStringList{"LONELY-1"});

  EXPECT_FALSE(table.removeMode(satRow("AO-7")));
  // One alert adds two strings, the message and the informative text, so a size of 2 means the
  // question was asked once.
  ASSERT_EQ(asked.size(), 2);
  EXPECT_EQ(asked[0], "Are you sure you want to delete AO-7's mode list ? It's in your current keps.");
  EXPECT_EQ(asked[1],
            "This action cannot be undone without returning to Defaults and discarding all your Mode edits");
  // The one entry is still LONELY-1: cancelling stops before deleteSatelliteMode is called.
  EXPECT_EQ(deleted.size(), 1);
  answer = 0;  // "Delete"
  EXPECT_TRUE(table.removeMode(satRow("AO-7")));
  EXPECT_EQ(deleted, QStringList({"LONELY-1", "AO-7"}));
  // Zero means that no tree change was left open, the cancelled removal included. A return between
  // treeAboutToChange and treeChanged would leave the count above zero.
  EXPECT_EQ(reloads, 0);

  // Without a Track List to delete it the list stays, with a beep.
  trackListJoined = false;
  const int before = beeps;
  EXPECT_FALSE(table.removeMode(satRow("LONELY-1")));
  EXPECT_EQ(beeps, before + 1);
  EXPECT_EQ(deleted.size(), 2);
}

}  // namespace
}  // namespace zm::test
