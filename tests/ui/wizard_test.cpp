// The communication wizard: its checks, and the whole road from the main
// window to the EDS file, on-line (with the download) and off-line.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QTest>
#include <QToolButton>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "ntb/config/configuration.h"
#include "ntb/ui/dialogs/eds_wizard.h"
#include "ntb/ui/dialogs/offline_window.h"
#include "run_process.h"
#include "simulator_process.h"
#include "test_files.h"
#include "ui_test_support.h"

namespace ntb::ui::test {
namespace {

namespace fs = std::filesystem;

std::string ReadFile(const fs::path& path) { return ntb::test::ReadFileText(path); }

// The EDS text without the lines that carry the time it was written.
std::string WithoutTimeLines(const std::string& text) {
  std::istringstream in(text);
  std::string line;
  std::string kept;
  while (std::getline(in, line))
    if (!line.starts_with("Creation") && !line.starts_with("Modification")) kept += line + "\n";
  return kept;
}

class WizardRoadTest : public testing::Test {
 protected:
  EdsWizard* OpenWizard() { return OpenEdsWizard(app, folder.path()); }
  template <typename T>
  static T* In(QWidget* window, const char* name) {
    return window->findChild<T*>(name);
  }
  void Finish(EdsWizard* wizard) {
    QTest::mouseClick(In<QPushButton>(wizard, "FinishButton"), Qt::LeftButton);
    app.WaitUntilIdle();
    QApplication::processEvents();
  }
  fs::path EdsPath(int nodeId) const { return folder.path() / ("COPn" + std::to_string(nodeId) + ".eds"); }

  ntb::test::TemporaryFolder folder;
  AppUnderTest app;
};

TEST_F(WizardRoadTest, opens_from_initial_values_beside_the_main_window_it_holds) {
  app.ConnectAndWait();
  QPointer<EdsWizard> wizard = OpenWizard();
  ASSERT_TRUE(wizard);
  EXPECT_EQ(wizard->windowTitle(), "EDS File Information");
  // The main window stays in sight; the wizard, modal to it, holds its controls.
  EXPECT_TRUE(app.window().isVisible());
  EXPECT_EQ(wizard->windowModality(), Qt::WindowModal);
  for (const char* box : {"SYNC_t", "GuardTime_T_0", "GuardTime_T_1", "Heartbeat_T"})
    EXPECT_EQ(In<QLineEdit>(wizard, box)->text(), "0") << box;
  EXPECT_TRUE(In<QLineEdit>(wizard, "EDSInfo_0")->text().isEmpty());
  EXPECT_TRUE(In<QRadioButton>(wizard, "ErrControl_0")->isChecked());
  EXPECT_TRUE(In<QRadioButton>(wizard, "TimeStamp_0")->isChecked());
  EXPECT_TRUE(In<QGroupBox>(wizard, "ParameterSetting_frame_0")->isVisible());
  EXPECT_FALSE(In<QGroupBox>(wizard, "ParameterSetting_frame_1")->isVisible());
  QTest::mouseClick(In<QRadioButton>(wizard, "ErrControl_1"), Qt::LeftButton, {}, QPoint(6, 6));
  EXPECT_FALSE(In<QGroupBox>(wizard, "ParameterSetting_frame_0")->isVisible());
  EXPECT_TRUE(In<QGroupBox>(wizard, "ParameterSetting_frame_1")->isVisible());

  // Back closes the viewers and the wizard and writes nothing.
  QTest::mouseClick(In<QPushButton>(wizard, "ShowSettingResult"), Qt::LeftButton);
  QPointer<QWidget> viewer = wizard->pdoViewer();
  ASSERT_TRUE(viewer);
  QTest::mouseClick(In<QPushButton>(wizard, "ShowSettingResult"), Qt::LeftButton);  // replaced
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_FALSE(viewer);
  viewer = wizard->pdoViewer();
  QTest::mouseClick(In<QPushButton>(wizard, "BackButton"), Qt::LeftButton);
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_FALSE(wizard);
  EXPECT_FALSE(viewer);
  EXPECT_TRUE(app.window().isVisible());
  EXPECT_FALSE(fs::exists(EdsPath(32)));
}

TEST_F(WizardRoadTest, shows_the_whole_path_of_the_eds_file_and_says_when_it_replaces_one) {
  app.ConnectAndWait();  // node ID 32
  QPointer<EdsWizard> wizard = OpenWizard();
  ASSERT_TRUE(wizard);
  const QLineEdit* file = In<QLineEdit>(wizard, "EdsFile");
  const QLabel* replaces = In<QLabel>(wizard, "EdsFileReplaces");
  ASSERT_NE(file, nullptr);
  ASSERT_NE(replaces, nullptr);
  EXPECT_EQ(file->text(), QDir::toNativeSeparators(QString::fromStdString(EdsPath(32).string())));
  EXPECT_TRUE(file->isVisible());
  EXPECT_FALSE(replaces->isVisible()) << "no file is there yet";
  // A file of that name is there: the wizard says Finish replaces it.
  std::ofstream(EdsPath(32)) << "[FileInfo]\n";
  wizard->SetEdsFolder(folder.path());
  EXPECT_TRUE(replaces->isVisible());
  EXPECT_EQ(replaces->text(), "Replaces the existing file");
  // Another folder without the file.
  const fs::path other = folder.path() / "other";
  fs::create_directory(other);
  wizard->SetEdsFolder(other);
  EXPECT_EQ(file->text(), QDir::toNativeSeparators(QString::fromStdString((other / "COPn32.eds").string())));
  EXPECT_FALSE(replaces->isVisible());
}

TEST_F(WizardRoadTest, after_finish_the_file_it_wrote_is_one_a_next_finish_replaces) {
  app.ConnectAndWait();
  QPointer<EdsWizard> wizard = OpenWizard();
  ASSERT_TRUE(wizard);
  Finish(wizard);
  ASSERT_TRUE(fs::exists(EdsPath(32)));
  wizard = OpenWizard();
  ASSERT_TRUE(wizard);
  EXPECT_TRUE(In<QLabel>(wizard, "EdsFileReplaces")->isVisible());
}

TEST_F(WizardRoadTest, the_sync_field_shows_its_longest_value_whole) {
  app.ConnectAndWait();
  EdsWizard* wizard = OpenWizard();
  ASSERT_NE(wizard, nullptr);
  // At the smallest size the wizard can take.
  wizard->resize(wizard->minimumSizeHint());
  QApplication::processEvents();
  auto* sync = In<QLineEdit>(wizard, "SYNC_t");
  sync->setText("4294967295");
  const auto cursor = [sync] { return sync->inputMethodQuery(Qt::ImCursorRectangle).toRect(); };
  sync->home(false);
  const int start = cursor().center().x();
  sync->end(false);
  // Not scrolled: the cursor after the last digit sits a whole text's width further.
  EXPECT_EQ(cursor().center().x() - start, sync->fontMetrics().horizontalAdvance("4294967295"));
  EXPECT_LE(cursor().right(), sync->contentsRect().right());
}

// The folder is chosen through "Choose...": its box looks read-only (on the
// window's colour, as the main window's read-only boxes) and the keyboard
// still reaches it and reads its text.
TEST_F(WizardRoadTest, the_folder_box_looks_read_only_and_the_keyboard_reads_it) {
  app.ConnectAndWait();
  EdsWizard* wizard = OpenWizard();
  ASSERT_NE(wizard, nullptr);
  auto* box = In<QLineEdit>(wizard, "EdsFolder");
  ASSERT_NE(box, nullptr);
  EXPECT_TRUE(box->isReadOnly());
  EXPECT_EQ(box->palette().color(QPalette::Base), box->palette().color(QPalette::Window));
  EXPECT_NE(box->palette().color(QPalette::Base), In<QLineEdit>(wizard, "SYNC_t")->palette().color(QPalette::Base));
  EXPECT_EQ(box->text(), QString::fromStdString(folder.path().string()));
  // Reached by its caption's mnemonic, and its text can be selected and copied from there.
  wizard->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(wizard));
  QTest::keyClick(wizard, Qt::Key_E, Qt::AltModifier);
  EXPECT_EQ(QApplication::focusWidget(), box);
  QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
  EXPECT_EQ(box->selectedText(), box->text());
}

TEST_F(WizardRoadTest, a_failed_check_keeps_the_wizard_open) {
  app.ConnectAndWait();
  app.messages.shown.clear();
  EdsWizard* wizard = OpenWizard();
  const std::size_t commands = app.port->commands().size();
  In<QLineEdit>(wizard, "GuardTime_T_0")->setText("65536");
  QTest::mouseClick(In<QPushButton>(wizard, "FinishButton"), Qt::LeftButton);
  ASSERT_EQ(app.messages.shown.size(), 1u);
  EXPECT_EQ(app.messages.shown[0].kind, MessageKind::Warning);
  EXPECT_EQ(app.messages.shown[0].text, "Guard Time is overflow");
  EXPECT_TRUE(wizard->isVisible());
  EXPECT_EQ(app.port->commands().size(), commands);
  EXPECT_FALSE(fs::exists(EdsPath(32)));
}

// Connect, change a setting, Finish: the device stores it and the EDS file
// is the one ntbctl writes for the same configuration.
TEST_F(WizardRoadTest, online_finish_downloads_then_writes_the_eds_file) {
  app.ConnectAndWait();
  app.PressSlot(1);  // 43105RC
  app.Choose(0, 2);  // "1A: 0mA ~ +20mA  " on every channel
  QTest::mouseClick(app.Find<QPushButton>("SettingParameter"), Qt::LeftButton);
  EdsWizard* wizard = OpenWizard();
  In<QLineEdit>(wizard, "EDSInfo_0")->setText("Line 3 station");
  In<QLineEdit>(wizard, "EDSInfo_1")->setText("Test bench");
  QTest::mouseClick(In<QRadioButton>(wizard, "ErrControl_1"), Qt::LeftButton, {}, QPoint(6, 6));
  QTest::mouseClick(In<QPushButton>(wizard, "FinishButton"), Qt::LeftButton);
  // While the download runs, Finish, Back and the close box do nothing.
  EXPECT_FALSE(In<QPushButton>(wizard, "FinishButton")->isEnabled());
  EXPECT_FALSE(In<QPushButton>(wizard, "BackButton")->isEnabled());
  ASSERT_TRUE(app.session().busy());  // its result waits for the event loop
  wizard->close();
  EXPECT_TRUE(wizard->isVisible());
  app.WaitUntilIdle();
  QApplication::processEvents();

  EXPECT_EQ(app.Status(), "Produce .EDS file is OK");
  EXPECT_EQ(app.window().statusOutcome(),
            QString::fromStdString("EDS file written: " + EdsPath(32).string()));
  EXPECT_TRUE(app.window().isVisible());
  EXPECT_EQ(app.window().wizard(), nullptr);
  EXPECT_FALSE(app.port->isOpen());
  ASSERT_TRUE(fs::exists(EdsPath(32)));

  // The device holds the new setting: a new connect restores it.
  app.messages.shown.clear();
  app.ConnectAndWait();
  EXPECT_TRUE(app.messages.shown.empty());
  EXPECT_EQ(app.session().model.slots[1].channelSetting[0], 0x1A);
  EXPECT_EQ(app.session().model.slots[1].channelSetting[7], 0x1A);

  const std::string eds = ReadFile(EdsPath(32));
  EXPECT_NE(eds.find("\r\nDescription=Line 3 station\r\n"), std::string::npos);
  EXPECT_NE(eds.find("\r\nCreatedBy=Test bench\r\n"), std::string::npos);
  EXPECT_NE(eds.find("[2005sub1]\r\nParameterName=Type Code of Channel 0\r\nObjectType=0x7\r\nDataType=0x0005\r\n"
                     "AccessType=rw\r\nDefaultValue=0x1A\r\n"),
            std::string::npos);
}

// The wizard's on-line file is the one ntbctl eds writes off-line for the
// configuration the app saves, byte for byte (the same SOURCE_DATE_EPOCH):
// one function makes both.
TEST_F(WizardRoadTest, online_finish_writes_the_bytes_ntbctl_eds_writes_for_the_saved_configuration) {
  app.ConnectAndWait();
  ntb::test::SetEnvironment("SOURCE_DATE_EPOCH", "1700000000");
  EdsWizard* wizard = OpenWizard();
  ASSERT_NE(wizard, nullptr);
  In<QLineEdit>(wizard, "EDSInfo_0")->setText("Line 3 station");
  Finish(wizard);
  const fs::path config = folder.path() / "saved.json";
  ASSERT_TRUE(app.window().SaveConfiguration(QString::fromStdString(config.string())));
  const auto cli = ntb::test::RunProcess({NTBCTL_PATH, "eds", config.string(), "-o", "-"});
  ntb::test::UnsetEnvironment("SOURCE_DATE_EPOCH");
  ASSERT_EQ(cli.exitCode, 0) << cli.err;
  const std::string written = ReadFile(EdsPath(32));
  ASSERT_NE(written.find("[6207sub1]"), std::string::npos);  // digital outputs with their error values
  EXPECT_TRUE(written == cli.out) << "the wizard's file differs from ntbctl eds";
}

TEST_F(WizardRoadTest, a_download_cut_short_writes_no_eds_file) {
  app.ConnectAndWait();
  app.messages.shown.clear();
  // The connect edited block 4 once; the download's edit is the second.
  app.device->options().faults.stopOnBlock = 4;
  app.device->options().faults.stopOnBlockEdit = 2;
  EdsWizard* wizard = OpenWizard();
  Finish(wizard);
  ASSERT_EQ(app.messages.shown.size(), 1u);
  EXPECT_EQ(app.messages.shown[0].text,
            "Timeout: no answer from /dev/ttySIM0 within 300 ms while writing block 4; the device may now hold a "
            "partial configuration: run the download again\n\nCheck that the device is powered and its cable is in this port, or give it more time (Parameter > TimeOut).");
  EXPECT_EQ(app.Status(), "Timeout");
  EXPECT_FALSE(fs::exists(EdsPath(32)));
  EXPECT_FALSE(app.port->isOpen());
  EXPECT_FALSE(app.session().busy());
  EXPECT_EQ(app.window().wizard(), nullptr);
  EXPECT_TRUE(app.window().isVisible());
}

TEST_F(WizardRoadTest, an_eds_file_that_cannot_be_written_is_reported_after_the_download) {
  app.ConnectAndWait();
  app.messages.shown.clear();
  QPointer<EdsWizard> wizard = OpenWizard();
  // The folder takes files when Finish checks it and is gone when the download has ended.
  const fs::path missing = folder.path() / "missing";
  fs::create_directory(missing);
  wizard->SetEdsFolder(missing);
  QTest::mouseClick(In<QPushButton>(wizard, "FinishButton"), Qt::LeftButton);
  ASSERT_TRUE(app.session().busy());
  fs::remove(missing);
  app.WaitUntilIdle();
  QApplication::processEvents();
  ASSERT_EQ(app.messages.shown.size(), 2u);
  EXPECT_TRUE(app.messages.shown[0].text.startsWith(QString::fromStdString(
      "Cannot write the EDS file " + (missing / "COPn32.eds").string())))
      << app.messages.shown[0].text.toStdString();
  // The offer to write it elsewhere without downloading again.
  EXPECT_EQ(app.messages.shown[1].text,
            "The configuration has been downloaded. Choose another folder and press Finish to write the EDS file; "
            "nothing is downloaded again.");
  EXPECT_EQ(app.Status(), "EDS file not written");
  EXPECT_FALSE(app.port->isOpen());
  EXPECT_FALSE(app.session().busy());
  ASSERT_TRUE(wizard);
  EXPECT_TRUE(wizard->isVisible());
  EXPECT_TRUE(wizard->downloaded());
  EXPECT_TRUE(In<QPushButton>(wizard, "FinishButton")->isEnabled());

  const std::size_t commands = app.port->commands().size();
  wizard->SetEdsFolder(folder.path());
  Finish(wizard);
  EXPECT_EQ(app.port->commands().size(), commands);  // no second download
  EXPECT_TRUE(fs::exists(EdsPath(32)));
  EXPECT_EQ(app.Status(), "Produce .EDS file is OK");
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_FALSE(wizard);
  EXPECT_TRUE(app.window().isVisible());
}

// A folder in the EDS file's place, or a folder the system will not write
// into: the File line says so before Finish, and Finish says it before the
// download, so the device keeps every byte and the wizard what was typed.
class WizardBlockedFileTest : public WizardRoadTest {
 protected:
  void ExpectRefusedBeforeTheDownload(EdsWizard* wizard, const std::string& reason) {
    const QLabel* problem = In<QLabel>(wizard, "EdsFileProblem");
    ASSERT_NE(problem, nullptr);
    EXPECT_TRUE(problem->isVisible());
    EXPECT_EQ(problem->text().toStdString(), reason);
    EXPECT_FALSE(In<QLabel>(wizard, "EdsFileReplaces")->isVisible());
    const std::vector<std::uint8_t> before(app.eeprom.image().begin(), app.eeprom.image().end());
    const std::size_t commands = app.port->commands().size();
    app.messages.shown.clear();
    In<QLineEdit>(wizard, "EDSInfo_0")->setText("Kept");
    Finish(wizard);
    ASSERT_EQ(app.messages.shown.size(), 1u);
    EXPECT_EQ(app.messages.shown[0].text.toStdString(),
              "Cannot write the EDS file " + (session().edsFolder / "COPn32.eds").string() + ": " + reason);
    EXPECT_EQ(app.Status(), "EDS file not written");
    EXPECT_EQ(app.port->commands().size(), commands);  // nothing was sent
    EXPECT_EQ(std::vector<std::uint8_t>(app.eeprom.image().begin(), app.eeprom.image().end()), before);
    EXPECT_TRUE(wizard->isVisible());
    EXPECT_FALSE(wizard->downloaded());
    EXPECT_TRUE(In<QPushButton>(wizard, "FinishButton")->isEnabled());
    EXPECT_EQ(In<QLineEdit>(wizard, "EDSInfo_0")->text(), "Kept");
  }
  Session& session() { return app.session(); }
};

TEST_F(WizardBlockedFileTest, a_folder_in_the_eds_files_place_is_told_before_finish_and_nothing_is_downloaded) {
  app.ConnectAndWait();  // node ID 32
  fs::create_directory(EdsPath(32));
  QPointer<EdsWizard> wizard = OpenWizard();
  ASSERT_TRUE(wizard);
  ExpectRefusedBeforeTheDownload(wizard, "a folder of that name is in the way");
  // The folder gone: the File line says nothing more, and Finish downloads and writes.
  fs::remove(EdsPath(32));
  wizard->SetEdsFolder(folder.path());
  EXPECT_FALSE(In<QLabel>(wizard, "EdsFileProblem")->isVisible());
  Finish(wizard);
  EXPECT_EQ(app.Status(), "Produce .EDS file is OK");
  EXPECT_TRUE(fs::is_regular_file(EdsPath(32)));
}

TEST_F(WizardBlockedFileTest, a_folder_the_system_will_not_write_into_is_told_before_finish_and_nothing_is_downloaded) {
  ntb::test::UnwritableFolder locked(folder.path() / "locked");
  if (!locked.made()) GTEST_SKIP() << "this system lets the tests write into every folder";
  app.ConnectAndWait();
  QPointer<EdsWizard> wizard = OpenWizard();
  ASSERT_TRUE(wizard);
  wizard->SetEdsFolder(locked.path());
  const QString shown = In<QLabel>(wizard, "EdsFileProblem")->text();
  ASSERT_TRUE(shown.startsWith(QString::fromStdString("cannot create a file in " + locked.path().string() + ": ")))
      << shown.toStdString();
  ExpectRefusedBeforeTheDownload(wizard, shown.toStdString());
}

TEST_F(WizardRoadTest, offline_finish_writes_the_eds_file_without_a_device) {
  QTest::mouseClick(app.Find<QRadioButton>("OnOffline_1"), Qt::LeftButton);
  OfflineWindow* offline = app.window().offlineWindow();
  ASSERT_NE(offline, nullptr);
  (void)QTest::qWaitForWindowExposed(offline);
  QTest::mouseClick(offline->deviceView()->slotButton(0), Qt::LeftButton);
  auto* list = offline->findChild<QComboBox*>("ModuleSelect");
  list->setCurrentIndex(list->findText("4047"));
  QTest::mouseClick(offline->findChild<QPushButton*>("SettingParameter"), Qt::LeftButton);
  offline->findChild<QLineEdit*>("CANNodeId")->setText("9");
  offline->findChild<QComboBox*>("CANBaudrate")->setCurrentIndex(5);
  QTest::mouseClick(offline->findChild<QPushButton*>("SetExit"), Qt::LeftButton);
  QApplication::processEvents();
  const std::size_t commands = app.port->commands().size();

  EdsWizard* wizard = OpenWizard();
  ASSERT_NE(wizard, nullptr);
  Finish(wizard);
  EXPECT_EQ(app.Status(), "Produce EDS file is OK");
  ASSERT_TRUE(fs::exists(EdsPath(9)));
  EXPECT_NE(ReadFile(EdsPath(9)).find("NTB-3160"), std::string::npos);
  EXPECT_EQ(app.port->commands().size(), commands);  // no serial traffic at all

  // The same file as ntbctl writes for the same configuration, time lines aside.
  const fs::path configPath = folder.path() / "config.json";
  ASSERT_TRUE(SaveConfigurationFile(configPath, ConfigurationFromModel(app.session().model)).has_value());
  const fs::path cliFolder = folder.path() / "cli";
  fs::create_directory(cliFolder);
  const auto cli = ntb::test::RunProcess({NTBCTL_PATH, "eds", configPath.string(), "--out-dir", cliFolder.string()});
  ASSERT_EQ(cli.exitCode, 0) << cli.err;
  const bool same = WithoutTimeLines(ReadFile(EdsPath(9))) == WithoutTimeLines(ReadFile(cliFolder / "COPn9.eds"));
  EXPECT_TRUE(same);
  EXPECT_NE(ReadFile(EdsPath(9)).find("\r\nProductNumber="), std::string::npos);

  // "Strict CiA 306": the flavour generic CANopen libraries read, as ntbctl eds --strict writes it.
  wizard = OpenWizard();
  ASSERT_NE(wizard, nullptr);
  wizard->findChild<QCheckBox*>("StrictCiA306")->setChecked(true);
  Finish(wizard);
  const auto strict =
      ntb::test::RunProcess({NTBCTL_PATH, "eds", configPath.string(), "--strict", "--out-dir", cliFolder.string()});
  ASSERT_EQ(strict.exitCode, 0) << strict.err;
  EXPECT_EQ(ReadFile(EdsPath(9)).find("\r\nProductNumber="), std::string::npos);
  const bool sameStrict = WithoutTimeLines(ReadFile(EdsPath(9))) == WithoutTimeLines(ReadFile(cliFolder / "COPn9.eds"));
  EXPECT_TRUE(sameStrict);
}

TEST_F(WizardRoadTest, a_connect_after_a_cut_download_says_it_is_incomplete) {
  app.ConnectAndWait();
  app.device->options().faults.stopOnBlock = 4;
  app.device->options().faults.stopOnBlockEdit = 2;
  Finish(OpenWizard());
  // The device answers again (a fresh start of its firmware on the same EEPROM).
  app.device.emplace(FourSlotMixed(), app.eeprom);
  app.port->setDevice(*app.device);
  app.messages.shown.clear();
  app.ConnectAndWait();
  ASSERT_FALSE(app.messages.shown.empty());
  EXPECT_EQ(app.messages.shown[0].text,
            "The stored configuration is incomplete: the last download did not finish. Download it again.");
  EXPECT_EQ(app.Status(), "Waiting for configuration");
}

}  // namespace
}  // namespace ntb::ui::test
