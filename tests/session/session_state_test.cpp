#include <gtest/gtest.h>

#include <string>

#include "ntb/config/configuration.h"
#include "ntb/session/session_state.h"

namespace ntb {
namespace {

DeviceModel TwoSlots() {
  Configuration config;
  config.slotCount = 2;
  config.modules = {"4012H16", "4030"};
  auto model = BuildOfflineModel(config);
  EXPECT_TRUE(model.has_value());
  return model.value_or(DeviceModel{});
}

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
  SetLockOption(image, lock);
  state.ConnectEnded(Report(lock), TwoSlots(), image, "/dev/ttyA");
  return state;
}

TEST(SessionConnect, a_good_connect_loads_the_device_and_remembers_its_port) {
  SessionState state;
  DeviceImage image;
  SetLockOption(image, true);
  const SessionChange change = state.ConnectEnded(Report(true), TwoSlots(), image, "/dev/ttyA");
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
  std::string name;
  LinkOutcome kind;
  std::string status;
};

void PrintTo(const NothingSentCase& c, std::ostream* out) { *out << c.name; }

class SessionNothingSent : public ::testing::TestWithParam<NothingSentCase> {};

TEST_P(SessionNothingSent, keeps_the_device_and_the_lock_choice) {
  for (const bool lockRead : {false, true}) {
    SessionState state = Connected(lockRead);
    state.ChooseLock(!lockRead);
    DeviceImage jobImage;  // what the job would bring back must not win
    SetLockOption(jobImage, lockRead);
    const LinkOutcome kind = GetParam().kind;
    const LinkFailure failure =
        DescribeFailure(kind, "/dev/ttyB", kind == LinkOutcome::CannotOpen ? "No such file or directory" : "");
    const SessionChange change =
        state.ConnectEnded(std::unexpected(failure), TwoSlots(), jobImage, "/dev/ttyB");
    EXPECT_FALSE(change.configurationDropped);
    EXPECT_TRUE(change.deviceShown);
    EXPECT_EQ(change.status, GetParam().status);
    EXPECT_EQ(state.lockChosen(), !lockRead) << "lock read at connect: " << lockRead;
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
  state.selection.Press(state.model, 0, SlotButton::Left);
  const SessionChange change = state.ConnectEnded(std::unexpected(DescribeFailure(LinkOutcome::Timeout)), TwoSlots(),
                                                  DeviceImage{}, "/dev/ttyA");
  EXPECT_EQ(change, (SessionChange{true, false, "Timeout"}));
  EXPECT_FALSE(state.configurationLoaded());
  EXPECT_FALSE(state.selection.anySelected());
  EXPECT_FALSE(state.shownReport().has_value());
}

TEST(SessionPort, only_another_chosen_port_drops_a_loaded_configuration) {
  SessionState state = Connected(true);
  EXPECT_EQ(state.ChoosePort("/dev/ttyA"), SessionChange{});
  EXPECT_TRUE(state.configurationLoaded());
  EXPECT_EQ(state.ChoosePort("/dev/ttyB"),
            (SessionChange{true, false, "Another port is chosen: connect again"}));
  EXPECT_FALSE(state.configurationLoaded());
  // Nothing loaded: nothing to drop.
  EXPECT_EQ(state.ChoosePort("/dev/ttyC"), SessionChange{});
}

TEST(SessionMode, switching_drops_the_configuration_and_the_selection) {
  SessionState state = Connected(false);
  state.selection.Press(state.model, 1, SlotButton::Left);
  EXPECT_TRUE(state.SwitchMode(SessionMode::Offline).configurationDropped);
  EXPECT_FALSE(state.online());
  EXPECT_FALSE(state.configurationLoaded());
  EXPECT_EQ(state.selection, SlotSelection{});
  // An off-line configuration is loaded, and saved unlocked (the choices
  // dropped with the configuration before it).
  state.edsChoices = {{"Line 3", "QA"}, ErrorControl::Heartbeat, true};
  EXPECT_TRUE(state.LoadOfflineConfiguration(TwoSlots()).deviceShown);
  const Configuration saved = state.ConfigurationToSave();
  EXPECT_EQ(saved.lock, std::optional<bool>(false));
  EXPECT_EQ(saved.description, "Line 3");
  EXPECT_EQ(saved.createdBy, "QA");
  EXPECT_EQ(saved.errorControl, ErrorControl::Heartbeat);
  EXPECT_TRUE(saved.timeStamp);
  EXPECT_EQ(SessionState::ChoicesOf(saved), state.edsChoices);
}

TEST(SessionJobs, one_job_at_a_time) {
  SessionState state;
  EXPECT_TRUE(state.BeginJob());
  EXPECT_TRUE(state.busy());
  EXPECT_FALSE(state.BeginJob());
  state.EndJob();
  EXPECT_FALSE(state.busy());
  EXPECT_TRUE(state.BeginJob());
}

TEST(SessionJobs, an_unexpected_error_drops_the_configuration_and_empties_the_status) {
  SessionState state = Connected(false);
  EXPECT_EQ(state.JobFailedUnexpectedly(), (SessionChange{true, false, ""}));
  EXPECT_FALSE(state.configurationLoaded());
  EXPECT_EQ(UnexpectedErrorText("bad_alloc"), "Unexpected error: bad_alloc");
}

}  // namespace
}  // namespace ntb
