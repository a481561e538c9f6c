/*
 * Tests the slot-selection state machine against a four-slot offline device model built from a
 * configuration. Each parameterised case replays its setup actions on a fresh SlotSelection,
 * applies one action under test, then compares six state accessors and the six fields of the
 * returned SlotEffects. A fixture test first pins down the module properties the table depends on,
 * so a change in module data fails there rather than as a puzzling transition mismatch. A last
 * test checks that Clear brings a used selection back to the default-constructed value.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "case_name.h"
#include "ntb/config/configuration.h"
#include "ntb/session/slot_selection.h"

namespace ntb {
namespace {

// Slot 0: 4012H16 (analog input, switchable, with a panel); slot 1: 43105RC
// (serial-bus, with a panel); slot 2: 4030 (digital output, no panel); slot 3 empty.
DeviceModel FourSlots() {
  Configuration config;
  config.slotCount = 4;
  config.modules = {"4012H16", "43105RC", "4030", std::nullopt};
  // The result is checked but an empty DeviceModel is still returned on failure, so later checks
  // fail instead of dereferencing an absent value.
  auto model = BuildOfflineModel(config);
  EXPECT_TRUE(model.has_value());
  return model.value_or(DeviceModel{});
}

// Slot 3 is empty and slots 4 and -1 are out of range, so none of them can be selected.
TEST(SlotSelectionModel, fixture_holds_the_modules_the_cases_rely_on) {
  const DeviceModel model = FourSlots();
  EXPECT_TRUE(model.configurationLoaded);
  EXPECT_TRUE(IsSwitchableModel(model.slots[0]));
  EXPECT_TRUE(model.slots[0].hasChannelPanel());
  EXPECT_TRUE(model.slots[1].hasChannelPanel());
  EXPECT_FALSE(IsSwitchableModel(model.slots[1]));
  EXPECT_FALSE(model.slots[2].hasChannelPanel());
  EXPECT_FALSE(SlotSelectable(model, 3));
  EXPECT_FALSE(SlotSelectable(model, 4));
  EXPECT_FALSE(SlotSelectable(model, -1));
  // A copy with configurationLoaded cleared shows that even a slot holding a module is not
  // selectable before a configuration is loaded.
  DeviceModel notLoaded = model;
  notLoaded.configurationLoaded = false;
  EXPECT_FALSE(SlotSelectable(notLoaded, 0));
}

// One user action on the slot display.
struct Action {
  // Apply maps these kinds onto SlotSelection calls: Right is sent as SlotButton::Other and
  // DoubleLeft as a left press of PressKind::Double.
  enum Kind { Hover, Leave, Left, Right, DoubleLeft } kind;
  int slot = 0;
};

struct Expected {
  // Compared in this order with selected(), hovered(), lit(), described(), markerSlot() and
  // markerShown(); markerSlot may name a slot while markerShown is false, as in the empty-slot
  // hover row, where it stays 0.
  int selected, hovered, lit, described, markerSlot;
  bool markerShown;
};

struct SelectionCase {
  std::string name;
  std::vector<Action> before;  // actions that set the scene
  Action action;               // the action under test
  Expected state;
  SlotEffects effects;
};

void PrintTo(const SelectionCase& c, std::ostream* out) { ::ntb::test::PrintCase(c, out); }

// Only the effects of the action under test are checked; the test body discards what this returns
// for the setup actions.
SlotEffects Apply(SlotSelection& selection, const DeviceModel& model, const Action& action) {
  switch (action.kind) {
    case Action::Hover: return selection.Hover(model, action.slot);
    case Action::Leave: return selection.LeaveSlots();
    case Action::Left: return selection.Press(model, action.slot, SlotButton::Left);
    case Action::Right: return selection.Press(model, action.slot, SlotButton::Other);
    case Action::DoubleLeft: return selection.Press(model, action.slot, SlotButton::Left, PressKind::Double);
  }
  return {};
}

// Positional aggregate initialisation, so the argument order must match the field order of
// SlotEffects: changed, panelRebuilt, panelHidden, statusReset, notSupported, channelModeFrame.
SlotEffects Effects(bool changed, bool rebuilt, bool hidden, bool status, bool notSupported, ChannelModeFrame frame) {
  return {changed, rebuilt, hidden, status, notSupported, frame};
}

constexpr auto kSame = ChannelModeFrame::Unchanged;
constexpr auto kShown = ChannelModeFrame::Shown;
constexpr auto kHidden = ChannelModeFrame::Hidden;

class SlotSelectionTransitions : public ::testing::TestWithParam<SelectionCase> {};

TEST_P(SlotSelectionTransitions, give_the_state_and_effects) {
  const SelectionCase& c = GetParam();
  const DeviceModel model = FourSlots();
  SlotSelection selection;
  // Setup actions run against the same model and selection as the action under test, so the state
  // they leave is the starting point.
  for (const Action& action : c.before) Apply(selection, model, action);
  const SlotEffects effects = Apply(selection, model, c.action);
  EXPECT_EQ(selection.selected(), c.state.selected);
  EXPECT_EQ(selection.hovered(), c.state.hovered);
  EXPECT_EQ(selection.lit(), c.state.lit);
  EXPECT_EQ(selection.described(), c.state.described);
  EXPECT_EQ(selection.markerSlot(), c.state.markerSlot);
  EXPECT_EQ(selection.markerShown(), c.state.markerShown);
  EXPECT_EQ(effects.changed, c.effects.changed);
  EXPECT_EQ(effects.panelRebuilt, c.effects.panelRebuilt);
  EXPECT_EQ(effects.panelHidden, c.effects.panelHidden);
  EXPECT_EQ(effects.statusReset, c.effects.statusReset);
  EXPECT_EQ(effects.notSupported, c.effects.notSupported);
  EXPECT_EQ(effects.channelModeFrame, c.effects.channelModeFrame);
}

// Short alias so the table rows stay readable.
constexpr int N = kNoSlotSelected;

// Each row reads name, setup actions, action, {selected, hovered, lit, described, markerSlot,
// markerShown}, effects. In this table the channel mode frame is Shown only for clicks on slot 0,
// the switchable module, and no row sets notSupported. For example, clicking the selected slot 0
// again gives selected and lit N while hovered and described stay 0, with the panel hidden and the
// status reset. The row name becomes the test name, so names must be unique identifiers.
INSTANTIATE_TEST_SUITE_P(
    Actions, SlotSelectionTransitions,
    ::testing::Values(
        SelectionCase{"hover_previews_a_slot", {}, {Action::Hover, 2}, {N, 2, 2, 2, 2, true},
                      Effects(true, false, false, false, false, kSame)},
        SelectionCase{"hover_moves_on_to_the_next_slot", {{Action::Hover, 2}}, {Action::Hover, 1}, {N, 1, 1, 1, 1, true},
                      Effects(true, false, false, false, false, kSame)},
        SelectionCase{"hover_on_the_hovered_slot_changes_nothing", {{Action::Hover, 2}}, {Action::Hover, 2},
                      {N, 2, 2, 2, 2, true}, Effects(false, false, false, false, false, kSame)},
        SelectionCase{"hover_on_an_empty_slot_changes_nothing", {}, {Action::Hover, 3}, {N, N, N, N, 0, false},
                      Effects(false, false, false, false, false, kSame)},
        SelectionCase{"hover_with_a_slot_selected_previews_nothing", {{Action::Left, 1}}, {Action::Hover, 0},
                      {1, 1, 1, 1, 1, true}, Effects(false, false, false, false, false, kSame)},
        SelectionCase{"leaving_the_slots_ends_the_preview", {{Action::Hover, 2}}, {Action::Leave}, {N, N, N, N, 2, true},
                      Effects(true, false, false, false, false, kSame)},
        SelectionCase{"leaving_the_slots_keeps_a_selection", {{Action::Left, 0}}, {Action::Leave}, {0, 0, 0, 0, 0, true},
                      Effects(false, false, false, false, false, kSame)},
        SelectionCase{"left_click_selects_and_opens_the_panel", {}, {Action::Left, 0}, {0, 0, 0, 0, 0, true},
                      Effects(true, true, false, false, false, kShown)},
        SelectionCase{"left_click_on_a_module_without_a_panel_selects_it", {}, {Action::Left, 2}, {2, 2, 2, 2, 2, true},
                      Effects(true, false, false, false, false, kHidden)},
        SelectionCase{"left_click_takes_over_another_hovered_slot", {{Action::Hover, 2}}, {Action::Left, 1},
                      {1, 1, 1, 1, 1, true}, Effects(true, true, false, false, false, kHidden)},
        SelectionCase{"left_click_on_the_selected_slot_deselects", {{Action::Left, 0}}, {Action::Left, 0},
                      {N, 0, N, 0, 0, true}, Effects(true, false, true, true, false, kShown)},
        SelectionCase{"left_click_on_another_slot_switches", {{Action::Left, 0}}, {Action::Left, 1}, {1, 1, 1, 1, 1, true},
                      Effects(true, true, false, false, false, kHidden)},
        SelectionCase{"switching_to_a_module_without_a_panel_hides_it", {{Action::Left, 0}}, {Action::Left, 2},
                      {2, 2, 2, 2, 2, true}, Effects(true, false, true, true, false, kHidden)},
        SelectionCase{"right_click_deselects_and_leaves_the_channel_mode_frame", {{Action::Left, 0}}, {Action::Right, 2},
                      {N, 0, N, 0, 0, true}, Effects(true, false, true, true, false, kSame)},
        SelectionCase{"right_click_with_nothing_selected_changes_nothing", {{Action::Hover, 1}}, {Action::Right, 1},
                      {N, 1, 1, 1, 1, true}, Effects(false, false, false, false, false, kSame)},
        SelectionCase{"second_press_of_a_double_click_keeps_the_selection", {{Action::Left, 0}}, {Action::DoubleLeft, 0},
                      {0, 0, 0, 0, 0, true}, Effects(false, false, false, false, false, kSame)},
        SelectionCase{"click_on_an_empty_slot_changes_nothing", {{Action::Left, 0}}, {Action::Left, 3},
                      {0, 0, 0, 0, 0, true}, Effects(false, false, false, false, false, kSame)}),
    [](const ::testing::TestParamInfo<SelectionCase>& param) { return param.param.name; });

// Equality with a default-constructed SlotSelection covers every compared field at once, not only
// the selection and the marker.
TEST(SlotSelection, clear_forgets_selection_hover_and_marker) {
  const DeviceModel model = FourSlots();
  SlotSelection selection;
  selection.Press(model, 1, SlotButton::Left);
  selection.Clear();
  EXPECT_EQ(selection, SlotSelection{});
  EXPECT_FALSE(selection.anySelected());
  EXPECT_FALSE(selection.markerShown());
}

}  // namespace
}  // namespace ntb
