// Configuration files in the desktop app: open, save, drop, and what a
// changed port does to a loaded configuration.

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QTest>
#include <QToolButton>
#include <QUrl>
#include <filesystem>
#include <fstream>

#include <nlohmann/json.hpp>

#include "ntb/config/configuration.h"
#include "ntb/config/configured_device.h"
#include "ntb/ui/dialogs/eds_wizard.h"
#include "run_process.h"
#include "simulator_process.h"
#include "ui_test_support.h"

namespace ntb::ui::test {
namespace {

namespace fs = std::filesystem;

// Each write truncates or creates the file; the stream is a temporary, so it is flushed and closed
// before the next statement reads the path.
void WriteText(const fs::path& path, const std::string& text) { std::ofstream(path) << text; }

// A new fixture is built per test, so each test gets its own empty folder and a fresh app with no
// configuration loaded and no messages shown.
class ConfigurationFileTest : public testing::Test {
 protected:
  ntb::test::TemporaryFolder folder;
  // Built after folder, so the app is destroyed first, before the folder's files go away.
  AppUnderTest app;
};

TEST_F(ConfigurationFileTest, open_shows_the_file_as_an_offline_configuration_and_save_round_trips) {
  const fs::path path = folder.path() / "in.json";
  WriteText(path, R"({ "slotCount": 4, "nodeId": 5, "baudRate": 250,
    "modules": ["4022", "43105RC", null, "4012H16"],
    "channelSettings": { "1": [26] },
    "description": "Press 4", "createdBy": "Line team", "errorControl": "heartbeat", "timeStamp": true })");
  // The path goes through std::string into QString, so the name is passed as the platform's narrow
  // encoding.
  ASSERT_TRUE(app.window().OpenConfiguration(QString::fromStdString(path.string())));
  EXPECT_TRUE(app.messages.shown.empty());
  // Opening a file switches the app to offline (OnOffline_1) yet creates no separate offline
  // window, so the configuration appears in the main window.
  EXPECT_TRUE(app.Find<QRadioButton>("OnOffline_1")->isChecked());
  EXPECT_EQ(app.window().offlineWindow(), nullptr);
  EXPECT_TRUE(app.session().model.configurationLoaded);
  EXPECT_EQ(app.Find<QLineEdit>("CANNodeId")->text(), "5");
  // The baud field pads the rate with spaces around it; the text is compared exactly, spaces
  // included.
  EXPECT_EQ(app.Find<QLineEdit>("CANBaud")->text(), "  250   Kbps");
  EXPECT_TRUE(app.Find<QWidget>("T4000_1")->isVisible());
  // Slot button 2 stays hidden because modules[2] in the file is null.
  EXPECT_FALSE(app.window().deviceView()->slotButton(2)->isVisible());
  // Key "1" of channelSettings lands in slot 1; its value 26 is 0x1A, the same byte the reloaded
  // file must hold below.
  EXPECT_EQ(app.session().model.slots[1].channelSetting[7], 0x1A);
  EXPECT_EQ(app.session().edsChoices.texts.description, "Press 4");

  const fs::path out = folder.path() / "out.json";
  ASSERT_TRUE(app.window().SaveConfiguration(QString::fromStdString(out.string())));
  const auto reloaded = LoadConfigurationFile(out);
  ASSERT_TRUE(reloaded.has_value()) << reloaded.error();
  EXPECT_EQ(reloaded->nodeId, 5);
  // The rate is kept as a code in the loaded configuration; this test expects 250 in the file to
  // come back as code 4.
  EXPECT_EQ(reloaded->baudCode, 4);
  EXPECT_EQ(reloaded->modules[3], std::optional<std::string>("4012H16"));
  EXPECT_EQ(reloaded->modules[2], std::nullopt);
  EXPECT_EQ(reloaded->channelSettings.at(1).front(), 0x1A);
  EXPECT_EQ(reloaded->createdBy, "Line team");
  EXPECT_EQ(reloaded->errorControl, ErrorControl::Heartbeat);
  EXPECT_TRUE(reloaded->timeStamp);
  // The file written above has no "lock" key, yet the saved file reads back an explicit false, not
  // an empty optional.
  EXPECT_EQ(reloaded->lock, std::optional<bool>(false));  // no lock in the file: unlocked
}

// A file that sets every key, as an engineer writes one by hand.
constexpr const char* kEveryKey = R"({ "slotCount": 4, "nodeId": 5, "baudRate": 250,
    "modules": ["4022", "43105RC", null, "4012H16"],
    "channelSettings": { "0": [5, 128], "1": [26], "3": [0, 0, 4] },
    "description": "Press 4", "createdBy": "Line team", "errorControl": "heartbeat", "timeStamp": true,
    "lock": true })";

// Compares the model records, not the file text, of input and output, because a hand-written file
// may order or space keys differently from a saved one.
TEST_F(ConfigurationFileTest, open_then_save_keeps_every_value_of_the_file) {
  const fs::path path = folder.path() / "in.json";
  WriteText(path, kEveryKey);
  ASSERT_TRUE(app.window().OpenConfiguration(QString::fromStdString(path.string())));
  const fs::path out = folder.path() / "out.json";
  ASSERT_TRUE(app.window().SaveConfiguration(QString::fromStdString(out.string())));
  const auto opened = ReadConfiguredDeviceFile(path);
  const auto saved = ReadConfiguredDeviceFile(out);
  ASSERT_TRUE(opened.has_value() && saved.has_value());
  EXPECT_EQ(ModelRecordsJson(saved->model), ModelRecordsJson(opened->model));
  EXPECT_EQ(saved->lock, true);
  EXPECT_EQ(saved->config.description, "Press 4");
  EXPECT_EQ(saved->config.createdBy, "Line team");
  EXPECT_EQ(saved->config.errorControl, ErrorControl::Heartbeat);
  EXPECT_TRUE(saved->config.timeStamp);
  EXPECT_EQ(saved->config.modules, opened->config.modules);
  // Saved once more, the file is the same text.
  ASSERT_TRUE(app.window().OpenConfiguration(QString::fromStdString(out.string())));
  const fs::path again = folder.path() / "again.json";
  ASSERT_TRUE(app.window().SaveConfiguration(QString::fromStdString(again.string())));
  // A second open and save must give the same bytes as the first save, so saving is stable once
  // the file is in the app's own form.
  EXPECT_EQ(ntb::test::ReadFileText(again), ntb::test::ReadFileText(out));
}

TEST_F(ConfigurationFileTest, open_then_finish_offline_writes_the_eds_file_of_the_command_line) {
  const fs::path path = folder.path() / "in.json";
  WriteText(path, kEveryKey);
  // SOURCE_DATE_EPOCH is set before both the wizard and ntbctl run, so both can stamp the same
  // fixed time and the two EDS texts can be compared byte for byte.
  ntb::test::SetEnvironment("SOURCE_DATE_EPOCH", "1700000000");
  ASSERT_TRUE(app.window().OpenConfiguration(QString::fromStdString(path.string())));
  QTest::mouseClick(app.Find<QPushButton>("WriteEDS"), Qt::LeftButton);
  EdsWizard* wizard = app.window().wizard();
  ASSERT_NE(wizard, nullptr);
  // The wizard shows the file's texts and choices.
  EXPECT_EQ(wizard->findChild<QLineEdit*>("EDSInfo_0")->text(), "Press 4");
  EXPECT_EQ(wizard->findChild<QLineEdit*>("EDSInfo_1")->text(), "Line team");
  EXPECT_TRUE(wizard->findChild<QRadioButton*>("ErrControl_1")->isChecked());
  EXPECT_TRUE(wizard->findChild<QRadioButton*>("TimeStamp_1")->isChecked());
  const fs::path appFolder = folder.path() / "app";
  fs::create_directory(appFolder);
  // The wizard writes into this empty folder instead of its default one, so the file read back
  // below can only come from this finish.
  wizard->SetEdsFolder(appFolder);
  QTest::mouseClick(wizard->findChild<QPushButton*>("FinishButton"), Qt::LeftButton);
  // Lets queued events run so the wizard's finish has written the file before it is read.
  QApplication::processEvents();
  const auto cli = ntb::test::RunProcess({NTBCTL_PATH, "eds", path.string(), "-o", "-"});
  // Unset only after the ntbctl run, so the process inherits it and later tests do not.
  ntb::test::UnsetEnvironment("SOURCE_DATE_EPOCH");
  ASSERT_EQ(cli.exitCode, 0) << cli.err;
  // The name carries node id 5 from the file; an empty read means the wizard wrote nothing, which
  // is caught before the comparison.
  const std::string written = ntb::test::ReadFileText(appFolder / "COPn5.eds");
  ASSERT_FALSE(written.empty());
  EXPECT_EQ(written, cli.out);
}

TEST_F(ConfigurationFileTest, a_bad_file_is_reported_and_changes_nothing) {
  // Connecting first gives a loaded online device (node id 32), so the test can show that a
  // refused file leaves all of it in place.
  app.ConnectAndWait();
  app.messages.shown.clear();
  const fs::path path = folder.path() / "bad.json";
  WriteText(path, R"({ "slotCount": 2, "nodeId": 5, "baudRate": 125, "modules": ["4022", "4099"] })");
  EXPECT_FALSE(app.window().OpenConfiguration(QString::fromStdString(path.string())));
  ASSERT_EQ(app.messages.shown.size(), 1u);
  // The single message names the module 4099 from the file, so the user can see which entry was
  // refused.
  EXPECT_NE(app.messages.shown[0].text.indexOf("4099"), -1) << app.messages.shown[0].text.toStdString();
  EXPECT_TRUE(app.Find<QRadioButton>("OnOffline_0")->isChecked());
  EXPECT_TRUE(app.session().model.configurationLoaded);
  EXPECT_EQ(app.Find<QLineEdit>("CANNodeId")->text(), "32");
}

TEST_F(ConfigurationFileTest, a_file_without_slots_is_refused_and_no_eds_file_can_be_built) {
  const fs::path path = folder.path() / "none.json";
  WriteText(path, R"({ "slotCount": 0, "nodeId": 5, "baudRate": 125, "modules": [] })");
  EXPECT_FALSE(app.window().OpenConfiguration(QString::fromStdString(path.string())));
  ASSERT_EQ(app.messages.shown.size(), 1u);
  // The message is the path, a colon, then the key and its allowed range; a count of 0 fails the 1
  // to 4 check.
  EXPECT_EQ(app.messages.shown[0].text,
            QString::fromStdString(path.string()) + ": slotCount: 0 is out of range; allowed 1 to 4");
  EXPECT_FALSE(app.session().model.configurationLoaded);
  QTest::mouseClick(app.Find<QPushButton>("WriteEDS"), Qt::LeftButton);
  // With nothing loaded the EDS button opens no wizard and only sets the status text.
  EXPECT_EQ(app.window().wizard(), nullptr);
  EXPECT_EQ(app.Status(), "Connect to T-4000 first");
}

TEST_F(ConfigurationFileTest, dropping_a_json_file_opens_it) {
  const fs::path path = folder.path() / "dropped.json";
  WriteText(path, R"({ "slotCount": 1, "nodeId": 7, "baudRate": 500, "modules": ["4030"] })");
  QMimeData data;
  data.setUrls({QUrl::fromLocalFile(QString::fromStdString(path.string()))});
  // A drag enter is sent and must be accepted before the drop, in the order a real drag from a
  // file manager delivers them.
  QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&app.window(), &enter);
  EXPECT_TRUE(enter.isAccepted());
  QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&app.window(), &drop);
  EXPECT_EQ(app.session().model.nodeId, 7);
  EXPECT_TRUE(app.Find<QWidget>("T4000_3")->isVisible());
}

TEST_F(ConfigurationFileTest, saving_a_connected_device_keeps_its_lock_choice) {
  // A word is put in the simulated EEPROM before connecting; the saved file's lock must then read
  // true, so the save takes the lock from the device rather than defaulting to false.
  app.eeprom.storeWord(0, 252, 1);
  app.ConnectAndWait();
  const fs::path out = folder.path() / "device.json";
  ASSERT_TRUE(app.window().SaveConfiguration(QString::fromStdString(out.string())));
  const auto reloaded = LoadConfigurationFile(out);
  ASSERT_TRUE(reloaded.has_value()) << reloaded.error();
  EXPECT_EQ(reloaded->lock, std::optional<bool>(true));
  EXPECT_EQ(reloaded->nodeId, 32);
}

TEST_F(ConfigurationFileTest, nothing_loaded_has_nothing_to_save) {
  // Refused before any file is made, with exactly one message to the user.
  EXPECT_FALSE(app.window().SaveConfiguration(QString::fromStdString((folder.path() / "x.json").string())));
  ASSERT_EQ(app.messages.shown.size(), 1u);
  EXPECT_FALSE(fs::exists(folder.path() / "x.json"));
}

TEST(PortChangeTest, another_port_takes_effect_at_the_connect_and_replaces_the_configuration) {
  AppUnderTest app;
  app.ConnectAndWait();
  // A rescan that keeps the chosen port must not drop the loaded configuration.
  app.window().RescanPorts();  // the same port stays chosen: nothing changes
  EXPECT_TRUE(app.session().model.configurationLoaded);
  // Only typing a port name changes nothing; the loaded device stays until the next connect.
  app.Find<QComboBox>("ComPort")->setEditText("/dev/ttyOTHER");  // typed: nothing changes yet
  EXPECT_TRUE(app.session().model.configurationLoaded);
  EXPECT_TRUE(app.Find<QWidget>("T4000_1")->isVisible());
  // Connecting to a port that fails still unloads the old device, and the status carries the
  // system's error text.
  app.ConnectAndWait();  // the connect to it lets the loaded device go
  EXPECT_FALSE(app.session().model.configurationLoaded);
  EXPECT_FALSE(app.Find<QWidget>("T4000_1")->isVisible());
  EXPECT_EQ(app.Status(), "Can't open /dev/ttyOTHER! (No such file or directory)");
  app.Find<QComboBox>("ComPort")->setEditText(ntb::test::PieceLine::kPortName);
  // Back on the simulator's port, a connect loads the configuration again.
  app.ConnectAndWait();
  EXPECT_TRUE(app.session().model.configurationLoaded);
}

}  // namespace
}  // namespace ntb::ui::test
