/*
 * Drives SessionState the way the window does. It covers how connect results, port choices, mode
 * switches, opening and saving files, and the one-job gate change the loaded device, the lock and
 * wizard choices, and the status. Each call returns a SessionChange telling whether the
 * configuration was dropped, whether the device is shown, and what status to display. Change
 * tracking is checked as well: a connect, an opened file, a download or a save sets the clean
 * point. Later Sets, channel-mode switches, lock choices and wizard choices count as unsaved until
 * one of those roads ends or drops them.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "case_name.h"
#include "ntb/config/configuration.h"
#include "ntb/session/session_state.h"

namespace ntb {
namespace {

// Builds a two-slot model through the off-line builder. A build failure is reported by EXPECT, but
// an empty model is returned so the calling test still runs.
DeviceModel TwoSlots() {
  Configuration config;
  config.slotCount = 2;
  config.modules = {"4012H16", "4030"};
  auto model = BuildOfflineModel(config);
  EXPECT_TRUE(model.has_value());
  return model.value_or(DeviceModel{});
}

// A successful connect report whose lockSelected is the given lock. The test at the connect reads
// back nodeId 32.
ConnectReport Report(bool lock) {
  ConnectReport report;
  report.firmwareText = "1.05---2009/04/15";
  report.nodeId = 32;
  report.lockSelected = lock;
  return report;
}

// A session connected to /dev/ttyA with the lock option as read.
SessionState Connected(bool lock) {
  SessionState state;
  DeviceImage image;
  // The image's lock option is written to match the report, so either source gives the same lock
  // read at the connect.
  SetLockOption(image, lock);
  state.ConnectEnded(Report(lock), TwoSlots(), image, "/dev/ttyA");
  return state;
}

TEST(SessionConnect, a_good_connect_loads_the_device_and_remembers_its_port) {
  SessionState state;
  DeviceImage image;
  SetLockOption(image, true);
  const SessionChange change = state.ConnectEnded(Report(true), TwoSlots(), image, "/dev/ttyA");
  // SessionChange is {configurationDropped, deviceShown, status}. A good connect drops nothing,
  // shows the device and waits for a configuration.
  EXPECT_EQ(change, (SessionChange{false, true, "Waiting for configuration"}));
  EXPECT_TRUE(state.configurationLoaded());
  EXPECT_EQ(state.connectedPort, "/dev/ttyA");
  EXPECT_TRUE(state.lockChosen());
  ASSERT_TRUE(state.shownReport().has_value());
  EXPECT_EQ(state.shownReport()->nodeId, 32);
}

// Each failure that sends nothing: the device and the lock choice made since
// the connect stay, and the status shows the failure's status text (its
// message where it has none).
struct NothingSentCase {
  // name labels the case; kind is the failure given to ConnectEnded; status is the text the change
  // must carry.
  std::string name;
  LinkOutcome kind;
  std::string status;
};

void PrintTo(const NothingSentCase& c, std::ostream* out) { ::ntb::test::PrintCase(c, out); }

class SessionNothingSent : public ::testing::TestWithParam<NothingSentCase> {};

TEST_P(SessionNothingSent, keeps_the_device_and_the_lock_choice) {
  // Both lock values are run so that the kept choice differs from the value read in each case.
  for (const bool lockRead : {false, true}) {
    SessionState state = Connected(lockRead);
    // Choosing the opposite of what was read makes the kept choice distinguishable from the
    // connect's value.
    state.ChooseLock(!lockRead);
    DeviceImage jobImage;  // what the job would bring back must not win
    // The job's image holds the lock as read, the opposite of the choice. If ConnectEnded took the
    // lock from it, the lock check below would fail.
    SetLockOption(jobImage, lockRead);
    const LinkOutcome kind = GetParam().kind;
    // Only CannotOpen is given a system message, which shows in parentheses. The other kinds get
    // an empty message and show their own status text.
    const LinkFailure failure =
        DescribeFailure(kind, "/dev/ttyB", kind == LinkOutcome::CannotOpen ? "No such file or directory" : "");
    const SessionChange change =
        state.ConnectEnded(std::unexpected(failure), TwoSlots(), jobImage, "/dev/ttyB");
    EXPECT_FALSE(change.configurationDropped);
    EXPECT_TRUE(change.deviceShown);
    EXPECT_EQ(change.status, GetParam().status);
    EXPECT_EQ(state.lockChosen(), !lockRead) << "lock read at connect: " << lockRead;
    // A connect to /dev/ttyB that failed to send leaves the earlier port recorded.
    EXPECT_EQ(state.connectedPort, "/dev/ttyA");
    EXPECT_EQ(state.ConfigurationToSave().lock, !lockRead);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Failures, SessionNothingSent,
    ::testing::Values(NothingSentCase{"cannot_open", LinkOutcome::CannotOpen,
                                      "Can't open /dev/ttyB! (No such file or directory)"},
                      NothingSentCase{"occupied", LinkOutcome::Occupied, "/dev/ttyB has been occupied"},
                      NothingSentCase{"no_port_chosen", LinkOutcome::NoPortChosen, "No serial port"},
                      NothingSentCase{"permission_denied", LinkOutcome::PermissionDenied, "Permission denied"}),
    [](const ::testing::TestParamInfo<NothingSentCase>& param) { return param.param.name; });

TEST(SessionConnect, a_failure_after_the_device_answered_drops_the_configuration) {
  SessionState state = Connected(false);
  // A slot is selected first so the test can check that the drop also clears the selection.
  state.selection.Press(state.model, 0, SlotButton::Left);
  const SessionChange change = state.ConnectEnded(std::unexpected(DescribeFailure(LinkOutcome::Timeout)), TwoSlots(),
                                                  DeviceImage{}, "/dev/ttyA");
  // A timeout after the device answered drops the configuration, hides the device and shows
  // "Timeout".
  EXPECT_EQ(change, (SessionChange{true, false, "Timeout"}));
  EXPECT_FALSE(state.configurationLoaded());
  EXPECT_FALSE(state.selection.anySelected());
  EXPECT_FALSE(state.shownReport().has_value());
}

TEST(SessionPort, only_another_chosen_port_drops_a_loaded_configuration) {
  SessionState state = Connected(true);
  // PortChoiceDrops only answers the question; the configuration is dropped by ChoosePort.
  EXPECT_FALSE(state.PortChoiceDrops("/dev/ttyA"));
  EXPECT_TRUE(state.PortChoiceDrops("/dev/ttyB"));
  EXPECT_EQ(state.ChoosePort("/dev/ttyA"), SessionChange{});
  EXPECT_TRUE(state.configurationLoaded());
  EXPECT_EQ(state.ChoosePort("/dev/ttyB"),
            (SessionChange{true, false, "Another port is chosen: connect again"}));
  EXPECT_FALSE(state.configurationLoaded());
  // Nothing loaded: nothing to drop.
  EXPECT_FALSE(state.PortChoiceDrops("/dev/ttyC"));
  EXPECT_EQ(state.ChoosePort("/dev/ttyC"), SessionChange{});
}

TEST(SessionMode, switching_drops_the_configuration_and_the_selection) {
  SessionState state = Connected(false);
  state.selection.Press(state.model, 1, SlotButton::Left);
  // Switching the mode drops the configuration and also resets the selection to the default
  // SlotSelection.
  EXPECT_TRUE(state.SwitchMode(SessionMode::Offline).configurationDropped);
  EXPECT_FALSE(state.online());
  EXPECT_FALSE(state.configurationLoaded());
  EXPECT_EQ(state.selection, SlotSelection{});
  // An off-line configuration is loaded, and saved unlocked (the choices
  // dropped with the configuration before it).
  state.edsChoices = {{"Line 3", "QA"}, ErrorControl::Heartbeat, true};
  EXPECT_TRUE(state.LoadOfflineConfiguration(TwoSlots()).deviceShown);
  const Configuration saved = state.ConfigurationToSave();
  // The lock choice went with the dropped configuration, so the save writes an explicit false.
  EXPECT_EQ(saved.lock, std::optional<bool>(false));
  EXPECT_EQ(saved.description, "Line 3");
  EXPECT_EQ(saved.createdBy, "QA");
  EXPECT_EQ(saved.errorControl, ErrorControl::Heartbeat);
  EXPECT_TRUE(saved.timeStamp);
  // ChoicesOf reads back from a Configuration exactly the choices it was saved from.
  EXPECT_EQ(SessionState::ChoicesOf(saved), state.edsChoices);
}

TEST(SessionJobs, one_job_at_a_time) {
  SessionState state;
  // BeginJob is the only gate: it refuses while busy and opens again after EndJob.
  EXPECT_TRUE(state.BeginJob());
  EXPECT_TRUE(state.busy());
  EXPECT_FALSE(state.BeginJob());
  state.EndJob();
  EXPECT_FALSE(state.busy());
  EXPECT_TRUE(state.BeginJob());
}

TEST(SessionJobs, an_unexpected_error_drops_the_configuration_and_empties_the_status) {
  SessionState state = Connected(false);
  // An unexpected error drops the configuration and leaves the status empty. Its message is built
  // separately by UnexpectedErrorText.
  EXPECT_EQ(state.JobFailedUnexpectedly(), (SessionChange{true, false, ""}));
  EXPECT_FALSE(state.configurationLoaded());
  EXPECT_EQ(UnexpectedErrorText("bad_alloc"), "Unexpected error: bad_alloc");
}


// ---- changes neither downloaded nor saved ----------------------------------

// The channel panel of the selected slot `slot`, as the window builds it.
ChannelPanel PanelOf(const SessionState& state, int slot) {
  // The slot index is cast to size_t for the vector. The panel is built from the record's family,
  // model name and values.
  const SlotRecord& rec = state.model.slots[static_cast<std::size_t>(slot)];
  return ShowChannelSettings(rec.family, rec.modelName, rec);
}

// Another item than the one shown in list `channel`.
void ChooseAnother(ChannelPanel& panel, std::size_t channel) {
  const ChannelList& list = panel.lists[channel];
  // An ASSERT in a void helper stops only the helper, not the calling test.
  ASSERT_GT(list.items.size(), 1u);
  // Picks index 1 when 0 is shown, and 0 otherwise, so the choice always differs from the shown
  // item.
  panel.Choose(channel, list.selected == 0 ? 1 : 0);
}

TEST(SessionChanges, a_connect_starts_clean) {
  const SessionState state = Connected(true);
  EXPECT_FALSE(state.unsavedChanges());
  // Slots 2 and 3 lie beyond the two-slot device and must also report no change.
  for (int slot = 0; slot < 4; ++slot) EXPECT_FALSE(state.slotChanged(slot)) << slot;
  EXPECT_FALSE(state.configurationFile().has_value());
}

TEST(SessionChanges, the_panel_has_edits_while_it_shows_other_choices_than_the_record) {
  SessionState state = Connected(false);
  ChannelPanel panel;
  // A default panel with no slot selected has nothing to compare against, so it never has edits.
  EXPECT_FALSE(state.PanelHasEdits(panel)) << "no slot selected";
  state.selection.Press(state.model, 0, SlotButton::Left);
  panel = PanelOf(state, 0);
  EXPECT_FALSE(state.PanelHasEdits(panel)) << "as built from the record";
  const int shown = panel.lists[3].selected;
  ChooseAnother(panel, 3);
  EXPECT_TRUE(state.PanelHasEdits(panel));
  // Choosing the shown item again makes the panel match the record, so the edit disappears.
  panel.Choose(3, shown);
  EXPECT_FALSE(state.PanelHasEdits(panel)) << "chosen back";
  ChooseAnother(panel, 3);
  // Per the message below, pressing the selected slot with Other deselects it.
  state.selection.Press(state.model, 0, SlotButton::Other);
  EXPECT_FALSE(state.PanelHasEdits(panel)) << "deselected: the panel belongs to no slot";
}

TEST(SessionChanges, a_set_marks_its_slot_and_leaves_the_panel_without_edits) {
  SessionState state = Connected(false);
  state.selection.Press(state.model, 0, SlotButton::Left);
  ChannelPanel panel = PanelOf(state, 0);
  // "Set" of what the record holds already changes nothing.
  ASSERT_TRUE(state.StoreChannelPanel(panel));
  EXPECT_FALSE(state.unsavedChanges());
  ChooseAnother(panel, 5);
  ASSERT_TRUE(state.StoreChannelPanel(panel));
  // The record receives the panel's StoredValue for the list that changed.
  EXPECT_EQ(state.model.slots[0].channelSetting[5], panel.StoredValue(5));
  EXPECT_TRUE(state.unsavedChanges());
  EXPECT_TRUE(state.slotChanged(0));
  EXPECT_FALSE(state.slotChanged(1));
  // After a Set, the record matches the panel, so the panel has no edits left.
  EXPECT_FALSE(state.PanelHasEdits(panel));
}

TEST(SessionChanges, set_and_channel_mode_need_a_selected_slot_of_their_kind) {
  SessionState state = Connected(false);
  // With no slot selected, both calls refuse and return false.
  EXPECT_FALSE(state.StoreChannelPanel(ChannelPanel{}));
  EXPECT_FALSE(state.ChooseChannelMode(1));
  // Slot 1 holds a 4030: outputs without a panel or channel mode.
  state.selection.Press(state.model, 1, SlotButton::Left);
  // A slot of the wrong kind is refused too, and nothing is marked changed.
  EXPECT_FALSE(state.StoreChannelPanel(PanelOf(state, 1)));
  EXPECT_FALSE(state.ChooseChannelMode(1));
  EXPECT_FALSE(state.unsavedChanges());
}

TEST(SessionChanges, a_channel_mode_switch_marks_the_slot_and_the_same_mode_does_not) {
  SessionState state = Connected(false);
  state.selection.Press(state.model, 0, SlotButton::Left);
  const std::uint8_t mode = state.model.slots[0].channelMode;
  ASSERT_TRUE(state.ChooseChannelMode(mode));
  EXPECT_FALSE(state.unsavedChanges());
  const std::string before = state.model.slots[0].modelName;
  // Switching to the other mode renames the slot's model and marks the slot as changed.
  ASSERT_TRUE(state.ChooseChannelMode(mode == 0 ? 1 : 0));
  EXPECT_NE(state.model.slots[0].modelName, before);
  EXPECT_TRUE(state.slotChanged(0));
}

TEST(SessionChanges, another_lock_choice_or_wizard_choice_is_a_change_of_no_slot) {
  SessionState state = Connected(true);
  state.ChooseLock(true);
  // Choosing the wizard choices already held is not a change.
  state.ChooseEdsChoices(state.edsChoices);
  EXPECT_FALSE(state.unsavedChanges()) << "the choices the configuration holds";
  state.ChooseLock(false);
  EXPECT_TRUE(state.unsavedChanges());
  // A lock change is an unsaved change, yet no slot is marked by it.
  for (int slot = 0; slot < 4; ++slot) EXPECT_FALSE(state.slotChanged(slot)) << slot;

  SessionState other = Connected(true);
  other.ChooseEdsChoices({{"Line 3", "QA"}, ErrorControl::Heartbeat, true});
  EXPECT_TRUE(other.unsavedChanges());
  EXPECT_EQ(other.edsChoices.texts.description, "Line 3");
}

// A choice of no slot made and then taken back: the clean value is the one
// the device held at the connect, the opened file held, or the last download
// or save wrote.
struct ChoiceBackCase {
  std::string name;
  std::function<void(SessionState&)> start;   // the clean point
  std::function<void(SessionState&)> change;  // a change from it
  std::function<void(SessionState&)> back;    // the clean choice chosen again
};

void PrintTo(const ChoiceBackCase& c, std::ostream* out) { ::ntb::test::PrintCase(c, out); }

class SessionChoiceBack : public ::testing::TestWithParam<ChoiceBackCase> {};

// Each case must start clean, become dirty after its change, and be clean again after choosing
// back.
TEST_P(SessionChoiceBack, is_no_change_unless_a_set_is_pending) {
  const ChoiceBackCase& c = GetParam();
  SessionState state;
  c.start(state);
  ASSERT_TRUE(state.configurationLoaded());
  ASSERT_FALSE(state.unsavedChanges());
  c.change(state);
  EXPECT_TRUE(state.unsavedChanges());
  c.back(state);
  EXPECT_FALSE(state.unsavedChanges());

  // With a Set not downloaded, the choice taken back leaves that change.
  state.selection.Press(state.model, 0, SlotButton::Left);
  ChannelPanel panel = PanelOf(state, 0);
  ChooseAnother(panel, 0);
  ASSERT_TRUE(state.StoreChannelPanel(panel));
  c.change(state);
  c.back(state);
  EXPECT_TRUE(state.unsavedChanges());
  EXPECT_TRUE(state.slotChanged(0));
}

// A file holding a lock of true, a description and heartbeat error control, used as the
// opened-file clean point.
ConfiguredDevice LockedFile() {
  ConfiguredDevice configured;
  configured.model = TwoSlots();
  configured.config.description = "Press 4";
  configured.config.errorControl = ErrorControl::Heartbeat;
  configured.lock = true;
  return configured;
}

// Field order is texts {description, createdBy}, errorControl, timeStamp, as the save test above
// reads them back.
const EdsChoices kLine3{{"Line 3", "QA"}, ErrorControl::Heartbeat, true};

INSTANTIATE_TEST_SUITE_P(
    Choices, SessionChoiceBack,
    ::testing::Values(
        ChoiceBackCase{"the_lock_the_device_held_at_the_connect",
                       [](SessionState& s) { s = Connected(true); }, [](SessionState& s) { s.ChooseLock(false); },
                       [](SessionState& s) { s.ChooseLock(true); }},
        ChoiceBackCase{"the_lock_the_opened_file_held",
                       [](SessionState& s) { s.OpenConfiguration(LockedFile(), "/tmp/press4.json"); },
                       [](SessionState& s) { s.ChooseLock(false); }, [](SessionState& s) { s.ChooseLock(true); }},
        ChoiceBackCase{"the_lock_the_last_download_wrote",
                       [](SessionState& s) {
                         s = Connected(false);
                         s.ChooseLock(true);
                         // The download writes lock true, so true becomes the clean value that
                         // choosing back must reach.
                         s.ConfigurationDownloaded();
                       },
                       [](SessionState& s) { s.ChooseLock(false); }, [](SessionState& s) { s.ChooseLock(true); }},
        ChoiceBackCase{"the_wizard_choices_of_the_connect",
                       [](SessionState& s) { s = Connected(false); },
                       [](SessionState& s) { s.ChooseEdsChoices(kLine3); },
                       [](SessionState& s) { s.ChooseEdsChoices(EdsChoices{}); }},
        ChoiceBackCase{"the_wizard_choices_the_opened_file_held",
                       [](SessionState& s) { s.OpenConfiguration(LockedFile(), "/tmp/press4.json"); },
                       [](SessionState& s) { s.ChooseEdsChoices(kLine3); },
                       [](SessionState& s) { s.ChooseEdsChoices(SessionState::ChoicesOf(LockedFile().config)); }},
        ChoiceBackCase{"the_wizard_choices_the_last_save_wrote",
                       [](SessionState& s) {
                         s = Connected(false);
                         s.ChooseEdsChoices(kLine3);
                         // The save writes kLine3, so kLine3 becomes the clean choice.
                         s.ConfigurationSaved("/tmp/line3.json");
                       },
                       [](SessionState& s) { s.ChooseEdsChoices(EdsChoices{}); },
                       [](SessionState& s) { s.ChooseEdsChoices(kLine3); }}),
    [](const ::testing::TestParamInfo<ChoiceBackCase>& param) { return param.param.name; });

TEST(SessionChanges, an_offline_setting_is_new_in_every_slot_and_not_saved) {
  SessionState state;
  state.SwitchMode(SessionMode::Offline);
  state.LoadOfflineConfiguration(TwoSlots());
  EXPECT_TRUE(state.unsavedChanges());
  EXPECT_TRUE(state.slotChanged(0));
  EXPECT_TRUE(state.slotChanged(1));
  // Slot 2 does not exist in the two-slot device, so it is never marked.
  EXPECT_FALSE(state.slotChanged(2)) << "no slot of the device";
  EXPECT_FALSE(state.configurationFile().has_value());
  // Saving ends the off-line changes and records the file that was saved.
  state.ConfigurationSaved("/tmp/line3.json");
  EXPECT_FALSE(state.unsavedChanges());
  EXPECT_FALSE(state.slotChanged(0));
  EXPECT_EQ(state.configurationFile(), std::filesystem::path("/tmp/line3.json"));
}

TEST(SessionChanges, an_opened_file_is_shown_off_line_with_its_values_and_nothing_changed) {
  SessionState state = Connected(false);
  state.ChooseLock(true);
  ConfiguredDevice configured;
  configured.model = TwoSlots();
  configured.config.description = "Press 4";
  configured.config.errorControl = ErrorControl::Heartbeat;
  configured.lock = true;
  // Opening a file drops the connected configuration and shows the file off-line. Its lock and
  // wizard choices become the clean point.
  const SessionChange change = state.OpenConfiguration(configured, "/tmp/press4.json");
  EXPECT_TRUE(change.configurationDropped);
  EXPECT_TRUE(change.deviceShown);
  EXPECT_FALSE(state.online());
  EXPECT_TRUE(state.configurationLoaded());
  // Off-line there is no connect report to show.
  EXPECT_FALSE(state.shownReport().has_value());
  EXPECT_TRUE(state.lockChosen());
  EXPECT_EQ(state.edsChoices.texts.description, "Press 4");
  EXPECT_EQ(state.edsChoices.errorControl, ErrorControl::Heartbeat);
  EXPECT_FALSE(state.unsavedChanges());
  EXPECT_EQ(state.configurationFile(), std::filesystem::path("/tmp/press4.json"));
}

// A connected session with slot 0 Set to another value, the lock changed and
// a file saved before the change: what each road does to the change.
struct ChangeRoadCase {
  std::string name;
  std::function<void(SessionState&)> road;
  bool changesKept;
  bool fileKept;
};

void PrintTo(const ChangeRoadCase& c, std::ostream* out) { ::ntb::test::PrintCase(c, out); }

class SessionChangeRoad : public ::testing::TestWithParam<ChangeRoadCase> {};

TEST_P(SessionChangeRoad, keeps_or_ends_the_changes_not_downloaded) {
  SessionState state = Connected(false);
  // A file is saved before the changes so that fileKept can tell which roads forget it.
  state.ConfigurationSaved("/tmp/saved.json");
  state.selection.Press(state.model, 0, SlotButton::Left);
  ChannelPanel panel = PanelOf(state, 0);
  ChooseAnother(panel, 0);
  ASSERT_TRUE(state.StoreChannelPanel(panel));
  // The lock was read as false, so choosing true adds a change that belongs to no slot.
  state.ChooseLock(true);
  ASSERT_TRUE(state.unsavedChanges());

  GetParam().road(state);
  EXPECT_EQ(state.unsavedChanges(), GetParam().changesKept);
  EXPECT_EQ(state.slotChanged(0), GetParam().changesKept);
  EXPECT_EQ(state.configurationFile().has_value(), GetParam().fileKept);
}

// A download or a save ends the changes but keeps the file. A connect, a mode switch, another
// port, a timeout and an unexpected error clear both the changes and the file. An occupied port
// and the same port keep both.
INSTANTIATE_TEST_SUITE_P(
    Roads, SessionChangeRoad,
    ::testing::Values(
        ChangeRoadCase{"a_download_ends_them", [](SessionState& s) { s.ConfigurationDownloaded(); }, false, true},
        ChangeRoadCase{"a_save_ends_them", [](SessionState& s) { s.ConfigurationSaved("/tmp/other.json"); }, false,
                       true},
        ChangeRoadCase{"a_connect_ends_them",
                       [](SessionState& s) { s.ConnectEnded(Report(false), TwoSlots(), DeviceImage{}, "/dev/ttyA"); },
                       false, false},
        ChangeRoadCase{"a_mode_switch_drops_them", [](SessionState& s) { s.SwitchMode(SessionMode::Offline); }, false,
                       false},
        ChangeRoadCase{"another_port_drops_them", [](SessionState& s) { s.ChoosePort("/dev/ttyB"); }, false, false},
        ChangeRoadCase{"a_timeout_drops_them",
                       [](SessionState& s) {
                         s.ConnectEnded(std::unexpected(DescribeFailure(LinkOutcome::Timeout)), TwoSlots(),
                                        DeviceImage{}, "/dev/ttyA");
                       },
                       false, false},
        ChangeRoadCase{"an_unexpected_error_drops_them", [](SessionState& s) { s.JobFailedUnexpectedly(); }, false,
                       false},
        ChangeRoadCase{"a_port_that_cannot_open_keeps_them",
                       [](SessionState& s) {
                         s.ConnectEnded(std::unexpected(DescribeFailure(LinkOutcome::Occupied, "/dev/ttyA")),
                                        TwoSlots(), DeviceImage{}, "/dev/ttyA");
                       },
                       true, true},
        ChangeRoadCase{"the_same_port_keeps_them", [](SessionState& s) { s.ChoosePort("/dev/ttyA"); }, true, true}),
    [](const ::testing::TestParamInfo<ChangeRoadCase>& param) { return param.param.name; });

}  // namespace
}  // namespace ntb
