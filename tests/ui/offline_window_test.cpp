// The off-line window and what its "Save Setting" does to the main window.

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QToolButton>

#include <array>
#include <functional>
#include <filesystem>

#include "case_name.h"
#include "ntb/ui/dialogs/offline_window.h"
#include "test_files.h"
#include "ui_test_support.h"

namespace ntb::ui::test {
namespace {

// Each test gets a fresh AppUnderTest and opens the off-line window by choosing OnOffline_1 in the
// main window. window is a QPointer, so tests can see it turn null once the window has closed and
// deleted itself.
class OfflineWindowTest : public testing::Test {
 protected:
  // An ASSERT failing here skips the test body. Waiting for the window to be exposed makes the
  // visibility checks and clicks act on a shown window.
  void SetUp() override {
    QTest::mouseClick(app.Find<QRadioButton>("OnOffline_1"), Qt::LeftButton);
    window = app.window().offlineWindow();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.data()));
  }

  template <typename T>
  T* Get(const QString& name) const {
    // Looks up by object name among the off-line window's children only. It gives null when the
    // name or type does not match.
    return window->findChild<T*>(name);
  }
  // index picks the SlotNum_<index> option. Going by the tests, 0 means one slot, 1 two, 2 four,
  // and 3 (disabled) eight.
  void SlotCount(int index) {
    auto* option = Get<QRadioButton>(QStringLiteral("SlotNum_%1").arg(index));
    // On the indicator: a stretched option button takes clicks on its indicator and caption only.
    QTest::mouseClick(option, Qt::LeftButton, {}, QPoint(6, option->height() / 2));
  }
  // Sends the press and the release as two separate events to the slot's button in the off-line
  // device view. The right button is used to end the editing.
  void PressSlot(int slot, Qt::MouseButton button = Qt::LeftButton) {
    QTest::mousePress(window->deviceView()->slotButton(slot), button);
    QTest::mouseRelease(window->deviceView()->slotButton(slot), button);
  }
  // findText gives -1 for a model not in the list, which clears the choice. SettingParameter then
  // applies whatever is chosen to the slot being edited.
  void Apply(int slot, const QString& model) {
    PressSlot(slot);
    auto* list = Get<QComboBox>("ModuleSelect");
    list->setCurrentIndex(list->findText(model));
    QTest::mouseClick(Get<QPushButton>("SettingParameter"), Qt::LeftButton);
  }
  // baud is a CANBaudrate index, where -1 leaves no baud chosen. processEvents lets the window
  // close and the main window update before the caller checks them.
  void Save(const QString& nodeId, int baud) {
    Get<QLineEdit>("CANNodeId")->setText(nodeId);
    Get<QComboBox>("CANBaudrate")->setCurrentIndex(baud);
    QTest::mouseClick(Get<QPushButton>("SetExit"), Qt::LeftButton);
    QApplication::processEvents();
  }

  AppUnderTest app;
  QPointer<OfflineWindow> window;
};

// A new window shows one slot, no baud chosen (index -1), "None" first in the module list, and the
// module list hidden until a slot is pressed.
TEST_F(OfflineWindowTest, opens_with_one_empty_slot_and_unknown_firmware) {
  EXPECT_EQ(window->windowTitle(), "Off-line Setting");
  EXPECT_TRUE(Get<QRadioButton>("SlotNum_0")->isChecked());
  EXPECT_FALSE(Get<QRadioButton>("SlotNum_3")->isEnabled());  // at most four slots
  EXPECT_EQ(Get<QRadioButton>("SlotNum_3")->text().remove('&'), "8  Slot ");
  EXPECT_TRUE(Get<QWidget>("T4000_3")->isVisible());
  EXPECT_TRUE(window->deviceView()->slotButton(0)->isVisible());
  EXPECT_FALSE(window->deviceView()->slotButton(1)->isVisible());
  EXPECT_EQ(Get<QLineEdit>("FirmwareVer")->text(), "Unknow");
  EXPECT_EQ(Get<QComboBox>("CANBaudrate")->currentIndex(), -1);
  EXPECT_EQ(Get<QComboBox>("CANBaudrate")->itemText(3), "  125   Kbps");
  EXPECT_EQ(Get<QComboBox>("ModuleSelect")->itemText(0), "None");
  EXPECT_FALSE(Get<QComboBox>("ModuleSelect")->isVisible());
}

// The node-ID text to type, the baud index (-1 for none) and the exact warning expected.
struct SaveCheck {
  const char* nodeId;
  int baud;
  const char* message;
};

// For {"5", -1} this gives "node_id_" + CaseName("5") + "_no_baud". The suffix keeps cases that
// differ only in baud apart.
std::string SaveCheckName(const SaveCheck& c) {
  return "node_id_" + ::ntb::test::CaseName(c.nodeId) + (c.baud < 0 ? "_no_baud" : "");
}
void PrintTo(const SaveCheck& c, std::ostream* os) { *os << ::ntb::test::CaseWords(SaveCheckName(c)); }

class OfflineSaveChecks : public OfflineWindowTest, public testing::WithParamInterface<SaveCheck> {};

// Each refused save shows one Warning and leaves the window open and the main session without a
// configuration.
TEST_P(OfflineSaveChecks, refuse_with_a_warning_and_keep_the_window_open) {
  Save(GetParam().nodeId, GetParam().baud);
  ASSERT_EQ(app.messages.shown.size(), 1u);
  EXPECT_EQ(app.messages.shown[0].title, "Warning");
  EXPECT_EQ(app.messages.shown[0].kind, MessageKind::Warning);
  EXPECT_EQ(app.messages.shown[0].text, GetParam().message);
  EXPECT_TRUE(window && window->isVisible());
  EXPECT_FALSE(app.session().model.configurationLoaded);
}

// Node-ID checks come before the baud check, so an empty ID without a baud reports the ID. Text
// that is not a number counts as not set.
INSTANTIATE_TEST_SUITE_P(
    InTheirOrder, OfflineSaveChecks,
    testing::Values(SaveCheck{"128", 3, "CANopen Node ID can't more then 127 !"},
                    SaveCheck{"", -1, "CAN Node ID does not set!"},  // the node ID is tested first
                    SaveCheck{"abc", 3, "CAN Node ID does not set!"}, SaveCheck{"5", -1, "CAN Baudrate does not set!"},
                    SaveCheck{"-2", 3, "CANopen Node ID can't be negative !"}),
    [](const testing::TestParamInfo<SaveCheck>& p) { return SaveCheckName(p.param); });

// "12.6" is stored as node 13 and baud index 4 shows as 250 Kbps. Only the filled slots 0 and 2
// appear in the main window, and the port list is disabled while the configuration is off-line.
TEST_F(OfflineWindowTest, saved_setting_shows_the_configured_slots_in_the_main_window) {
  SlotCount(2);  // four slots
  ASSERT_EQ(window->draft().slots.size(), 4u);
  Apply(0, "4022");
  Apply(2, "43105RC");
  Save("12.6", 4);
  EXPECT_FALSE(window);  // closed without a question
  EXPECT_TRUE(app.messages.asked.empty());
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
  const DeviceModel& model = app.session().model;
  EXPECT_TRUE(model.configurationLoaded);
  EXPECT_EQ(model.nodeId, 13);
  EXPECT_EQ(model.baudCode, 4);
  // Every one of the eight channels of the 43105RC in slot 2 starts out at 0x0D.
  for (int ch = 0; ch < 8; ++ch) EXPECT_EQ(model.slots[2].channelSetting[static_cast<std::size_t>(ch)], 0x0D);
  EXPECT_TRUE(app.Find<QWidget>("T4000_1")->isVisible());
  const std::array<bool, 4> shown = {true, false, true, false};
  for (int slot = 0; slot < 4; ++slot)
    EXPECT_EQ(app.window().deviceView()->slotButton(slot)->isVisible(), shown[static_cast<std::size_t>(slot)]);
  EXPECT_EQ(app.Find<QLineEdit>("CANNodeId")->text(), "13");  // the stored value, not the typed text
  EXPECT_EQ(app.Find<QLineEdit>("CANBaud")->text(), "  250   Kbps");
  EXPECT_EQ(app.Find<QLineEdit>("FirmwareVer")->text(), "Unknow");
  EXPECT_TRUE(app.Find<QGroupBox>("ModuleInfo")->isVisible());
  EXPECT_FALSE(app.Find<QComboBox>("ComPort")->isEnabled());
}

// Slots 0 and 2 get a change mark and the window is flagged as modified until SaveConfiguration
// writes a file. Saving then clears the flag, the status text and every mark, and names the file
// in the title.
TEST_F(OfflineWindowTest, a_saved_setting_is_marked_not_saved_until_it_is_saved_to_a_file) {
  SlotCount(2);  // four slots
  Apply(0, "4022");
  Apply(2, "43105RC");
  Save("5", 3);
  const std::array<bool, 4> marked = {true, false, true, false};
  for (int slot = 0; slot < 4; ++slot)
    EXPECT_EQ(app.window().deviceView()->changeMark(slot)->isVisible(), marked[static_cast<std::size_t>(slot)])
        << "slot " << slot;
  EXPECT_TRUE(app.window().isWindowModified());
  EXPECT_EQ(app.Find<QLabel>("ChangesState")->text(), "Changes not saved");
  // Exit asks once, and says what would go.
  app.messages.answers = {false};
  app.window().close();
  ASSERT_EQ(app.messages.asked.size(), 1u);
  EXPECT_EQ(app.messages.asked[0].text,
            "The configuration has changes not saved.\n\nAre you sure to exit this program?");

  ntb::test::TemporaryFolder folder;
  const std::filesystem::path path = folder.path() / "offline.json";
  ASSERT_TRUE(app.window().SaveConfiguration(QString::fromStdString(path.string())));
  EXPECT_FALSE(app.window().isWindowModified());
  EXPECT_EQ(app.window().windowTitle(), QString::fromUtf8("offline.json[*] — NTB-3x60 Configurator"));
  EXPECT_TRUE(app.Find<QLabel>("ChangesState")->text().isEmpty());
  for (int slot = 0; slot < 4; ++slot) EXPECT_FALSE(app.window().deviceView()->changeMark(slot)->isVisible());
}

// After the off-line save, the main window's channel panel edits slot 0 like a loaded one.
// Choosing item 2 for channel 0 and pressing Set stores 0x1A.
TEST_F(OfflineWindowTest, channel_panel_works_on_an_offline_configuration) {
  Apply(0, "43105RC");
  Save("5", 3);
  app.PressSlot(0);
  auto* list = app.Find<QComboBox>("ChannelValue_0");
  ASSERT_TRUE(list->isVisible());
  EXPECT_TRUE(list->isEnabled());
  app.Choose(0, 2);
  auto* set = app.Find<QPushButton>("SettingParameter");
  ASSERT_TRUE(set->isVisible());
  ASSERT_TRUE(set->isEnabled());
  QTest::mouseClick(set, Qt::LeftButton);
  EXPECT_EQ(app.Status(), "Setting Ok");
  EXPECT_EQ(app.session().model.slots[0].channelSetting[0], 0x1A);
}

// Pressing a filled slot preselects its model, so applying at once keeps it. Choosing "None"
// empties the slot's model name.
TEST_F(OfflineWindowTest, opening_a_filled_slot_shows_its_module_and_apply_at_once_keeps_it) {
  Apply(0, "4030");
  EXPECT_EQ(window->draft().slots[0].modelName, "4030");
  PressSlot(0);
  EXPECT_EQ(Get<QComboBox>("ModuleSelect")->currentText(), "4030");
  EXPECT_TRUE(Get<QComboBox>("ModuleSelect")->isVisible());
  QTest::mouseClick(Get<QPushButton>("SettingParameter"), Qt::LeftButton);
  EXPECT_EQ(window->draft().slots[0].modelName, "4030");
  EXPECT_EQ(window->deviceView()->modelLabel(0)->text(), "4030");
  // An empty slot opens on "None"; choosing it empties a filled slot.
  Apply(0, "None");
  EXPECT_TRUE(window->draft().slots[0].modelName.empty());
  PressSlot(0);
  EXPECT_EQ(Get<QComboBox>("ModuleSelect")->currentText(), "None");
}

// Every visible slot button carries its model as text, and empty slots carry none. After a
// slot-count change, moduleName is empty for all four indexes.
TEST_F(OfflineWindowTest, each_filled_slot_names_its_module_on_its_face) {
  SlotCount(2);  // four slots
  Apply(0, "4030");
  Apply(2, "43105RC");
  const DeviceView* view = window->deviceView();
  const std::array<QString, 4> named = {"4030", "", "43105RC", ""};
  for (int slot = 0; slot < 4; ++slot) {
    EXPECT_EQ(view->slotButton(slot)->text(), named[static_cast<std::size_t>(slot)]) << slot;
    EXPECT_TRUE(view->slotButton(slot)->isVisible());
  }
  // Emptied, a slot shows nothing; another slot count starts with empty slots.
  Apply(0, "None");
  EXPECT_TRUE(view->slotButton(0)->text().isEmpty());
  EXPECT_EQ(view->slotButton(2)->text(), "43105RC");
  SlotCount(1);
  for (int slot = 0; slot < 4; ++slot) EXPECT_TRUE(view->moduleName(slot).isEmpty()) << slot;
}

// The ModuleLabel caption and the ModuleSelect list are shown and hidden together, appearing on a
// left press and going on a right press.
TEST_F(OfflineWindowTest, the_module_caption_shows_only_with_its_list) {
  EXPECT_FALSE(Get<QComboBox>("ModuleSelect")->isVisible());
  EXPECT_FALSE(Get<QLabel>("ModuleLabel")->isVisible());
  PressSlot(0);
  EXPECT_TRUE(Get<QComboBox>("ModuleSelect")->isVisible());
  EXPECT_TRUE(Get<QLabel>("ModuleLabel")->isVisible());
  EXPECT_EQ(Get<QLabel>("ModuleLabel")->text(), "&Module:");
  PressSlot(0, Qt::RightButton);  // ends the editing
  EXPECT_FALSE(Get<QComboBox>("ModuleSelect")->isVisible());
  EXPECT_FALSE(Get<QLabel>("ModuleLabel")->isVisible());
}

// Space on the focused slot starts editing and must move focus to the module list. The typed
// "4030" then lands in its edit text and applies without a warning.
TEST_F(OfflineWindowTest, a_model_typed_after_opening_a_slot_by_keyboard_replaces_none) {
  window->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window.data()));
  QToolButton* slot = window->deviceView()->slotButton(0);
  slot->setFocus(Qt::TabFocusReason);
  QTest::keyClick(slot, Qt::Key_Space);
  auto* list = Get<QComboBox>("ModuleSelect");
  ASSERT_TRUE(list->hasFocus());
  QTest::keyClicks(QApplication::focusWidget(), "4030");
  EXPECT_EQ(list->currentText().toStdString(), "4030");
  QTest::mouseClick(Get<QPushButton>("SettingParameter"), Qt::LeftButton);
  EXPECT_TRUE(app.messages.shown.empty());
  EXPECT_EQ(window->draft().slots[0].modelName, "4030");
}

// Replacing a model resets the slot's record: the mode and the settings left by the earlier model
// (index 12 here) go back to 0.
TEST_F(OfflineWindowTest, a_model_over_another_starts_from_an_empty_record) {
  Apply(0, "4012H16");
  Apply(0, "4030");
  EXPECT_EQ(window->draft().slots[0].channelMode, 0);
  EXPECT_EQ(window->draft().slots[0].channelSetting[12], 0);
}

// Changing the count rebuilds the draft with the new number of slots, all empty. editSlot() then
// reads 8 and the module list is hidden, so the Apply below changes nothing.
TEST_F(OfflineWindowTest, slot_count_change_empties_every_slot_and_ends_editing) {
  SlotCount(2);
  Apply(0, "4030");
  Apply(3, "43101");
  PressSlot(1);  // editing slot 1
  SlotCount(1);  // two slots
  EXPECT_EQ(window->editSlot(), 8);
  EXPECT_FALSE(Get<QComboBox>("ModuleSelect")->isVisible());
  ASSERT_EQ(window->draft().slots.size(), 2u);
  EXPECT_TRUE(window->draft().slots[0].modelName.empty());
  EXPECT_TRUE(Get<QWidget>("T4000_2")->isVisible());
  QTest::mouseClick(Get<QPushButton>("SettingParameter"), Qt::LeftButton);  // nothing is being edited
  EXPECT_TRUE(window->draft().slots[1].modelName.empty());
}

// A right press ends editing of slot 0, so a model picked afterwards is not applied.
TEST_F(OfflineWindowTest, right_click_then_apply_changes_nothing) {
  Apply(0, "4030");
  PressSlot(0, Qt::RightButton);
  auto* list = Get<QComboBox>("ModuleSelect");
  list->setCurrentIndex(list->findText("4013"));
  QTest::mouseClick(Get<QPushButton>("SettingParameter"), Qt::LeftButton);
  EXPECT_EQ(window->draft().slots[0].modelName, "4030");
}

// Text matching no list entry is refused with a Warning quoting it, and the slot keeps its earlier
// model.
TEST_F(OfflineWindowTest, typed_text_that_is_not_a_model_is_refused) {
  Apply(0, "4030");
  PressSlot(0);
  Get<QComboBox>("ModuleSelect")->setEditText("4099x");
  QTest::mouseClick(Get<QPushButton>("SettingParameter"), Qt::LeftButton);
  ASSERT_EQ(app.messages.shown.size(), 1u);
  EXPECT_EQ(app.messages.shown[0].kind, MessageKind::Warning);
  EXPECT_EQ(app.messages.shown[0].text, "\"4099x\" is not a module model. Choose one from the list.");
  EXPECT_EQ(window->draft().slots[0].modelName, "4030");
}

// A module typed for a slot is never lost: Enter in the Module box applies
// it, and so does pressing "Save Setting" or another slot before Apply.
TEST_F(OfflineWindowTest, enter_in_the_module_box_applies_the_typed_module_and_the_window_stays) {
  // Return applies the typed model to the draft but neither closes the window nor loads it into
  // the session. Only Save does that.
  PressSlot(0);
  QTest::keyClicks(QApplication::focusWidget(), "4022");
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  QApplication::processEvents();
  ASSERT_TRUE(window && window->isVisible());
  EXPECT_EQ(window->draft().slots[0].modelName, "4022");
  EXPECT_FALSE(app.session().configurationLoaded());
  Save("5", 3);
  ASSERT_TRUE(app.session().configurationLoaded());
  EXPECT_EQ(app.session().model.slots[0].modelName, "4022");
}

// Declared ahead because TypedModuleCase's function takes the fixture, and the fixture is itself
// parameterised on TypedModuleCase.
class OfflineTypedModule;

struct TypedModuleCase {
  const char* name;
  // What the user does after typing "4022" for slot 0 without applying it.
  std::function<void(OfflineTypedModule&)> then;
};

void PrintTo(const TypedModuleCase& c, std::ostream* os) { ::ntb::test::PrintCase(c, os); }

// The using-declarations make the protected helpers public, so the lambdas in the case table,
// outside the class, can call them.
class OfflineTypedModule : public OfflineWindowTest, public testing::WithParamInterface<TypedModuleCase> {
 public:
  using OfflineWindowTest::PressSlot;
  using OfflineWindowTest::Save;
};

// setEditText leaves "4022" typed but not applied. The model is read from the session when the
// action saved it, and otherwise from the draft.
TEST_P(OfflineTypedModule, a_module_typed_but_not_applied_is_applied) {
  SlotCount(1);  // two slots
  PressSlot(0);
  Get<QComboBox>("ModuleSelect")->setEditText("4022");
  GetParam().then(*this);
  QApplication::processEvents();
  const DeviceModel& model = app.session().configurationLoaded() ? app.session().model : window->draft();
  EXPECT_EQ(model.slots[0].modelName, "4022");
  EXPECT_TRUE(app.messages.shown.empty());
}

// Saving, pressing another slot and pressing slot 0 again must each apply the pending text first.
INSTANTIATE_TEST_SUITE_P(
    Actions, OfflineTypedModule,
    testing::Values(TypedModuleCase{"save_setting_pressed", [](OfflineTypedModule& fixture) {
                                      fixture.Save("5", 3);
                                    }},
                    TypedModuleCase{"another_slot_pressed", [](OfflineTypedModule& fixture) {
                                      fixture.PressSlot(1);
                                    }},
                    TypedModuleCase{"its_slot_pressed_again", [](OfflineTypedModule& fixture) {
                                      fixture.PressSlot(0);
                                    }}),
    [](const testing::TestParamInfo<TypedModuleCase>& p) { return p.param.name; });

// A typed text that is no model is not applied, and nothing is saved over it.
TEST_F(OfflineWindowTest, save_setting_with_a_typed_text_that_is_no_model_says_so_and_keeps_the_window) {
  PressSlot(0);
  Get<QComboBox>("ModuleSelect")->setEditText("4099x");
  Save("5", 3);
  ASSERT_EQ(app.messages.shown.size(), 1u);
  EXPECT_EQ(app.messages.shown[0].text, "\"4099x\" is not a module model. Choose one from the list.");
  EXPECT_TRUE(window && window->isVisible());
  EXPECT_FALSE(app.session().configurationLoaded());
}

// Closing without saving asks under the title "Warn". Answering no keeps the window, and
// OnOffline_1 stays checked in the main window.
TEST_F(OfflineWindowTest, closing_unsaved_asks_and_cancel_keeps_the_window) {
  app.messages.answers = {false};
  window->close();
  QApplication::processEvents();
  ASSERT_EQ(app.messages.asked.size(), 1u);
  EXPECT_EQ(app.messages.asked[0].title, "Warn");
  EXPECT_EQ(app.messages.asked[0].text, "Off-line parameters do not save, are you sure to exit?");
  EXPECT_TRUE(window && window->isVisible());
  EXPECT_TRUE(app.Find<QRadioButton>("OnOffline_1")->isChecked());
}

}  // namespace
}  // namespace ntb::ui::test
