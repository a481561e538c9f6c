// What the windows show is what the tool stores, downloads and saves, however
// a control was changed (mouse, keyboard, a screen reader's action, the
// program), and the windows that belong together open and close together.

#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QGroupBox>
#include <QLineEdit>
#include <QMimeData>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QToolButton>
#include <QUrl>
#include <filesystem>
#include <fstream>

#include "case_name.h"
#include "ntb/config/configuration.h"
#include "ntb/ui/dialogs/eds_wizard.h"
#include "ntb/ui/dialogs/offline_window.h"
#include "run_process.h"
#include "simulator_process.h"
#include "ui_test_support.h"

namespace ntb::ui::test {
namespace {

namespace fs = std::filesystem;

// What a screen reader does to a check box or an option button.
void ToggleByScreenReader(QAbstractButton* button) {
  QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(button);
  ASSERT_NE(accessible, nullptr);
  // A failed ASSERT here ends only this helper; the button must expose an accessibility action
  // interface.
  ASSERT_NE(accessible->actionInterface(), nullptr);
  accessible->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
}

// ---- lock choice and status after a connect that cannot open the port ------

struct LockCase {
  const char* name;
  // The word at EEPROM address (0, 252) before the first connect.
  std::uint32_t storedWord;  // the lock word the device holds
  const char* chosen;        // the option chosen after the connect
  bool lock;                 // what it means
  // How the port refuses the second connect; nullopt lets opens succeed again later.
  PortOpenResult refusal;    // how the next connect fails
  const char* status;        // the status after it
};

void PrintTo(const LockCase& c, std::ostream* out) { ::ntb::test::PrintCase(c, out); }

class LockChoiceAfterFailedConnect : public testing::TestWithParam<LockCase> {};

TEST_P(LockChoiceAfterFailedConnect, shows_saves_and_downloads_the_choice) {
  const LockCase& c = GetParam();
  ntb::test::TemporaryFolder folder;
  AppUnderTest app;
  // The word is stored before connecting, so the first connect reads it and shows the matching
  // option.
  app.eeprom.storeWord(0, 252, c.storedWord);
  app.ConnectAndWait();
  QTest::mouseClick(app.Find<QRadioButton>(c.chosen), Qt::LeftButton);
  // Messages from the first connect and the click are cleared, so the single message checked next
  // comes from the failed connect.
  app.messages.shown.clear();

  app.port->refuseOpens(c.refusal);
  app.ConnectAndWait();
  // The failed connect gives exactly one message and sets the status text for its refusal.
  ASSERT_EQ(app.messages.shown.size(), 1u);
  EXPECT_EQ(app.Status(), c.status);
  // The device shown before stays, with the option as chosen.
  EXPECT_TRUE(app.session().model.configurationLoaded);
  EXPECT_TRUE(app.Find<QWidget>("T4000_1")->isVisible());
  EXPECT_TRUE(app.Find<QRadioButton>(c.lock ? "EEP_Save_0" : "EEP_Save_1")->isChecked());
  // The image that will be downloaded holds the choice, not only the option button.
  EXPECT_EQ(LockOptionSelected(app.session().image), c.lock);

  // Save Configuration saves it...
  const fs::path saved = folder.path() / "saved.json";
  ASSERT_TRUE(app.window().SaveConfiguration(QString::fromStdString(saved.string())));
  const auto reloaded = LoadConfigurationFile(saved);
  ASSERT_TRUE(reloaded.has_value()) << reloaded.error();
  // The saved file carries the lock as an explicit true or false, not as a missing field.
  EXPECT_EQ(reloaded->lock, std::optional<bool>(c.lock));

  // ...and the download writes it.
  app.port->refuseOpens(std::nullopt);
  QTest::mouseClick(app.Find<QPushButton>("WriteEDS"), Qt::LeftButton);
  EdsWizard* wizard = app.window().wizard();
  ASSERT_NE(wizard, nullptr);
  wizard->SetEdsFolder(folder.path());
  QTest::mouseClick(wizard->findChild<QPushButton*>("FinishButton"), Qt::LeftButton);
  app.WaitUntilIdle();
  EXPECT_EQ(app.Status(), "Produce .EDS file is OK");
  // After the download, the device's word is nonzero exactly when lock was chosen.
  EXPECT_EQ(app.eeprom.word(0, 252) != 0, c.lock);
}

// Lock cases start from word 0 and unlock cases from 5, so by the rule checked after the download
// each click chooses the option the device did not hold.
INSTANTIATE_TEST_SUITE_P(
    Choices, LockChoiceAfterFailedConnect,
    testing::Values(LockCase{"lock_chosen_then_port_gone", 0, "EEP_Save_0", true, PortOpenResult::NoSuchPort,
                             "Can't open /dev/ttySIM0! (No such file or directory)"},
                    LockCase{"unlock_chosen_then_port_gone", 5, "EEP_Save_1", false, PortOpenResult::NoSuchPort,
                             "Can't open /dev/ttySIM0! (No such file or directory)"},
                    LockCase{"lock_chosen_then_port_occupied", 0, "EEP_Save_0", true, PortOpenResult::Occupied,
                             "/dev/ttySIM0 has been occupied"},
                    LockCase{"unlock_chosen_then_port_occupied", 5, "EEP_Save_1", false, PortOpenResult::Occupied,
                             "/dev/ttySIM0 has been occupied"}),
    [](const testing::TestParamInfo<LockCase>& param) { return std::string(param.param.name); });

TEST(LockChoiceTest, a_screen_reader_toggle_changes_the_lock_word) {
  AppUnderTest app;
  app.ConnectAndWait();
  // A fresh EEPROM reads as unlocked, so the unlock option starts checked.
  ASSERT_TRUE(app.Find<QRadioButton>("EEP_Save_1")->isChecked());
  ToggleByScreenReader(app.Find<QRadioButton>("EEP_Save_0"));
  EXPECT_TRUE(app.Find<QRadioButton>("EEP_Save_0")->isChecked());
  // Toggling the lock through the accessibility action writes lock word 1 into the image.
  EXPECT_EQ(app.session().image.lockWord, 1);
}

// ---- choices made through a screen reader -----------------------------------

TEST(ScreenReaderTest, channel_mode_toggle_switches_the_panel_and_the_record) {
  ntbsim::DeviceDescription description = FourSlotMixed();
  // Only slot 0 is replaced, so the other slots stay as FourSlotMixed describes them.
  description.slots[0] = Parallel(3);  // 4012H
  AppUnderTest app(description);
  app.ConnectAndWait();
  app.PressSlot(0);
  ASSERT_TRUE(app.Find<QRadioButton>("SingleEnded_0")->isChecked());
  ToggleByScreenReader(app.Find<QRadioButton>("SingleEnded_1"));
  EXPECT_TRUE(app.Find<QRadioButton>("SingleEnded_1")->isChecked());
  EXPECT_EQ(app.session().model.slots[0].channelMode, 1);
  // Single-ended gives the 16-channel model name, and the panel grows to lists 0 to 15.
  EXPECT_EQ(app.session().model.slots[0].modelName, "4012H16");
  EXPECT_EQ(app.Find<QLineEdit>("ChannelNumberText")->text(), "16");
  EXPECT_TRUE(app.Find<QComboBox>("ChannelValue_15")->isVisible());
  ToggleByScreenReader(app.Find<QRadioButton>("SingleEnded_0"));
  // Switching back restores the 8-channel name and hides the 16th list.
  EXPECT_EQ(app.session().model.slots[0].modelName, "4012H8");
  EXPECT_FALSE(app.Find<QComboBox>("ChannelValue_15")->isVisible());
}

class WizardChoicesTest : public testing::Test {
 protected:
  // Opens a one-slot configuration for node 7 from a file, then the wizard for it. EXPECT is used
  // because gtest's ASSERT cannot be used in a function that returns a value. Callers must check
  // for a null wizard.
  EdsWizard* OpenOfflineWizard() {
    const fs::path path = folder.path() / "in.json";
    std::ofstream(path) << R"({"slotCount": 1, "nodeId": 7, "baudRate": 125, "modules": ["4030"]})";
    EXPECT_TRUE(app.window().OpenConfiguration(QString::fromStdString(path.string())));
    QTest::mouseClick(app.Find<QPushButton>("WriteEDS"), Qt::LeftButton);
    EdsWizard* wizard = app.window().wizard();
    if (wizard) wizard->SetEdsFolder(folder.path());
    return wizard;
  }
  // The EDS file is named after the node ID, so node 7 gives "COPn7.eds".
  std::string Eds() const { return ntb::test::ReadFileText(folder.path() / "COPn7.eds"); }

  ntb::test::TemporaryFolder folder;
  AppUnderTest app;
};

TEST_F(WizardChoicesTest, heartbeat_and_time_stamp_toggled_by_a_screen_reader_are_written) {
  EdsWizard* wizard = OpenOfflineWizard();
  ASSERT_NE(wizard, nullptr);
  ToggleByScreenReader(wizard->findChild<QRadioButton*>("ErrControl_1"));
  ToggleByScreenReader(wizard->findChild<QRadioButton*>("TimeStamp_1"));
  // Choosing heartbeat swaps the parameter frames: frame 1 is shown and frame 0 is hidden.
  EXPECT_TRUE(wizard->findChild<QGroupBox*>("ParameterSetting_frame_1")->isVisible());
  EXPECT_FALSE(wizard->findChild<QGroupBox*>("ParameterSetting_frame_0")->isVisible());
  QTest::mouseClick(wizard->findChild<QPushButton*>("FinishButton"), Qt::LeftButton);
  // Events are processed after Finish, since this off-line write is checked without waiting for a
  // link job.
  QApplication::processEvents();
  EXPECT_EQ(app.Status(), "Produce EDS file is OK");
  EXPECT_EQ(app.session().edsChoices.errorControl, ErrorControl::Heartbeat);
  EXPECT_TRUE(app.session().edsChoices.timeStamp);
  // Heartbeat: the producer heartbeat object, no guarding objects.
  const std::string eds = Eds();
  EXPECT_NE(eds.find("[1017]"), std::string::npos);
  EXPECT_EQ(eds.find("[100C]"), std::string::npos);
  EXPECT_EQ(eds.find("[100D]"), std::string::npos);
  const fs::path saved = folder.path() / "saved.json";
  // A save and reload show that both wizard choices are kept in the configuration file as well as
  // in the session.
  ASSERT_TRUE(app.window().SaveConfiguration(QString::fromStdString(saved.string())));
  const auto reloaded = LoadConfigurationFile(saved);
  ASSERT_TRUE(reloaded.has_value());
  EXPECT_EQ(reloaded->errorControl, ErrorControl::Heartbeat);
  EXPECT_TRUE(reloaded->timeStamp);
}

TEST_F(WizardChoicesTest, keyboard_choices_are_the_choices_written) {
  EdsWizard* wizard = OpenOfflineWizard();
  ASSERT_NE(wizard, nullptr);
  (void)QTest::qWaitForWindowExposed(wizard);
  auto* guarding = wizard->findChild<QRadioButton*>("ErrControl_0");
  guarding->setFocus();
  QTest::keyClick(guarding, Qt::Key_Right);  // arrows move the choice within the group
  EXPECT_TRUE(wizard->findChild<QRadioButton*>("ErrControl_1")->isChecked());
  // The wizard's choices follow the keyboard at once, before Finish is pressed.
  EXPECT_EQ(wizard->choices().errorControl, ErrorControl::Heartbeat);
  auto* timeStamp = wizard->findChild<QRadioButton*>("TimeStamp_1");
  timeStamp->setFocus();
  QTest::keyClick(timeStamp, Qt::Key_Space);
  EXPECT_TRUE(wizard->findChild<QRadioButton*>("TimeStamp_1")->isChecked());
  EXPECT_TRUE(wizard->choices().timeStamp);
  // Space on the focused Finish button presses it, the keyboard's way of finishing.
  QTest::keyClick(wizard->findChild<QPushButton*>("FinishButton"), Qt::Key_Space);
  QApplication::processEvents();
  EXPECT_EQ(app.session().edsChoices.errorControl, ErrorControl::Heartbeat);
  EXPECT_TRUE(app.session().edsChoices.timeStamp);
  EXPECT_NE(Eds().find("[1017]"), std::string::npos);
}

TEST_F(WizardChoicesTest, an_eds_folder_that_cannot_be_written_keeps_the_wizard_and_its_texts) {
  // QPointer becomes null if the wizard is deleted, so the test can see whether it survived each
  // Finish.
  QPointer<EdsWizard> wizard = OpenOfflineWizard();
  ASSERT_TRUE(wizard);
  wizard->findChild<QLineEdit*>("EDSInfo_0")->setText("Press 4");
  wizard->findChild<QLineEdit*>("EDSInfo_1")->setText("Line team");
  // The folder does not exist, so writing fails and the wizard has to stay open with the user's
  // texts.
  wizard->SetEdsFolder(folder.path() / "missing");
  app.messages.shown.clear();
  QTest::mouseClick(wizard->findChild<QPushButton*>("FinishButton"), Qt::LeftButton);
  QApplication::processEvents();
  ASSERT_TRUE(wizard);
  EXPECT_TRUE(wizard->isVisible());
  ASSERT_EQ(app.messages.shown.size(), 1u);
  EXPECT_EQ(app.messages.shown[0].kind, MessageKind::Critical);
  EXPECT_TRUE(app.messages.shown[0].text.startsWith("Cannot write the EDS file")) << app.messages.shown[0].text.toStdString();
  EXPECT_EQ(app.Status(), "EDS file not written");
  EXPECT_EQ(wizard->findChild<QLineEdit*>("EDSInfo_0")->text(), "Press 4");
  EXPECT_EQ(wizard->findChild<QLineEdit*>("EDSInfo_1")->text(), "Line team");
  // Another folder, Finish again: written, and the wizard closes.
  wizard->SetEdsFolder(folder.path());
  QTest::mouseClick(wizard->findChild<QPushButton*>("FinishButton"), Qt::LeftButton);
  // Runs the pending deferred deletion, so the QPointer can show that the wizard is gone.
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_FALSE(wizard);
  EXPECT_EQ(app.Status(), "Produce EDS file is OK");
  // EDSInfo_0's text appears in the EDS file as its Description entry.
  EXPECT_NE(Eds().find("Description=Press 4"), std::string::npos);
}

TEST(OfflineScreenReaderTest, slot_count_toggle_resizes_the_draft) {
  AppUnderTest app;
  QTest::mouseClick(app.Find<QRadioButton>("OnOffline_1"), Qt::LeftButton);
  OfflineWindow* offline = app.window().offlineWindow();
  ASSERT_NE(offline, nullptr);
  // SlotNum_1 sets two slots and SlotNum_2 four; the draft and the picture follow each toggle.
  ToggleByScreenReader(offline->findChild<QRadioButton*>("SlotNum_1"));
  EXPECT_EQ(offline->draft().slotCount, 2);
  EXPECT_EQ(offline->deviceView()->pictureSlotCount(), 2);
  ToggleByScreenReader(offline->findChild<QRadioButton*>("SlotNum_2"));
  EXPECT_EQ(offline->draft().slotCount, 4);
  EXPECT_TRUE(offline->deviceView()->slotButton(3)->isVisible());
  // A yes is queued for the question the off-line window asks on closing.
  app.messages.answers = {true};
  offline->close();
}

// ---- the port box ------------------------------------------------------------

TEST(PortBoxTest, typing_keeps_the_configuration_until_the_connect) {
  AppUnderTest app;
  app.ConnectAndWait();
  // The comment names the module expected in slot 1 of the default simulated device.
  app.PressSlot(1);  // 43105RC
  app.Choose(0, 2);
  QTest::mouseClick(app.Find<QPushButton>("SettingParameter"), Qt::LeftButton);
  const auto stored = app.session().model.slots[1].channelSetting;
  auto* box = app.Find<QComboBox>("ComPort");
  // Typing in the editable port box, including a stray key, leaves the loaded configuration and
  // the selected slot alone.
  QTest::keyClick(box->lineEdit(), Qt::Key_X);  // a stray key
  QTest::keyClick(box->lineEdit(), Qt::Key_Backspace);
  QTest::keyClick(box->lineEdit(), Qt::Key_Z);
  EXPECT_TRUE(app.session().model.configurationLoaded);
  EXPECT_EQ(app.session().model.slots[1].channelSetting, stored);
  EXPECT_TRUE(app.Find<QWidget>("T4000_1")->isVisible());
  EXPECT_EQ(app.window().selectedSlot(), 1);
  // Back to the connected port by typing: nothing was lost.
  box->setEditText(ntb::test::PieceLine::kPortName);
  app.ConnectAndWait();
  EXPECT_TRUE(app.session().model.configurationLoaded);
}

TEST(PortBoxTest, another_list_entry_chosen_drops_the_configuration) {
  AppUnderTest app;
  app.ConnectAndWait();
  auto* box = app.Find<QComboBox>("ComPort");
  box->addItem("/dev/ttyOTHER", "/dev/ttyOTHER");
  const int other = box->findData("/dev/ttyOTHER");
  box->setCurrentIndex(other);
  // As in the drop test, activated has to be emitted by hand after setCurrentIndex, so the window
  // treats it as the user's choice.
  Q_EMIT box->activated(other);
  EXPECT_FALSE(app.session().model.configurationLoaded);
  EXPECT_FALSE(app.Find<QWidget>("T4000_1")->isVisible());
  EXPECT_EQ(app.Status(), "Another port is chosen: connect again");
}

// ---- closing with the off-line window open -----------------------------------

TEST(CloseTest, cancel_in_the_offline_question_keeps_both_windows_and_ok_closes_both) {
  AppUnderTest app;
  QTest::mouseClick(app.Find<QRadioButton>("OnOffline_1"), Qt::LeftButton);
  QPointer<OfflineWindow> offline = app.window().offlineWindow();
  ASSERT_TRUE(offline);
  // Nothing is loaded: no exit query, only the off-line window's own question.
  app.messages.answers = {false};  // Cancel to "Warn"
  EXPECT_FALSE(app.window().close());
  ASSERT_EQ(app.messages.asked.size(), 1u);
  EXPECT_EQ(app.messages.asked[0].title, "Warn");
  EXPECT_TRUE(app.window().isVisible());
  ASSERT_TRUE(offline);
  EXPECT_TRUE(offline->isVisible());

  app.messages.answers = {true};
  EXPECT_TRUE(app.window().close());
  EXPECT_FALSE(app.window().isVisible());
  // The QPointer also covers the case where the off-line window was deleted rather than hidden.
  EXPECT_TRUE(!offline || !offline->isVisible());
}

TEST(CloseTest, escape_in_the_offline_window_asks_like_its_close_box) {
  AppUnderTest app;
  QTest::mouseClick(app.Find<QRadioButton>("OnOffline_1"), Qt::LeftButton);
  QPointer<OfflineWindow> offline = app.window().offlineWindow();
  ASSERT_TRUE(offline);
  app.messages.answers = {false};
  QTest::keyClick(offline, Qt::Key_Escape);
  ASSERT_EQ(app.messages.asked.size(), 1u);
  // Escape raises the same question as the off-line window's close box.
  EXPECT_EQ(app.messages.asked[0].text, "Off-line parameters do not save, are you sure to exit?");
  ASSERT_TRUE(offline);
  EXPECT_TRUE(offline->isVisible());
  app.messages.answers = {true};
  QTest::keyClick(offline, Qt::Key_Escape);
  QApplication::processEvents();
  EXPECT_TRUE(!offline || !offline->isVisible());
  // Once the off-line window has closed, the main window is back on the on-line option.
  EXPECT_TRUE(app.Find<QRadioButton>("OnOffline_0")->isChecked());
}

// ---- controls during a link job ---------------------------------------------

TEST(BusyTest, file_items_drop_and_lock_options_are_off_while_a_job_runs) {
  ntb::test::TemporaryFolder folder;
  AppUnderTest app;
  app.ConnectAndWait();
  // A second connect is started without waiting, so the controls can be checked while the job
  // runs.
  QTest::mouseClick(app.Find<QPushButton>("Connect"), Qt::LeftButton);
  ASSERT_TRUE(app.session().busy());
  EXPECT_FALSE(app.Find<QAction>("OpenConfiguration")->isEnabled());
  EXPECT_FALSE(app.Find<QAction>("SaveConfiguration")->isEnabled());
  EXPECT_FALSE(app.Find<QRadioButton>("EEP_Save_0")->isEnabled());
  EXPECT_FALSE(app.Find<QRadioButton>("EEP_Save_1")->isEnabled());
  QMimeData data;
  data.setUrls({QUrl::fromLocalFile(QString::fromStdString((folder.path() / "x.json").string()))});
  // The drag carries a JSON file's URL; it is sent synchronously, so acceptance can be read at
  // once.
  QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&app.window(), &enter);
  // While a job runs, a dropped file is refused just as the file actions are disabled.
  EXPECT_FALSE(enter.isAccepted());
  app.WaitUntilIdle();
  EXPECT_TRUE(app.Find<QAction>("OpenConfiguration")->isEnabled());
  EXPECT_TRUE(app.Find<QAction>("SaveConfiguration")->isEnabled());
  EXPECT_TRUE(app.Find<QRadioButton>("EEP_Save_0")->isEnabled());
  // A fresh event is needed after the job, because the first one already holds its refusal.
  QDragEnterEvent again(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&app.window(), &again);
  EXPECT_TRUE(again.isAccepted());
}

// ---- double-click on a slot --------------------------------------------------

// A double-click as the window system delivers it: press, release, and a
// second press that Qt turns into a double-click.
void DoubleClick(AppUnderTest& app, int slot) {
  QWidget* button = app.window().deviceView()->slotButton(slot);
  // The event is sent to the window handle at the button's centre, mapped to window coordinates,
  // so Qt's own press, release and double-click handling runs.
  QTest::mouseDClick(app.window().windowHandle(), Qt::LeftButton, {},
                     button->mapTo(&app.window(), button->rect().center()));
  QApplication::processEvents();
}

TEST(SlotDoubleClickTest, counts_as_one_click) {
  AppUnderTest app;
  app.ConnectAndWait();
  DoubleClick(app, 1);
  EXPECT_EQ(app.window().selectedSlot(), 1);
  // The first double-click acts as one click: slot 1 is selected and its channel lists are shown.
  EXPECT_TRUE(app.window().deviceView()->slotButton(1)->isChecked());
  EXPECT_TRUE(app.Find<QComboBox>("ChannelValue_0")->isVisible());
  DoubleClick(app, 1);
  // A second double-click on the selected slot also acts as one click: selectedSlot becomes 8 and
  // the channel lists are hidden.
  EXPECT_EQ(app.window().selectedSlot(), 8);
  EXPECT_FALSE(app.Find<QComboBox>("ChannelValue_0")->isVisible());
}

// ---- real dialogs --------------------------------------------------------------

TEST(DialogTest, wizard_is_a_dialog_of_the_main_window_and_viewers_its_children) {
  AppUnderTest app;
  app.ConnectAndWait();
  QTest::mouseClick(app.Find<QPushButton>("WriteEDS"), Qt::LeftButton);
  EdsWizard* wizard = app.window().wizard();
  ASSERT_NE(wizard, nullptr);
  // The wizard's parent is the main window, and its modality blocks only that window.
  EXPECT_EQ(wizard->parentWidget(), &app.window());
  EXPECT_EQ(wizard->windowModality(), Qt::WindowModal);
  EXPECT_EQ(QAccessible::queryAccessibleInterface(wizard)->role(), QAccessible::Dialog);
  QTest::mouseClick(wizard->findChild<QPushButton*>("ShowObjDictionary"), Qt::LeftButton);
  ASSERT_NE(wizard->objectViewer(), nullptr);
  EXPECT_EQ(wizard->objectViewer()->parentWidget(), wizard);
  // The viewer is a child of the wizard but is shown as its own top-level window.
  EXPECT_TRUE(wizard->objectViewer()->isWindow());
}

}  // namespace
}  // namespace ntb::ui::test

namespace ntb::ui::test {
namespace {

// ---- an exception inside a link job --------------------------------------------

void ThrowOnEveryCommand(AppUnderTest& app) {
  // Installs a port override that throws for whatever command and text it is given.
  app.port->setOverride([](const std::string&, const std::string&) -> std::optional<std::string> {
    throw std::runtime_error("line noise");
  });
}

TEST(JobExceptionTest, a_connect_ends_with_unexpected_error_and_idle_controls) {
  AppUnderTest app;
  app.ConnectAndWait();
  app.messages.shown.clear();
  ThrowOnEveryCommand(app);
  app.ConnectAndWait();
  ASSERT_EQ(app.messages.shown.size(), 1u);
  EXPECT_EQ(app.messages.shown[0].kind, MessageKind::Critical);
  // The exception's message reaches the user after the "Unexpected error: " prefix.
  EXPECT_EQ(app.messages.shown[0].text, "Unexpected error: line noise");
  EXPECT_EQ(app.Status(), "");
  EXPECT_FALSE(app.session().busy());
  // The failed connect leaves no configuration loaded, the status empty and the controls usable
  // again.
  EXPECT_FALSE(app.session().model.configurationLoaded);
  EXPECT_TRUE(app.Find<QPushButton>("Connect")->isEnabled());
  EXPECT_TRUE(app.Find<QPushButton>("EixtProgram")->isEnabled());
}

TEST(JobExceptionTest, a_download_ends_with_unexpected_error_not_a_time_out) {
  ntb::test::TemporaryFolder folder;
  AppUnderTest app;
  app.ConnectAndWait();
  QTest::mouseClick(app.Find<QPushButton>("WriteEDS"), Qt::LeftButton);
  QPointer<EdsWizard> wizard = app.window().wizard();
  ASSERT_TRUE(wizard);
  wizard->SetEdsFolder(folder.path());
  app.messages.shown.clear();
  ThrowOnEveryCommand(app);
  QTest::mouseClick(wizard->findChild<QPushButton*>("FinishButton"), Qt::LeftButton);
  app.WaitUntilIdle();
  ASSERT_EQ(app.messages.shown.size(), 1u);
  EXPECT_EQ(app.messages.shown[0].kind, MessageKind::Critical);
  EXPECT_EQ(app.messages.shown[0].text, "Unexpected error: line noise");
  // A thrown exception must not be reported as a time-out of the download.
  EXPECT_NE(app.Status(), "Timeout");
  // The EDS file for node 32 is not written when the download fails.
  EXPECT_FALSE(fs::exists(folder.path() / "COPn32.eds"));
}

TEST(JobExceptionTest, the_runner_takes_one_job_at_a_time_with_its_own_inputs) {
  AppUnderTest app;
  std::string port;
  std::int16_t timeout = 0;
  std::string failure;
  // The job's port and time-out are given with Start, and the job reads them back from the link it
  // is handed.
  ASSERT_TRUE(app.session().runner.Start(
      {"/dev/ttyJOB", 1234},
      [&](ConsoleLink& link, const LinkProgress&, const TracedPort&) -> LinkRunner::Apply {
        port = link.SelectedPort();
        timeout = link.ResponseTimeout();
        throw std::logic_error("broken invariant");
      },
      [&](const std::string& description) { failure = description; }));
  EXPECT_TRUE(app.session().busy());
  // A second Start while a job runs is refused, and its job never runs.
  EXPECT_FALSE(app.session().runner.Start(
      {}, [](ConsoleLink&, const LinkProgress&, const TracedPort&) { return LinkRunner::Apply{}; },
      [](const std::string&) {}));
  app.WaitUntilIdle();
  EXPECT_EQ(port, "/dev/ttyJOB");
  EXPECT_EQ(timeout, 1234);
  EXPECT_EQ(failure, "broken invariant");
}

}  // namespace
}  // namespace ntb::ui::test
