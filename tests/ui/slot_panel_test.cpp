// Slot display and selection, and the channel panel of the main window.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QApplication>
#include <QTest>
#include <QToolButton>

#include "ui_test_support.h"

namespace ntb::ui::test {
namespace {

// 4012H, 43105RC, 4030, 4045.
ntbsim::DeviceDescription PanelDevice() {
  // Keeps everything else FourSlotMixed sets up and replaces only the slot list, so the four slots
  // read 4012H8, 43105RC, 4030 and 4045 in the tests below.
  ntbsim::DeviceDescription description = FourSlotMixed();
  description.slots = {Parallel(3), Serial("43105RC"), Parallel(20), Parallel(113)};
  return description;
}

// Each test gets its own AppUnderTest on PanelDevice, so no selection, hover or stored choice
// carries over from one test to the next.
class SlotPanelTest : public testing::Test {
 protected:
  // The member app is already built when SetUp runs, and ConnectAndWait returns only after the
  // connect has finished, so every test starts connected with no slot selected.
  void SetUp() override { app.ConnectAndWait(); }

  QLabel* ModelLabel(int slot) { return app.window().deviceView()->modelLabel(slot); }
  QString Text(const char* name) { return app.Find<QLineEdit>(name)->text(); }
  QComboBox* List(int channel) { return app.Find<QComboBox>(QStringLiteral("ChannelValue_%1").arg(channel)); }
  // Counts every one of the sixteen ChannelValue lists that is visible: 8 for an eight-channel
  // module, 16 in sixteen-channel mode, and 0 with no slot selected or for a module without a
  // channel panel.
  int VisibleLists() {
    int visible = 0;
    for (int ch = 0; ch < 16; ++ch) visible += List(ch)->isVisible() ? 1 : 0;
    return visible;
  }

  AppUnderTest app{PanelDevice()};
};

// Pointing at a slot previews its model, type and channel count without selecting it; pointing at
// another slot moves the preview, and the earlier slot's model label hides.
TEST_F(SlotPanelTest, hover_previews_a_slot_and_moving_on_greys_the_last) {
  app.HoverSlot(2);
  EXPECT_EQ(app.window().hoverSlot(), 2);
  EXPECT_TRUE(ModelLabel(2)->isVisible());
  EXPECT_EQ(ModelLabel(2)->text(), "4030");
  EXPECT_EQ(Text("ModuleTypeText"), "DO");
  EXPECT_EQ(Text("ChannelNumberText"), "16");
  EXPECT_TRUE(app.Find<QWidget>("Shape1")->isVisible());
  app.HoverSlot(1);
  EXPECT_FALSE(ModelLabel(2)->isVisible());
  EXPECT_TRUE(ModelLabel(1)->isVisible());
  EXPECT_EQ(Text("ModuleTypeText"), "AI");
  // Onto the frame "Module Configuration": the preview clears.
  QTest::mouseMove(app.Find<QWidget>("ConfigurationRegion"));
  // Once the pointer leaves the slots, hoverSlot reads 8, the same value selectedSlot gives after
  // a deselect, and both info fields are empty.
  EXPECT_EQ(app.window().hoverSlot(), 8);
  EXPECT_FALSE(ModelLabel(1)->isVisible());
  EXPECT_TRUE(Text("ModuleTypeText").isEmpty());
  EXPECT_TRUE(Text("ChannelNumberText").isEmpty());
}

// Checks the whole model name on each slot's button, so a 4012H8 shows its suffix, and checks that
// pressing or pointing at a slot does not change that text.
TEST_F(SlotPanelTest, each_slot_names_its_module_on_its_face) {
  // The whole model name: a 4012H8 is not a 4012H16.
  const std::array<QString, 4> names = {"4012H8", "43105RC", "4030", "4045"};
  for (int slot = 0; slot < 4; ++slot)
    EXPECT_EQ(app.window().deviceView()->slotButton(slot)->text(), names[static_cast<std::size_t>(slot)]) << slot;
  // A selected or pointed-at slot keeps its name.
  app.PressSlot(1);
  app.HoverSlot(2);
  EXPECT_EQ(app.window().deviceView()->slotButton(1)->text(), "43105RC");
  EXPECT_EQ(app.window().deviceView()->slotButton(2)->text(), "4030");
}

// Selecting the 4045 shows eight lists as four counter pairs, each with a caption and a bracket
// line.
TEST_F(SlotPanelTest, counter_channels_are_shown_in_their_pairs) {
  app.PressSlot(3);  // 4045
  ASSERT_EQ(VisibleLists(), 8);
  for (int pair = 0; pair < 4; ++pair) {
    SCOPED_TRACE(testing::Message() << "pair " << pair);
    const QLabel* caption = app.Find<QLabel>(QStringLiteral("CounterPair_%1").arg(pair));
    ASSERT_TRUE(caption->isVisible());
    EXPECT_EQ(caption->text(), QStringLiteral("Channels %1/%2").arg(2 * pair).arg(2 * pair + 1));
    // A line along both lists of its pair, and no other, with the caption beside it.
    const QRect first = List(2 * pair)->geometry();
    const QRect second = List(2 * pair + 1)->geometry();
    const QWidget* bracket = app.Find<QWidget>(QStringLiteral("CounterPairBracket_%1").arg(pair));
    ASSERT_TRUE(bracket->isVisible());
    EXPECT_GE(caption->geometry().left(), bracket->geometry().right());
    const QRect beside = bracket->geometry();
    // The bracket starts right of the first list, its top at most one pixel below the first list's
    // top and its bottom at most one pixel above the second list's bottom, allowing for rounding
    // in the layout.
    EXPECT_GE(beside.left(), first.right());
    EXPECT_LE(beside.top(), first.top() + 1);
    EXPECT_GE(beside.bottom(), second.bottom() - 1);
    if (pair > 0) {
      // Pair 1, for example, covers lists 2 and 3: its top must lie below the centre of list 1 and
      // its bottom above the centre of list 4, so it never reaches a neighbouring pair.
      EXPECT_GT(beside.top(), List(2 * pair - 1)->geometry().center().y());
    }
    if (pair < 3) {
      EXPECT_LT(beside.bottom(), List(2 * pair + 2)->geometry().center().y());
    }
  }
  // A module without counters shows no pairs.
  app.PressSlot(1);  // 43105RC
  ASSERT_EQ(VisibleLists(), 8);
  // Checks all eight caption and bracket indices, more than the four pairs the 4045 used, so no
  // pair widget stays visible on the 43105RC.
  for (int pair = 0; pair < 8; ++pair) {
    EXPECT_FALSE(app.Find<QLabel>(QStringLiteral("CounterPair_%1").arg(pair))->isVisible()) << pair;
    EXPECT_FALSE(app.Find<QWidget>(QStringLiteral("CounterPairBracket_%1").arg(pair))->isVisible()) << pair;
  }
}

// A selection holds the panel: pointing at slot 0 and then at Frame1 leaves slot 1's type, "AI",
// in place and shows no preview.
TEST_F(SlotPanelTest, with_a_slot_selected_pointing_elsewhere_changes_nothing) {
  app.PressSlot(1);
  app.HoverSlot(0);
  EXPECT_EQ(app.window().selectedSlot(), 1);
  EXPECT_FALSE(ModelLabel(0)->isVisible());
  EXPECT_EQ(Text("ModuleTypeText"), "AI");
  QTest::mouseMove(app.Find<QWidget>("Frame1"));
  EXPECT_EQ(Text("ModuleTypeText"), "AI");  // a selection is not cleared by the pointer
}

TEST_F(SlotPanelTest, left_click_selects_again_deselects_and_right_click_deselects) {
  app.PressSlot(0);
  EXPECT_EQ(app.window().selectedSlot(), 0);
  EXPECT_TRUE(app.window().deviceView()->slotButton(0)->isChecked());
  EXPECT_EQ(VisibleLists(), 8);
  EXPECT_EQ(app.Find<QLabel>("SettingChannel_7")->text(), "CH 7");
  EXPECT_TRUE(app.Find<QGroupBox>("ChannelMode")->isVisible());
  EXPECT_TRUE(app.Find<QRadioButton>("SingleEnded_0")->isChecked());
  EXPECT_TRUE(app.Find<QPushButton>("SettingParameter")->isVisible());
  EXPECT_EQ(Text("ModuleTypeText"), "AI");
  EXPECT_EQ(Text("ChannelNumberText"), "8");

  // A second left click on the selected slot deselects it: selectedSlot goes back to 8, the lists
  // and the Set button hide, and the status returns to waiting.
  app.PressSlot(0);
  EXPECT_EQ(app.window().selectedSlot(), 8);
  EXPECT_EQ(VisibleLists(), 0);
  EXPECT_FALSE(app.Find<QPushButton>("SettingParameter")->isVisible());
  EXPECT_FALSE(app.window().deviceView()->slotButton(0)->isChecked());
  EXPECT_EQ(app.Status(), "Waiting for configuration");

  app.PressSlot(0);
  // A right click deselects whichever slot is selected, but the ChannelMode group stays visible as
  // it was.
  app.PressSlot(2, 2);  // right button anywhere
  EXPECT_EQ(app.window().selectedSlot(), 8);
  EXPECT_EQ(VisibleLists(), 0);
  EXPECT_FALSE(ModelLabel(0)->isVisible());
  EXPECT_TRUE(app.Find<QGroupBox>("ChannelMode")->isVisible());  // keeps its state
}

// The 4030 has no channel panel, so selecting it hides the lists, the Set button and the
// channel-mode frame.
TEST_F(SlotPanelTest, switching_to_a_module_without_a_panel_hides_lists_and_channel_mode) {
  app.PressSlot(0);
  app.PressSlot(2);  // 4030: digital outputs, no panel
  EXPECT_EQ(app.window().selectedSlot(), 2);
  EXPECT_FALSE(ModelLabel(0)->isVisible());
  EXPECT_TRUE(ModelLabel(2)->isVisible());
  EXPECT_EQ(VisibleLists(), 0);
  EXPECT_FALSE(app.Find<QPushButton>("SettingParameter")->isVisible());
  EXPECT_FALSE(app.Find<QGroupBox>("ChannelMode")->isVisible());
  EXPECT_EQ(Text("ModuleTypeText"), "DO");
  // A 43K module: the frame stays hidden, so its options cannot reach the record.
  app.PressSlot(0);
  app.PressSlot(1);
  EXPECT_FALSE(app.Find<QGroupBox>("ChannelMode")->isVisible());
  EXPECT_EQ(app.session().model.slots[1].channelMode, 0);
}

// The 43105RC uses one setting for all channels: choosing entry 2 on channel 2 moves every visible
// list to entry 2.
TEST_F(SlotPanelTest, common_setting_follows_the_choice_on_any_channel) {
  app.PressSlot(1);  // 43105RC: one setting for all channels
  ASSERT_EQ(List(2)->count(), 3);
  app.Choose(2, 2);
  for (int ch = 0; ch < 8; ++ch)
    if (List(ch)->isVisible()) {
      EXPECT_EQ(List(ch)->currentIndex(), 2) << ch;
    }
}

// Per the steps below, entry 4 ("AB Phase") is a two-input mode and entries 2 and 3 are one-input
// modes. A two-input choice pulls the partner channel along. A one-input choice pulls the partner
// along only when the partner holds a two-input mode.
TEST_F(SlotPanelTest, counter_pairs_follow_two_input_modes_both_ways) {
  app.PressSlot(3);  // 4045
  ASSERT_EQ(List(0)->itemText(4), " 4: AB Phase");
  app.Choose(0, 2);
  app.Choose(1, 2);
  app.Choose(1, 4);  // two-input mode on channel 1: channel 0 follows
  EXPECT_EQ(List(0)->currentIndex(), 4);
  app.Choose(0, 3);  // one-input mode while the partner has a two-input one: it follows
  EXPECT_EQ(List(1)->currentIndex(), 3);
  app.Choose(1, 2);  // one-input mode, partner already one-input: unchanged
  EXPECT_EQ(List(0)->currentIndex(), 3);
}

// Choosing entry 4 on channel 4 also moves its pair partner, channel 5. Set writes the choice into
// the session model, and selecting the slot again shows the stored values.
TEST_F(SlotPanelTest, set_stores_the_choices_and_reselecting_shows_them) {
  app.PressSlot(3);
  app.Choose(4, 4);
  EXPECT_EQ(List(5)->currentIndex(), 4);
  QTest::mouseClick(app.Find<QPushButton>("SettingParameter"), Qt::LeftButton);
  EXPECT_EQ(app.Status(), "Setting Ok");
  EXPECT_EQ(app.session().model.slots[3].channelSetting[4], 4);
  app.PressSlot(0);
  app.PressSlot(3);
  EXPECT_EQ(List(4)->currentIndex(), 4);
  EXPECT_EQ(List(5)->currentIndex(), 4);
  // A list that gets the focus: the status asks for the configuration again.
  List(2)->setFocus();
  QApplication::processEvents();
  EXPECT_EQ(app.Status(), "Waiting for configuration");
}

TEST_F(SlotPanelTest, choices_not_stored_are_lost_when_another_slot_is_selected_and_they_are_discarded) {
  app.PressSlot(3);
  app.Choose(6, 4);
  // The scripted answer Discard is used for the single pending-edits question asked on leaving
  // slot 3, so the unsaved entry reaches neither the list nor the model.
  app.messages.pendingEditsAnswers = {PendingEditsAnswer::Discard};
  app.PressSlot(0);
  EXPECT_EQ(app.messages.asked.size(), 1u);
  app.PressSlot(3);
  EXPECT_NE(List(6)->currentIndex(), 4);
  EXPECT_NE(app.session().model.slots[3].channelSetting[6], 4);
}

// The radio buttons switch the 4012H between 8 and 16 lists and rename the model in the session
// (4012H8 or 4012H16). Single-digit channel captions are padded, as in "CH 7" beside "CH15".
TEST_F(SlotPanelTest, channel_mode_switches_between_8_and_16_channels) {
  app.PressSlot(0);
  QTest::mouseClick(app.Find<QRadioButton>("SingleEnded_1"), Qt::LeftButton);
  EXPECT_EQ(VisibleLists(), 16);
  EXPECT_EQ(Text("ChannelNumberText"), "16");
  EXPECT_EQ(app.session().model.slots[0].modelName, "4012H16");
  EXPECT_EQ(app.Find<QLabel>("SettingChannel_15")->text(), "CH15");
  QTest::mouseClick(app.Find<QRadioButton>("SingleEnded_0"), Qt::LeftButton);
  EXPECT_EQ(VisibleLists(), 8);
  EXPECT_EQ(Text("ChannelNumberText"), "8");
  EXPECT_EQ(app.session().model.slots[0].modelName, "4012H8");
}

// A second connect resets the selection and the hover to 8 and hides the panel, and hovering
// afterwards previews again.
TEST_F(SlotPanelTest, a_connect_clears_the_selection_and_the_hover) {
  app.PressSlot(0);
  app.ConnectAndWait();
  EXPECT_EQ(app.window().selectedSlot(), 8);
  EXPECT_EQ(app.window().hoverSlot(), 8);
  EXPECT_FALSE(app.Find<QGroupBox>("ChannelMode")->isVisible());
  EXPECT_EQ(VisibleLists(), 0);
  app.HoverSlot(0);  // previews again
  EXPECT_TRUE(ModelLabel(0)->isVisible());
}

// Each caption must be the buddy of its control. The '&' marker is removed before comparing, and
// Connect is expected to carry no accessible name of its own.
TEST_F(SlotPanelTest, controls_are_found_by_their_captions) {
  // Screen readers and outside test tools find a list by its caption label.
  for (int ch : {0, 3, 15}) {
    auto* label = app.Find<QLabel>(QStringLiteral("SettingChannel_%1").arg(ch));
    EXPECT_EQ(label->buddy(), List(ch));
  }
  for (const auto& [caption, box] :
       std::vector<std::pair<QString, QString>>{{"CAN Baud rate", "CANBaud"}, {"Status:", "CommunicationState"},
                                                 {"Firmware Ver.", "FirmwareVer"}, {"NODE ID ", "CANNodeId"}}) {
    bool found = false;
    for (QLabel* label : app.window().findChildren<QLabel*>())
      if (label->text().remove('&') == caption && label->buddy() == app.Find<QWidget>(box)) found = true;
    EXPECT_TRUE(found) << caption.toStdString();
  }
  EXPECT_EQ(app.window().deviceView()->slotButton(2)->accessibleName(), "Slot 2");
  EXPECT_TRUE(app.Find<QPushButton>("Connect")->accessibleName().isEmpty());
}

}  // namespace
}  // namespace ntb::ui::test
