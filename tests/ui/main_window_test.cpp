// The main window's link operations: connect, its failure endings, EEPROM
// reset, lock option, on-line/off-line switch, exit query.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <functional>
#include <optional>
#include <set>

#include "case_name.h"
#include "ntb/link/download.h"
#include "ntb/ui/dialogs/eds_wizard.h"
#include "ntb/ui/texts/translations.h"
#include "test_files.h"
#include "ui_test_support.h"

namespace ntb::ui::test {
namespace {

ntbsim::DeviceDescription Device(std::vector<ntbsim::SlotDescription> slots) {
  ntbsim::DeviceDescription description;
  description.name = "test device";
  description.slots = std::move(slots);
  description.nodeId = 32;  // read on 4-slot devices only
  return description;
}

// The controls a failed or finished operation must leave usable (on-line).
void ExpectIdleControls(AppUnderTest& app) {
  // Each name is streamed into the failure text, so a failing expectation names the control that
  // stayed disabled; both on-line/off-line radio buttons must be enabled.
  for (const char* name : {"Connect", "ComPort", "WriteEDS", "EixtProgram", "OnOffline_0", "OnOffline_1"})
    EXPECT_TRUE(app.Find<QWidget>(name)->isEnabled()) << name;
  // The menu entries and the time-out setting are QActions, not widgets, so they are looked up by
  // type QAction under their own names.
  for (const char* name : {"ConnectButton", "ResetEEPROMButton", "TimeOutSetting"})
    EXPECT_TRUE(app.Find<QAction>(name)->isEnabled()) << name;
  // Idle also means the session reports no running job and the port has been closed again, so a
  // following connect must open it afresh.
  EXPECT_FALSE(app.session().busy());
  EXPECT_FALSE(app.port->isOpen());
}

// One row of the slot-count table: the slots the simulator reports, the one picture of three that
// must show, which of the four slot buttons show, and the node id text the connect must display.
struct SlotCountCase {
  const char* name;
  std::vector<ntbsim::SlotDescription> slots;
  const char* picture;
  std::vector<bool> buttons;
  const char* nodeId;
};
// Lets gtest print a case through the shared PrintCase helper instead of dumping its bytes.
void PrintTo(const SlotCountCase& c, std::ostream* os) { ::ntb::test::PrintCase(c, os); }

class ConnectSlotCountTest : public testing::TestWithParam<SlotCountCase> {};

// Every case must reach the same end state as a successful connect: status, loaded configuration,
// fixed hardware texts and idle controls. Only the picture, the slot buttons and the node id vary.
TEST_P(ConnectSlotCountTest, shows_the_device_picture_slots_and_hardware_texts) {
  const SlotCountCase& c = GetParam();
  AppUnderTest app(Device(c.slots));
  app.ConnectAndWait();

  EXPECT_EQ(app.Status(), "Waiting for configuration");
  EXPECT_TRUE(app.session().model.configurationLoaded);
  // Exactly one of the three pictures is visible: the one whose name equals the case's C string,
  // compared as std::string so the text is compared and not the pointer.
  for (const char* picture : {"T4000_1", "T4000_2", "T4000_3"})
    EXPECT_EQ(app.Find<QWidget>(picture)->isVisible(), std::string(picture) == c.picture) << picture;
  // A slot index past the end of the case's button list is expected hidden, so the "one" case's
  // list of a single true hides buttons 1 to 3; the "four" case lists four slots yet expects the
  // fourth button hidden.
  for (int slot = 0; slot < 4; ++slot)
    EXPECT_EQ(app.window().deviceView()->slotButton(slot)->isVisible(),
              slot < static_cast<int>(c.buttons.size()) && c.buttons[static_cast<std::size_t>(slot)])
        << "slot " << slot;
  // "32" only in the four-slot case, from the node id set in Device; the two- and one-slot cases
  // expect "1" although the simulator holds 32.
  EXPECT_EQ(app.Find<QLineEdit>("CANNodeId")->text(), c.nodeId);
  // These texts do not depend on the slot list, so every case expects the same strings, spaces
  // included.
  EXPECT_EQ(app.Find<QLineEdit>("CANBaud")->text(), "  125   Kbps");
  EXPECT_EQ(app.Find<QLineEdit>("FirmwareVer")->text(), "1.05---2009/04/15");
  EXPECT_TRUE(app.Find<QGroupBox>("EEPStatus")->isVisible());
  EXPECT_TRUE(app.Find<QGroupBox>("ModuleInfo")->isVisible());
  EXPECT_TRUE(app.Find<QRadioButton>("EEP_Save_1")->isChecked());  // a fresh EEPROM is unlocked
  EXPECT_FALSE(app.Find<QProgressBar>("LinkProgress")->isVisible());
  ExpectIdleControls(app);
  // A fresh EEPROM stores no configuration: the defaults apply, with the notice once.
  ASSERT_EQ(app.messages.shown.size(), 1u);
  // The application's own title, the same one the failure cases below expect for their critical
  // boxes.
  EXPECT_EQ(app.messages.shown[0].title, "NTB-3x60 Configurator");
  EXPECT_EQ(app.messages.shown[0].kind, MessageKind::Information);
  EXPECT_EQ(app.messages.shown[0].text, "No configuration stored: defaults apply");
}

// The generator turns each case's name into the test name's suffix, so the names must stay unique
// and valid as identifiers.
INSTANTIATE_TEST_SUITE_P(
    SlotCounts, ConnectSlotCountTest,
    testing::Values(SlotCountCase{"four", {Parallel(3), Serial("43105RC"), Parallel(20), {}}, "T4000_1",
                                  {true, true, true, false}, "32"},
                    SlotCountCase{"two", {Parallel(20), Serial("43101")}, "T4000_2", {true, true}, "1"},
                    SlotCountCase{"one", {Parallel(97)}, "T4000_3", {true}, "1"}),
    [](const testing::TestParamInfo<SlotCountCase>& param) { return param.param.name; });

// A connect to a device that never answers, and to a port that is not there:
// the port, the step, the system's reason and what to check.
constexpr const char* kConnectTimedOut =
    "Timeout: no answer from /dev/ttySIM0 within 300 ms while connecting; the device's stored configuration was not changed\n\nCheck that the device is powered and its cable is in this port, or give it more time (Parameter > TimeOut).";
// Its first line alone, without the advice after the blank line, is the status text the
// port_does_not_exist case expects.
constexpr const char* kNoPortMessage =
    "Can't open /dev/ttyNOPE! (No such file or directory)\n\nCheck the port's name, and that its adapter is plugged in.";

// One connect ending. arrange edits the simulator's description and options before the app is
// built; beforeConnect works on the built app, on its EEPROM words or the port box, just before
// the connect. Either may be left empty.
struct FailureCase {
  const char* name;
  std::function<void(ntbsim::DeviceDescription&, ntbsim::Options&)> arrange;
  std::function<void(AppUnderTest&)> beforeConnect;
  const char* title;
  MessageKind kind;
  const char* message;
  const char* status;
};
// Same printing helper as for the slot-count cases.
void PrintTo(const FailureCase& c, std::ostream* os) { ::ntb::test::PrintCase(c, os); }

class ConnectFailureTest : public testing::TestWithParam<FailureCase> {};

TEST_P(ConnectFailureTest, shows_its_message_and_status_and_leaves_the_controls_usable) {
  const FailureCase& c = GetParam();
  // Every failure starts from the mixed four-slot device, whose picture on success would be
  // T4000_1; the check below that it stays hidden shows no partial result reached the window.
  ntbsim::DeviceDescription description = FourSlotMixed();
  ntbsim::Options options;
  // Both hooks are tested before the call, since calling an empty std::function throws
  // std::bad_function_call.
  if (c.arrange) c.arrange(description, options);
  AppUnderTest app(description, options);
  if (c.beforeConnect) c.beforeConnect(app);
  app.ConnectAndWait();

  // Exactly one box: each ending is told once, with its own title, kind, text and status.
  ASSERT_EQ(app.messages.shown.size(), 1u);
  EXPECT_EQ(app.messages.shown[0].title, c.title);
  EXPECT_EQ(app.messages.shown[0].kind, c.kind);
  EXPECT_EQ(app.messages.shown[0].text, c.message);
  EXPECT_EQ(app.Status(), c.status);
  EXPECT_FALSE(app.session().model.configurationLoaded);
  EXPECT_FALSE(app.Find<QWidget>("T4000_1")->isVisible());
  ExpectIdleControls(app);
}

// Only sets the editable box's text; as a later test shows, nothing happens until the next connect
// reads it.
void SetPort(AppUnderTest& app, const char* path) {
  auto* box = app.Find<QComboBox>("ComPort");
  box->setEditText(path);
}

// The endings come from four places: the simulator's options (silent), its description (module
// reply, baud code 16, firmware month 3), EEPROM words written before the connect (8u << 24 at
// word 56, 0x0100 at word 48) and the port box. Only the missing port is told as a Warning titled
// "Warning".
INSTANTIATE_TEST_SUITE_P(
    Endings, ConnectFailureTest,
    testing::Values(
        FailureCase{"silent_device", [](auto&, ntbsim::Options& o) { o.faults.stopAfterCommands = 0; }, {},
                    "NTB-3x60 Configurator", MessageKind::Critical, kConnectTimedOut, "Timeout"},
        FailureCase{"eight_slots", {}, [](AppUnderTest& app) { app.eeprom.storeWord(0, 56, 8u << 24); },
                    "NTB-3x60 Configurator", MessageKind::Critical, "Hardware Error", "NodeID or Hardware error"},
        FailureCase{"module_reply_without_data",
                    [](ntbsim::DeviceDescription& d, auto&) { d.registers[0x200] = std::string("dat=14"); }, {},
                    "NTB-3x60 Configurator", MessageKind::Critical, "Received data is illegal", "Received data is illegal"},
        FailureCase{"baud_code_above_15", [](ntbsim::DeviceDescription& d, auto&) { d.baudCode = 16; }, {},
                    "NTB-3x60 Configurator", MessageKind::Critical, "BaudRate Error", "BaudRate error"},
        FailureCase{"firmware_of_march_2009", [](ntbsim::DeviceDescription& d, auto&) { d.firmware.month = 3; }, {},
                    "NTB-3x60 Configurator", MessageKind::Critical, "Version Error", "Firmware is old version or damaged"},
        FailureCase{"application_byte_set", {}, [](AppUnderTest& app) { app.eeprom.storeWord(0, 48, 0x0100u); },
                    "NTB-3x60 Configurator", MessageKind::Critical, "Application Error", "Not the CANopen Slave Device (NTB-3x60)"},
        FailureCase{"port_held_by_another_program", {},
                    [](AppUnderTest& app) { SetPort(app, ntb::test::PieceLine::kOccupiedName); },
                    "NTB-3x60 Configurator", MessageKind::Critical, "/dev/ttyHELD has been occupied", "/dev/ttyHELD has been occupied"},
        FailureCase{"port_does_not_exist", {}, [](AppUnderTest& app) { SetPort(app, "/dev/ttyNOPE"); }, "Warning",
                    MessageKind::Warning, kNoPortMessage, "Can't open /dev/ttyNOPE! (No such file or directory)"}),
    [](const testing::TestParamInfo<FailureCase>& param) { return param.param.name; });

// A device is loaded first, then a connect to a port that cannot be opened must drop it, so no
// later download can go to the old device.
TEST(ConnectTest, another_port_that_cannot_be_opened_leaves_no_device_to_download_to) {
  AppUnderTest app;
  app.ConnectAndWait();
  // Cleared so the count below sees only the second connect's messages, whatever the first one
  // showed.
  app.messages.shown.clear();
  SetPort(app, "/dev/ttyNOPE");  // typed: nothing changes yet
  EXPECT_TRUE(app.session().model.configurationLoaded);
  app.ConnectAndWait();  // another port: the loaded device is let go
  ASSERT_EQ(app.messages.shown.size(), 1u);
  EXPECT_EQ(app.messages.shown[0].text, kNoPortMessage);
  EXPECT_FALSE(app.session().model.configurationLoaded);
  EXPECT_FALSE(app.Find<QWidget>("T4000_1")->isVisible());
  ExpectIdleControls(app);
}

// The first connect finds the stored arrangement matching the modules and says nothing; only after
// a module type changes is the notice shown, and the connect still loads.
TEST(ConnectTest, changed_arrangement_is_told_once_and_the_connect_succeeds) {
  AppUnderTest app;
  app.ConnectAndWait();
  app.messages.shown.clear();
  // Store the configuration, so the EEPROM holds an arrangement...
  ntb::ConsoleLink link(*app.port);
  link.SelectPort(ntb::test::PieceLine::kPortName);
  // The fixed ConfigStamp keeps the stored data the same on every run.
  ASSERT_TRUE(ntb::DownloadConfiguration(link, app.session().model, app.session().image,
                                         ntb::ConfigStamp{2026, 12, 13, 10, 0, 0})
                  .has_value());
  app.ConnectAndWait();
  EXPECT_TRUE(app.messages.shown.empty());  // same modules: restored
  // ...then put a 4023 where the 4030 was.
  ntbsim::DeviceDescription changed = FourSlotMixed();
  changed.slots[2].typeCode = 23;
  app.device.emplace(changed, app.eeprom);
  // The port is handed the rebuilt device so the next connect talks to it.
  app.port->setDevice(*app.device);
  app.ConnectAndWait();
  ASSERT_EQ(app.messages.shown.size(), 1u);
  // The notice text is compared exactly as the window shows it.
  EXPECT_EQ(app.messages.shown[0].text, "Module Arrangement has benn changed!");
  EXPECT_EQ(app.Status(), "Waiting for configuration");
  EXPECT_TRUE(app.session().model.configurationLoaded);
}

TEST(ConnectTest, menu_connect_runs_the_same_operation_and_a_second_start_is_kept_out) {
  AppUnderTest app;
  auto* action = app.Find<QAction>("ConnectButton");
  // Counted before the trigger, so the check at the end can show that the second start opened
  // nothing.
  const std::size_t opens = app.port->opens();
  action->trigger();
  // The trigger starts the job before any waiting: the session is busy at once and the start
  // controls and time-out setting are already disabled.
  EXPECT_TRUE(app.session().busy());
  EXPECT_FALSE(action->isEnabled());
  EXPECT_FALSE(app.Find<QPushButton>("Connect")->isEnabled());
  EXPECT_FALSE(app.Find<QAction>("TimeOutSetting")->isEnabled());
  app.window().StartConnect();  // LinkBusy: returns at once
  app.WaitUntilIdle();
  // One open in all: the direct StartConnect during the running job added none.
  EXPECT_EQ(app.port->opens(), opens + 1);
  EXPECT_EQ(app.Status(), "Waiting for configuration");
}

TEST(ResetTest, cancel_sends_nothing) {
  AppUnderTest app;
  app.ConnectAndWait();
  const std::size_t commands = app.port->commands().size();
  // The answer queue answers the confirmation with false, the refusal.
  app.messages.answers = {false};
  app.Find<QAction>("ResetEEPROMButton")->trigger();
  app.WaitUntilIdle();
  ASSERT_EQ(app.messages.asked.size(), 1u);
  EXPECT_EQ(app.messages.asked[0].text,
            "Are you sure to delete data stored in 4000CAN EEPROM, and reconnect to 4000CAN");
  // Unchanged command count: nothing went to the device after the refusal, and the device picture
  // stays shown.
  EXPECT_EQ(app.port->commands().size(), commands);
  EXPECT_TRUE(app.Find<QWidget>("T4000_1")->isVisible());
}

TEST(ResetTest, ok_zeroes_the_header_and_reconnects) {
  AppUnderTest app;
  app.eeprom.storeWord(0, 252, 5);  // locked
  app.ConnectAndWait();
  // Word 64 is made nonzero after the connect, so reading 0 there afterwards proves the reset
  // wrote it.
  app.eeprom.storeWord(0, 64, 0x12345678u);
  app.messages.answers = {true};
  // The spy keeps every progress report; each report's first argument is the phase text collected
  // below.
  QSignalSpy progress(&app.session().runner, &LinkRunner::progressed);
  app.Find<QAction>("ResetEEPROMButton")->trigger();
  // Checked right after the trigger, before waiting: during the reset the connect, the off-line
  // switch and exit are out of reach.
  EXPECT_FALSE(app.Find<QPushButton>("Connect")->isEnabled());
  EXPECT_FALSE(app.Find<QRadioButton>("OnOffline_1")->isEnabled());
  EXPECT_FALSE(app.Find<QPushButton>("EixtProgram")->isEnabled());
  app.WaitUntilIdle();
  EXPECT_EQ(app.eeprom.word(0, 64), 0u);
  EXPECT_EQ(app.Status(), "Waiting for configuration");
  EXPECT_TRUE(app.Find<QWidget>("T4000_1")->isVisible());
  // Both phases reach the progress bar: the clearing and the reconnect.
  std::set<QString> phases;
  // A set, so a phase reported many times counts once and only the presence of each phase is
  // tested.
  for (const QList<QVariant>& report : progress) phases.insert(report[0].toString());
  EXPECT_TRUE(phases.contains("Clearing stored configuration"));
  EXPECT_TRUE(phases.contains("Connected"));
  ExpectIdleControls(app);
}

TEST(ResetTest, a_time_out_ends_with_its_message_and_idle_controls) {
  AppUnderTest app;
  app.ConnectAndWait();
  app.messages.shown.clear();
  // The reset's console reset, "use eeprom", "block 0", "el 40" and the first
  // store are answered: the device falls silent while clearing.
  app.device->options().faults.stopAfterCommands = app.device->commandCount() + 7;
  app.messages.answers = {true};
  app.Find<QAction>("ResetEEPROMButton")->trigger();
  app.WaitUntilIdle();
  ASSERT_EQ(app.messages.shown.size(), 1u);
  // Compared as std::string so a mismatch prints readably; the text names the clearing step and
  // tells the user to run the reset again.
  EXPECT_EQ(app.messages.shown[0].text.toStdString(),
            "Timeout: no answer from /dev/ttySIM0 within 300 ms while clearing stored configuration; the device "
            "may now hold a partly cleared configuration: run the reset again\n\nCheck that the device is powered "
            "and its cable is in this port, or give it more time (Parameter > TimeOut).");
  EXPECT_EQ(app.Status(), "Timeout");
  ExpectIdleControls(app);
}

// The connect's step texts are long (in German the longest); once it has
// ended, badly or well, none of them keeps the window wider than it opened.
TEST(ConnectTest, a_failed_connect_leaves_the_window_no_wider_than_it_opened_in_german) {
  // German texts are loaded for this test's scope; its step texts are the widest, which is what
  // the width check needs.
  const Translations german{QLocale(QStringLiteral("de_DE"))};
  ntbsim::Options silent;
  silent.faults.stopAfterCommands = 0;
  AppUnderTest app(FourSlotMixed(), silent);
  auto* content = app.Find<QWidget>("MainBackground");
  // The content's minimum width before the connect is the baseline; a long step text left in a
  // label would raise minimumSizeHint above it.
  const int opened = content->minimumSizeHint().width();
  app.ConnectAndWait();
  ASSERT_EQ(app.messages.shown.size(), 1u);
  // Lets the layout settle after the step label has been cleared, before it is measured.
  QApplication::processEvents();
  EXPECT_TRUE(app.Find<QLabel>("LinkPhase")->text().isEmpty());
  // Less than or equal: a narrower window is fine, only growth fails.
  EXPECT_LE(content->minimumSizeHint().width(), opened);
}

TEST(LockOptionTest, unlock_stores_zero_and_lock_sets_bit_0_over_the_word_read) {
  AppUnderTest app;
  // Word 252 holds 6 before the connect; bit 0 is clear, and the connect's Lock selection sets it,
  // giving 6 | 1 = 7. Unlock then stores 0, and Lock sets bit 0 over that 0, giving 1.
  app.eeprom.storeWord(0, 252, 6);
  app.ConnectAndWait();
  auto* lock = app.Find<QRadioButton>("EEP_Save_0");
  auto* unlock = app.Find<QRadioButton>("EEP_Save_1");
  EXPECT_TRUE(lock->isChecked());
  EXPECT_EQ(app.session().image.lockWord, 7);  // the connect's selection counts as a click
  QTest::mouseClick(unlock, Qt::LeftButton);
  EXPECT_EQ(app.session().image.lockWord, 0);
  QTest::mouseClick(lock, Qt::LeftButton);
  EXPECT_EQ(app.session().image.lockWord, 1);
}

TEST(ModeSwitchTest, offline_hides_the_device_and_keeps_the_link_out_of_reach) {
  AppUnderTest app;
  // Spies count each mode signal so the test can see each emitted exactly once.
  QSignalSpy offline(&app.window(), &MainWindow::offlineModeChosen);
  QSignalSpy online(&app.window(), &MainWindow::onlineModeChosen);
  app.ConnectAndWait();
  // A slot is selected before going off-line so the change of the selected and hovered slot to 8
  // below is seen.
  app.PressSlot(0);
  QTest::mouseClick(app.Find<QRadioButton>("OnOffline_1"), Qt::LeftButton);
  EXPECT_EQ(offline.count(), 1);
  ASSERT_NE(app.window().offlineWindow(), nullptr);
  EXPECT_TRUE(app.window().offlineWindow()->isVisible());
  // The main window takes no input while the off-line window is open.
  EXPECT_TRUE(IsWindowModalDialogOf(app.window().offlineWindow(), &app.window()));
  // Going off-line drops the loaded configuration together with the device picture, the slot
  // buttons, the hardware texts and the frames below.
  EXPECT_FALSE(app.session().model.configurationLoaded);
  EXPECT_EQ(app.window().selectedSlot(), 8);
  EXPECT_EQ(app.window().hoverSlot(), 8);
  EXPECT_FALSE(app.Find<QWidget>("T4000_1")->isVisible());
  EXPECT_FALSE(app.window().deviceView()->slotButton(0)->isVisible());
  for (const char* text : {"CANBaud", "CANNodeId", "FirmwareVer"}) EXPECT_TRUE(app.Find<QLineEdit>(text)->text().isEmpty());
  for (const char* frame : {"ModuleInfo", "ChannelMode", "EEPStatus"}) EXPECT_FALSE(app.Find<QWidget>(frame)->isVisible());
  // Off-line, nothing may reach the device: the menu items go with the button.
  EXPECT_FALSE(app.Find<QPushButton>("Connect")->isEnabled());
  EXPECT_FALSE(app.Find<QAction>("ConnectButton")->isEnabled());
  EXPECT_FALSE(app.Find<QAction>("ResetEEPROMButton")->isEnabled());
  const std::size_t opens = app.port->opens();
  // Direct calls get past the disabled buttons: StartConnect and StartEepromReset must refuse on
  // their own while off-line, shown by the port's open count not moving.
  app.window().StartConnect();
  app.window().StartEepromReset();
  app.WaitUntilIdle();
  EXPECT_EQ(app.port->opens(), opens);

  // Closing the off-line window unsaved (OK) goes back on-line, asking once.
  app.messages.answers = {true};
  app.window().offlineWindow()->close();
  QApplication::processEvents();
  EXPECT_EQ(app.messages.asked.size(), 1u);
  EXPECT_EQ(online.count(), 1);
  EXPECT_TRUE(app.Find<QRadioButton>("OnOffline_0")->isChecked());
  // No modal widget left: the off-line window is gone and the main window takes input again.
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
  EXPECT_TRUE(app.Find<QPushButton>("Connect")->isEnabled());
  EXPECT_TRUE(app.Find<QAction>("ConnectButton")->isEnabled());
  EXPECT_FALSE(app.session().model.configurationLoaded);  // no reconnect
}

TEST(ModeSwitchTest, build_eds_without_a_configuration_asks_to_connect_first) {
  AppUnderTest app;
  // Without a loaded configuration the click only sets a status text and creates no wizard; after
  // a connect the same click opens one, closed again so the test ends with none open.
  app.Click("WriteEDS");
  EXPECT_EQ(app.Status(), "Connect to T-4000 first");
  EXPECT_EQ(app.window().wizard(), nullptr);
  app.ConnectAndWait();
  app.Click("WriteEDS");
  ASSERT_NE(app.window().wizard(), nullptr);
  app.window().wizard()->close();
}

// Exit asks only when something would be lost; Cancel keeps everything and
// Discard closes.
TEST(ExitTest, nothing_to_lose_closes_at_once_and_with_a_change_cancel_keeps_everything) {
  {
    // The first app lives only inside the braces and is gone before the second one is built.
    AppUnderTest app;
    app.ConnectAndWait();
    // Right after a connect nothing would be lost, so exit closes without asking.
    app.Click("EixtProgram");
    EXPECT_TRUE(app.messages.asked.empty());
    EXPECT_FALSE(app.window().isVisible());
  }
  AppUnderTest app;
  app.ConnectAndWait();
  // Choosing another module and pressing Set makes a change not downloaded, which makes exit ask.
  app.PressSlot(1);
  app.ChooseAnother(0);
  app.Click("SettingParameter");
  // One answer per save question: Cancel here, Discard for the second exit.
  app.messages.saveAnswers = {SaveAnswer::Cancel};
  app.Click("EixtProgram");
  ASSERT_EQ(app.messages.asked.size(), 1u);
  EXPECT_EQ(app.messages.asked[0].title, "Exit Query");
  EXPECT_EQ(app.messages.asked[0].text,
            "The configuration has changes not downloaded into the device.\n\nAre you sure to exit this program?");
  EXPECT_TRUE(app.window().isVisible());
  EXPECT_TRUE(app.session().model.configurationLoaded);
  EXPECT_TRUE(app.Find<QWidget>("T4000_1")->isVisible());
  app.messages.saveAnswers = {SaveAnswer::Discard};
  // The menu's ExitProgram action takes the same path as the button: with Discard the window
  // closes.
  app.Find<QAction>("ExitProgram")->trigger();
  EXPECT_FALSE(app.window().isVisible());
}

TEST(ExitTest, closing_during_an_operation_waits_for_its_end) {
  AppUnderTest app;
  // Any question would be answered yes, yet the last check expects none asked, since the connect
  // leaves nothing to lose.
  app.messages.defaultAnswer = true;
  app.window().StartConnect();
  ASSERT_TRUE(app.session().busy());
  app.window().close();
  // close() during a job does not close; the window closes by itself once the job has ended, after
  // WaitUntilIdle and the queued events.
  EXPECT_TRUE(app.window().isVisible());  // still running: the window stays until the end
  app.WaitUntilIdle();
  QApplication::processEvents();
  EXPECT_FALSE(app.window().isVisible());
  EXPECT_TRUE(app.messages.asked.empty());  // nothing to lose: no question
  EXPECT_FALSE(app.port->isOpen());
}

// ---- cancelling a connect ------------------------------------------------------

// What the window shows: every box's text, every list's choice, every
// button's state, the title and the status bar.
QStringList WindowPicture(MainWindow& window) {
  // Starts with the title, the modified flag as "0" or "1" and the status outcome, then one entry
  // per child widget: its name, shown or hidden and disabled, plus a line edit's text, a list's
  // current choice, or a button's text and checked state. Other widgets add nothing. The order is
  // findChildren's, so two pictures match only for the same widgets in the same order.
  QStringList picture{window.windowTitle(), QString::number(window.isWindowModified()),
                      window.statusOutcome()};
  for (QWidget* widget : window.findChildren<QWidget*>()) {
    const QString name = widget->objectName() + (widget->isVisible() ? " shown" : " hidden") +
                         (widget->isEnabled() ? "" : " disabled");
    if (auto* box = qobject_cast<QLineEdit*>(widget))
      picture << name + " " + box->text();
    else if (auto* list = qobject_cast<QComboBox*>(widget))
      picture << name + " " + list->currentText();
    else if (auto* button = qobject_cast<QAbstractButton*>(widget))
      picture << name + " " + button->text() + (button->isChecked() ? " checked" : "");
  }
  return picture;
}

// One way of cancelling, from one starting state; each value becomes part of the test name.
struct CancelCase {
  const char* name;
  bool connectedWithChanges;  // a device shown, a Set change, and choices not Set
  bool byButton;              // "Cancel" rather than Escape
};

void PrintTo(const CancelCase& c, std::ostream* os) { ::ntb::test::PrintCase(c, os); }

class CancelConnectTest : public testing::TestWithParam<CancelCase> {};

// A silent device would hold the window for four whole time-outs; Escape (or
// "Cancel") ends the connect within moments, with the port closed and the
// window as it was before the connect.
TEST_P(CancelConnectTest, a_connect_to_a_silent_device_cancelled_ends_at_once_with_the_window_as_before) {
  AppUnderTest app;
  if (GetParam().connectedWithChanges) {
    app.ConnectAndWait();
    app.PressSlot(1);  // 43105RC
    app.ChooseAnother(0);
    app.Click("SettingParameter");
    app.ChooseAnother(1);  // not Set
  }
  // Every command is answered with an empty string, so the device seems silent and the connect
  // waits out its time-outs.
  app.port->setOverride([](const std::string&, const std::string&) { return std::optional<std::string>(""); });
  // A 10000 ms time-out makes a connect left alone last far longer than the 5000 ms limit checked
  // below.
  app.session().responseTimeout = 10000;
  app.window().activateWindow();
  // The window must be active so the Escape below reaches it.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&app.window()));
  app.messages.shown.clear();
  // The picture and the unsaved-changes flag are taken after all setup, just before the connect,
  // as the state the cancel must bring back.
  const QStringList before = WindowPicture(app.window());
  const bool changed = app.session().unsavedChanges();
  app.window().StartConnect();
  ASSERT_TRUE(app.session().busy());
  auto* cancel = app.Find<QPushButton>("CancelConnect");
  EXPECT_TRUE(cancel->isVisible());
  // The 200 ms wait puts the cancel inside a time-out wait, not before the first command.
  QTest::qWait(200);  // the connect waits for the silent device
  ASSERT_TRUE(app.session().busy());
  QElapsedTimer clock;
  clock.start();
  if (GetParam().byButton)
    QTest::mouseClick(cancel, Qt::LeftButton);
  else
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &app.window(), Qt::Key_Escape);
  app.WaitUntilIdle();
  QApplication::processEvents();
  // Without the cancel: four time-outs of 10 s.
  EXPECT_LT(clock.elapsed(), 5000);
  EXPECT_FALSE(app.port->isOpen());
  EXPECT_TRUE(app.messages.shown.empty());
  EXPECT_FALSE(cancel->isVisible());
  // The whole picture must match: the cancel undoes everything the connect changed, the status
  // outcome and the modified flag included.
  EXPECT_EQ(WindowPicture(app.window()), before);
  EXPECT_EQ(app.session().unsavedChanges(), changed);
  EXPECT_EQ(app.session().configurationLoaded(), GetParam().connectedWithChanges);
  // The window works on: the device answers again and a connect succeeds.
  app.port->setOverride(nullptr);
  app.session().responseTimeout = 2000;
  // Any question the connect asks, such as one about the unsaved changes, is answered yes.
  app.messages.defaultAnswer = true;
  app.ConnectAndWait();
  EXPECT_TRUE(app.session().configurationLoaded());
}

INSTANTIATE_TEST_SUITE_P(Ways, CancelConnectTest,
                         testing::Values(CancelCase{"escape_with_nothing_loaded", false, false},
                                         CancelCase{"escape_with_a_device_and_changes_shown", true, false},
                                         CancelCase{"cancel_button_with_a_device_and_changes_shown", true, true}),
                         [](const testing::TestParamInfo<CancelCase>& p) { return p.param.name; });

// A status-bar message about a configuration goes with that configuration.
TEST(StatusBarTest, configuration_saved_goes_when_another_device_is_connected) {
  // The folder is removed when the test ends, so the saved file does not outlive it.
  ntb::test::TemporaryFolder folder;
  AppUnderTest app;
  app.ConnectAndWait();
  const QString path = QString::fromStdString((folder.path() / "cfg1.json").string());
  ASSERT_TRUE(app.window().SaveConfiguration(path));
  EXPECT_EQ(app.window().statusOutcome(), "Configuration saved: " + path);
  // A second connect replaces the configuration, and the saved message goes with it.
  app.ConnectAndWait();
  EXPECT_EQ(app.window().statusOutcome(), "");
}

// "Configuration saved: ..." is no longer true after a new change: it goes.
TEST(StatusBarTest, configuration_saved_goes_with_the_next_change) {
  ntb::test::TemporaryFolder folder;
  AppUnderTest app;
  app.ConnectAndWait();
  const QString path = QString::fromStdString((folder.path() / "cfg1.json").string());
  ASSERT_TRUE(app.window().SaveConfiguration(path));
  ASSERT_EQ(app.window().statusOutcome(), "Configuration saved: " + path);
  // Choosing another module alone changes nothing; only Set does, and only then does the saved
  // message go.
  app.PressSlot(1);
  app.ChooseAnother(0);
  EXPECT_EQ(app.window().statusOutcome(), "Configuration saved: " + path);  // not Set: no change yet
  app.Click("SettingParameter");
  EXPECT_EQ(app.window().statusOutcome(), "");
}

// The outcome of Finish stays in the status bar while the pointer shows a
// menu item's status tip.
TEST(StatusBarTest, eds_file_written_stays_while_a_menu_items_tip_is_shown) {
  ntb::test::TemporaryFolder folder;
  AppUnderTest app;
  app.ConnectAndWait();
  // The wizard writes its file into the temporary folder; the expected path below is built from
  // it.
  app.session().edsFolder = folder.path();
  app.Click("WriteEDS");
  QPointer<EdsWizard> wizard = app.window().wizard();
  ASSERT_TRUE(wizard);
  QTest::mouseClick(wizard->findChild<QPushButton*>("FinishButton"), Qt::LeftButton);
  app.WaitUntilIdle();
  QApplication::processEvents();
  const QString written =
      "EDS file written: " + QDir::toNativeSeparators(QString::fromStdString((folder.path() / "COPn32.eds").string()));
  ASSERT_EQ(app.window().statusOutcome(), written);
  // What a menu does when the pointer is on an item: its status tip goes to the menu bar's window.
  QAction* item = app.Find<QAction>("NewConfiguration");
  // Sends the same event a menu sends while the pointer is on an item, so no menu has to be
  // opened.
  QStatusTipEvent tip(item->statusTip());
  QApplication::sendEvent(app.window().menuBar(), &tip);
  // The tip takes the status bar's temporary message, while the separate StatusOutcome label keeps
  // the outcome and stays visible.
  EXPECT_EQ(app.window().statusBar()->currentMessage(), item->statusTip());  // the tip is shown
  EXPECT_EQ(app.window().statusOutcome(), written);
  EXPECT_TRUE(app.Find<QLabel>("StatusOutcome")->isVisible());
}

// The user starts at the port box; read-only boxes look read-only and stay
// readable by keyboard.
TEST(StartTest, the_focus_starts_in_the_port_box_and_read_only_boxes_look_read_only) {
  AppUnderTest app;
  app.window().activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&app.window()));
  auto* port = app.Find<QComboBox>("ComPort");
  QWidget* focus = app.window().focusWidget();
  // An editable combo box may hand the focus to its line edit, so either one counts as the port
  // box.
  EXPECT_TRUE(focus == port || focus == port->lineEdit()) << (focus ? focus->objectName().toStdString() : "none");
  app.ConnectAndWait();
  for (const char* name : {"CANBaud", "FirmwareVer", "CANNodeId", "CommunicationState"}) {
    auto* box = app.Find<QLineEdit>(name);
    ASSERT_TRUE(box->isReadOnly()) << name;
    // A read-only box's base colour equals the window colour, so it looks like text on the window
    // and not like an input field.
    EXPECT_EQ(box->palette().color(QPalette::Base), box->palette().color(QPalette::Window)) << name;
    // Still focusable, so keyboard users can reach and select its text.
    EXPECT_NE(box->focusPolicy(), Qt::NoFocus) << name;
    EXPECT_FALSE(box->text().isEmpty()) << name;
  }
}

// A connect to a silent device fails while the exit query is open: its
// "Timeout" box waits until the question has been answered, never over it.
TEST(ExitTest, a_result_that_comes_while_the_exit_query_is_open_is_told_after_the_answer) {
  AppUnderTest app;
  app.ConnectAndWait();
  // A change to lose, then the device goes silent and is connected again.
  app.PressSlot(1);
  app.ChooseAnother(0);
  app.Click("SettingParameter");
  // The device answers nothing from here on, so the connect can only end in a time-out.
  app.port->setOverride([](const std::string&, const std::string&) { return std::optional<std::string>(""); });
  app.messages.shown.clear();
  // The connect first asks about the unsaved change; Discard lets it start, as the count of two
  // questions with the exit query second shows.
  app.messages.saveAnswers = {SaveAnswer::Discard};
  app.window().StartConnect();
  ASSERT_TRUE(app.session().busy());
  std::size_t shownDuringQuestion = 0;
  bool arrivedDuringQuestion = false;
  bool cancelShownAfterArrival = true;
  // The exit query gets Cancel, so the window must stay open.
  app.messages.saveAnswers = {SaveAnswer::Cancel};
  // Runs while the exit query is open: it waits up to 30 s for the job's result, lets its events
  // run, then records how many boxes had been shown and whether the cancel button still showed.
  app.messages.whileAsking = [&] {
    QSignalSpy arrived(&app.session().runner, &LinkRunner::resultArrived);
    arrivedDuringQuestion = arrived.wait(30000);
    QApplication::processEvents();
    shownDuringQuestion = app.messages.shown.size();
    cancelShownAfterArrival = app.Find<QPushButton>("CancelConnect")->isVisible();
  };
  // close() returns only after the exit query, and with it whileAsking, has finished.
  app.window().close();
  // Cleared so no later question runs the waiting code again.
  app.messages.whileAsking = nullptr;
  ASSERT_EQ(app.messages.asked.size(), 2u);
  EXPECT_EQ(app.messages.asked[1].title, "Exit Query");
  ASSERT_TRUE(arrivedDuringQuestion);
  // No box while the question was open: the timeout box was held back and shown after the answer,
  // as the single message below shows.
  EXPECT_EQ(shownDuringQuestion, 0u);
  EXPECT_FALSE(cancelShownAfterArrival);  // the job has ended: nothing left to cancel
  ASSERT_EQ(app.messages.shown.size(), 1u);
  EXPECT_EQ(app.messages.shown[0].text, kConnectTimedOut);
  EXPECT_FALSE(app.session().busy());
  EXPECT_TRUE(app.window().isVisible());  // the answer was Cancel
  EXPECT_EQ(app.Status(), "Timeout");
}

}  // namespace
}  // namespace ntb::ui::test
