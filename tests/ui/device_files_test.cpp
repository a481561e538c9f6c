// The File menu's device jobs and the wizard's DCF file, through the app's
// windows against ntbsim on a pseudo-terminal, each compared with what ntbctl
// does on a device of its own: the same EEPROM after a download, the same
// bytes of a saved device configuration and of a DCF file, the same
// differences and the same refusals, each before the first EEPROM write.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QStandardPaths>
#include <QTest>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "case_name.h"
#include "device_timeout.h"
#include "ntb/link/qt_serial_port.h"
#include "ntb/ui/dialogs/compare_dialog.h"
#include "ntb/ui/dialogs/eds_wizard.h"
#include "ntb/ui/main_window/device_file_actions.h"
#include "ntb/ui/platform/file_paths.h"
#include "ntb/ui/texts/translations.h"
#include "run_process.h"
#include "simulator_process.h"
#include "test_files.h"
#include "ui_test_support.h"

namespace ntb::ui::test {
namespace {

namespace fs = std::filesystem;
using ntb::test::EepromFile;
using ntb::test::SimulatorProcess;
using ntb::test::TemporaryFolder;

// The simulated device: 4012H8, 43105RC, 4030 and an empty slot, node 32, 125 kbit/s.
const std::vector<std::string> kDevice = {"--device", NTBSIM_DEVICES_DIR "/ntb3460_mixed.json"};

// Uses the device's own node ID 32 and 125 kbit/s and the same modules as kDevice, unlocked. The
// download test uses it as the file whose switches match (no warnings expected). The compare test
// uses it as the file that differs from kLocked.
constexpr const char* kOther = R"({"slotCount": 4, "nodeId": 32, "baudRate": 125,
  "modules": ["4012H8", "43105RC", "4030", null],
  "channelSettings": {"0": [1, 1, 1, 1, 1, 1, 1, 1], "1": [7]}, "lock": false})";
// Another node ID and bit rate than the device's switches give.
constexpr const char* kLockedOtherSwitches = R"({"slotCount": 4, "nodeId": 5, "baudRate": 500,
  "modules": ["4012H8", "43105RC", "4030", null],
  "channelSettings": {"0": [4, 4, 4, 4, 4, 4, 4, 4], "1": [26]}, "lock": true})";
// Locked, for the device's own switches.
constexpr const char* kLocked = R"({"slotCount": 4, "nodeId": 32, "baudRate": 125,
  "modules": ["4012H8", "43105RC", "4030", null],
  "channelSettings": {"0": [4, 4, 4, 4, 4, 4, 4, 4], "1": [26]}, "lock": true})";
// Another module in slot 0 than the device holds.
constexpr const char* kOtherModules = R"({"slotCount": 4, "nodeId": 32, "baudRate": 125,
  "modules": ["4030", "43105RC", "4030", null]})";

// The stream is opened in binary mode, so the bytes land exactly as given, with no newline
// translation. It is a temporary, so it is flushed and closed at the end of the statement, before
// the path is returned. A caller can name the file and fill it in one expression.
fs::path WriteText(const fs::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
  return path;
}

// Converts the path through std::string, the same narrow form that is handed to ntbctl, so the app
// and the command line see the same spelling of each path.
QString Q(const fs::path& path) { return QString::fromStdString(path.string()); }

// The arguments are taken by value, so putting NTBCTL_PATH in front as the program to run leaves
// the caller's vector untouched.
ntb::test::ProcessResult Ntbctl(std::vector<std::string> arguments) {
  arguments.insert(arguments.begin(), NTBCTL_PATH);
  return ntb::test::RunProcess(arguments);
}

// The EEPROM without the download's date and time (block 0, bytes 52 to 58).
std::vector<std::uint8_t> WithoutStamp(const fs::path& eeprom) {
  // Zeroes the seven addresses 52 through 58 in both images, so the two EEPROMs compare equal even
  // though the downloads ran at different moments. at() throws if the image is shorter than 59
  // bytes.
  std::vector<std::uint8_t> bytes = EepromFile(eeprom).bytes();
  for (int address = 52; address <= 58; ++address) bytes.at(static_cast<std::size_t>(address)) = 0;
  return bytes;
}

// getline drops each '\n'. A trailing newline adds no empty last entry, and a last line without
// one is still kept. A '\r' would stay in the line.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// ntbctl's notes on standard error that start with `start` ("warning: "),
// without the program's name.
std::vector<std::string> Notes(const std::string& err, const std::string& start) {
  // substr(8) removes only the 8 characters of "ntbctl: ", so `start` stays in each note. For
  // example, "ntbctl: warning: x" becomes "warning: x". Lines keep their order, which lets callers
  // compare them with the app's boxes one for one.
  std::vector<std::string> notes;
  for (const std::string& line : Lines(err))
    if (line.starts_with("ntbctl: " + start)) notes.push_back(line.substr(8));
  return notes;
}

// The main window on the real port backend, on the device of `sim`.
class AppOnDevice {
 public:
  // Members are built in declaration order: port, messages, session, then window. The initializer
  // list depends on that, because session takes port and messages, and window takes session. The
  // timeout is set only after the session exists, and the window is shown on the simulator's
  // pseudo-terminal before any test step.
  explicit AppOnDevice(const SimulatorProcess& sim) : session(port, messages), window(session) {
    session.responseTimeout = ntb::test::kDeviceTimeoutMs;
    window.PreselectPort(QString::fromStdString(sim.pty()));
    window.show();
    (void)QTest::qWaitForWindowExposed(&window);
  }
  // Waits for the session's job to finish before closing the other top-level windows. It then runs
  // the deferred deletes, so widgets scheduled with deleteLater are gone before window and session
  // are destroyed (in reverse order of declaration).
  ~AppOnDevice() {
    session.runner.WaitUntilIdle();
    for (QWidget* shown : QApplication::topLevelWidgets())
      if (shown != &window && shown->isVisible()) shown->close();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  DeviceFileActions& files() { return *window.deviceFiles(); }
  // Running the posted events after the job lets its results reach the window before the test
  // looks.
  void WaitUntilIdle() {
    session.runner.WaitUntilIdle();
    QApplication::processEvents();
  }
  // The texts of the recorded boxes of one kind, in the order they were shown. The tests compare
  // them with ntbctl's notes line for line.
  std::vector<std::string> Shown(MessageKind kind) const {
    std::vector<std::string> texts;
    for (const RecordingMessages::Box& box : messages.shown)
      if (box.kind == kind) texts.push_back(box.text.toStdString());
    return texts;
  }

  // Order matters: see the constructor's initializer list.
  QtSerialPort port;
  RecordingMessages messages;
  Session session;
  MainWindow window;
};

// ---- Download Configuration File... --------------------------------------

struct DownloadCase {
  // Also the test's name suffix, through the instantiation's name generator.
  const char* name;
  const char* file;
  // Whether the file's node ID or bit rate differs from the device's switches. True means warnings
  // are expected and ntbctl check exits 4; false means no warnings and exit 0.
  bool switchesDiffer;
};
// Lets googletest print the parameter readably in failure messages.
void PrintTo(const DownloadCase& c, std::ostream* os) { ::ntb::test::PrintCase(c, os); }

class AppDownloadTest : public testing::TestWithParam<DownloadCase> {
 protected:
  // A fresh folder for each test. It holds both EEPROM images, the configuration file and anything
  // written with --out-dir.
  TemporaryFolder folder;
};

// An opened file downloaded from the app: the EEPROM ntbctl download leaves
// on a device of its own, the same switch notices, and the window shows the
// device as it now is, on-line.
TEST_P(AppDownloadTest, an_opened_file_leaves_the_eeprom_ntbctl_download_leaves_with_the_same_notices) {
  const DownloadCase& c = GetParam();
  const fs::path config = WriteText(folder.path() / "line2.json", c.file);
  // Two simulators built from one description, each with its own EEPROM file, so they start
  // identical and only the tool that downloads differs.
  SimulatorProcess appDevice(folder.path() / "app.bin", kDevice);
  SimulatorProcess cliDevice(folder.path() / "cli.bin", kDevice);

  // ntbctl goes first, on its own device. Its exit code must be 0 before the app's result means
  // anything.
  const auto cli = Ntbctl({"download", "--port", cliDevice.pty(), "--config", config.string(), "--out-dir",
                           folder.path().string(), "--timeout", ntb::test::kDeviceTimeout});
  ASSERT_EQ(cli.exitCode, 0) << cli.err;

  AppOnDevice app(appDevice);
  // Opening a file leaves the window off-line (asserted next). The download must then bring it
  // on-line.
  ASSERT_TRUE(app.window.OpenConfiguration(Q(config)));
  ASSERT_FALSE(app.window.onlineMode());
  ASSERT_TRUE(app.files().DownloadConfigurationFile(Q(config)));
  app.WaitUntilIdle();

  // Every byte except the date and time stamp must match what ntbctl left.
  EXPECT_EQ(WithoutStamp(folder.path() / "app.bin"), WithoutStamp(folder.path() / "cli.bin"));
  const std::vector<std::string> warnings = app.Shown(MessageKind::Warning);
  // The app's warning boxes match ntbctl's "warning: " lines exactly and in order.
  EXPECT_EQ(warnings, Notes(cli.err, "warning: "));
  EXPECT_EQ(warnings.empty(), !c.switchesDiffer);
  EXPECT_TRUE(app.Shown(MessageKind::Critical).empty());
  // The device as it now is: on-line, its own node ID, nothing left to download.
  EXPECT_TRUE(app.window.onlineMode());
  ASSERT_TRUE(app.session.shownReport());
  EXPECT_EQ(app.session.shownReport()->nodeId, 32);
  EXPECT_EQ(app.session.shownReport()->storedSettings, StoredSettings::Restored);
  EXPECT_FALSE(app.session.unsavedChanges());
  EXPECT_EQ(app.window.statusOutcome(), "Configuration downloaded: " + Q(config));
  // Checks the app's device against the file. Exit 4 is expected only when the switches differ.
  const auto check = Ntbctl({"check", "--port", appDevice.pty(), "--config", config.string(), "--timeout",
                             ntb::test::kDeviceTimeout});
  // The device holds the file; only switches that differ are told.
  EXPECT_EQ(check.exitCode, c.switchesDiffer ? 4 : 0) << check.out << check.err;
  // Any difference ntbctl reports must be a switch line, never a setting line.
  for (const std::string& line : Lines(check.out))
    EXPECT_TRUE(line.starts_with("node ID: ") || line.starts_with("baud rate: ")) << line;
}

// Each case is named by its name field, such as
// Files/AppDownloadTest.x/a_file_that_fits_the_device.
INSTANTIATE_TEST_SUITE_P(Files, AppDownloadTest,
                         testing::Values(DownloadCase{"a_file_that_fits_the_device", kOther, false},
                                         DownloadCase{"a_locked_file_for_other_switches", kLockedOtherSwitches,
                                                      true}),
                         [](const testing::TestParamInfo<DownloadCase>& p) { return p.param.name; });

// A file for other modules is refused with ntbctl's words, and neither device
// is written.
TEST(AppDownloadRefusalTest, a_file_for_other_modules_is_refused_as_ntbctl_refuses_it_and_nothing_is_stored) {
  TemporaryFolder folder;
  const fs::path config = WriteText(folder.path() / "other.json", kOtherModules);
  SimulatorProcess appDevice(folder.path() / "app.bin", kDevice);
  SimulatorProcess cliDevice(folder.path() / "cli.bin", kDevice);
  AppOnDevice app(appDevice);
  // Snapshot taken before the download, to prove the refusal writes nothing.
  const std::vector<std::uint8_t> before = EepromFile(folder.path() / "app.bin").bytes();

  // The call returns true even though the job is refused: the refusal comes back as a single
  // Critical box once the job has run.
  ASSERT_TRUE(app.files().DownloadConfigurationFile(Q(config)));
  app.WaitUntilIdle();
  // Exit code 2 is ntbctl's refusal for a file that does not match.
  const auto cli = Ntbctl({"download", "--port", cliDevice.pty(), "--config", config.string(), "--out-dir",
                           folder.path().string(), "--timeout", ntb::test::kDeviceTimeout});
  EXPECT_EQ(cli.exitCode, 2);

  const std::vector<std::string> refusals = app.Shown(MessageKind::Critical);
  ASSERT_EQ(refusals.size(), 1u);
  EXPECT_TRUE(refusals[0].starts_with(config.string() + " does not match the device on " + appDevice.pty() + ":\n  "))
      << refusals[0];
  // The same lines after the port's name.
  const std::string appLines = refusals[0].substr(refusals[0].find(":\n"));
  EXPECT_NE(cli.err.find(cliDevice.pty() + appLines), std::string::npos) << cli.err << "\n--\n" << refusals[0];
  EXPECT_EQ(EepromFile(folder.path() / "app.bin").bytes(), before);
  // The file names the node, 32 here; no EDS file may appear after a refusal.
  EXPECT_FALSE(fs::exists(folder.path() / "COPn32.eds"));
}

// ---- Save Device Configuration... ----------------------------------------

TEST(AppDeviceConfigurationTest, the_saved_device_configuration_is_byte_for_byte_what_ntbctl_pull_writes) {
  TemporaryFolder folder;
  const fs::path config = WriteText(folder.path() / "locked.json", kLockedOtherSwitches);
  SimulatorProcess device(folder.path() / "eeprom.bin", kDevice);
  // ntbctl first stores the locked file, so the device holds a configuration with lock set and
  // switches other than its own.
  const auto download = Ntbctl({"download", "--port", device.pty(), "--config", config.string(), "--out-dir",
                                folder.path().string(), "--timeout", ntb::test::kDeviceTimeout});
  ASSERT_EQ(download.exitCode, 0) << download.err;
  const std::vector<std::uint8_t> before = EepromFile(folder.path() / "eeprom.bin").bytes();

  AppOnDevice app(device);
  const fs::path saved = folder.path() / "from-app.json";
  // The name the app is given when it asks where to save, so no dialog waits for a user.
  app.messages.fileNames = {Q(saved)};
  QAction* item = app.files().saveDeviceAction();
  ASSERT_TRUE(item->isEnabled());
  item->trigger();
  app.WaitUntilIdle();
  // ntbctl pull reads the same device after the app, which works because saving does not write the
  // device.
  const auto pull = Ntbctl({"pull", "--port", device.pty(), "-o", (folder.path() / "pulled.json").string(),
                            "--timeout", ntb::test::kDeviceTimeout});
  ASSERT_EQ(pull.exitCode, 0) << pull.err;

  ASSERT_TRUE(fs::exists(saved));
  const std::string appBytes = ntb::test::ReadFileText(saved);
  // EXPECT_TRUE rather than EXPECT_EQ, so a failure prints only the app's text.
  EXPECT_TRUE(appBytes == ntb::test::ReadFileText(folder.path() / "pulled.json")) << appBytes;
  EXPECT_NE(appBytes.find("\"lock\": true"), std::string::npos);
  // The note ntbctl gives beside the file, and the device not written.
  EXPECT_EQ(app.Shown(MessageKind::Information), Notes(pull.err, "the device does not store"));
  EXPECT_EQ(EepromFile(folder.path() / "eeprom.bin").bytes(), before);
}

// ---- Compare Device with File... -----------------------------------------

TEST(AppCompareTest, lists_the_differences_ntbctl_check_exits_4_for_in_a_dialog_of_the_window) {
  TemporaryFolder folder;
  const fs::path stored = WriteText(folder.path() / "locked.json", kLocked);
  const fs::path other = WriteText(folder.path() / "other.json", kOther);
  SimulatorProcess device(folder.path() / "eeprom.bin", kDevice);
  const auto download = Ntbctl({"download", "--port", device.pty(), "--config", stored.string(), "--out-dir",
                                folder.path().string(), "--timeout", ntb::test::kDeviceTimeout});
  ASSERT_EQ(download.exitCode, 0) << download.err;
  // The device holds kLocked and is checked against kOther. Exit 4 and at least three lines make
  // sure there are several differences to compare.
  const auto check =
      Ntbctl({"check", "--port", device.pty(), "--config", other.string(), "--timeout", ntb::test::kDeviceTimeout});
  ASSERT_EQ(check.exitCode, 4) << check.err;
  const std::vector<std::string> cliLines = Lines(check.out);
  ASSERT_GE(cliLines.size(), 3u);

  AppOnDevice app(device);
  ASSERT_TRUE(app.files().CompareDeviceWithFile(Q(other)));
  app.WaitUntilIdle();
  CompareDialog* dialog = app.files().compareDialog();
  ASSERT_NE(dialog, nullptr);
  // The dialog belongs to the main window and blocks only that window.
  EXPECT_TRUE(IsWindowModalDialogOf(dialog, &app.window));
  std::vector<std::string> appLines;
  for (const QString& line : dialog->lines()) appLines.push_back(line.toStdString());
  EXPECT_EQ(appLines, cliLines);
  // The summary is the one stderr note of the form "<count> differences between", with the count
  // taken from the number of lines, for example "3 differences between".
  EXPECT_EQ(Notes(check.err, std::to_string(cliLines.size()) + " differences between"),
            std::vector<std::string>{dialog->summary().toStdString()});
  EXPECT_EQ(dialog->summary().toStdString(),
            std::to_string(cliLines.size()) + " differences between the device on " + device.pty() + " and " +
                other.string());

  // The file the device holds: no differences, and the dialog says so.
  dialog->close();
  ASSERT_TRUE(app.files().CompareDeviceWithFile(Q(stored)));
  app.WaitUntilIdle();
  ASSERT_NE(app.files().compareDialog(), nullptr);
  EXPECT_TRUE(app.files().compareDialog()->lines().isEmpty());
  EXPECT_TRUE(app.files().compareDialog()->summary().startsWith("no differences between the device on "));
}

// ---- the menu items --------------------------------------------------------

TEST(DeviceFileMenuTest, the_items_have_their_own_alt_keys_in_english_and_german_and_need_a_port_and_no_running_job) {
  // "C" gives the English texts and de_DE the German ones. Each pass builds its own Translations
  // and its own app, so one locale's texts do not carry into the other.
  for (const char* locale : {"C", "de_DE"}) {
    const Translations translations{QLocale(QString::fromLatin1(locale))};
    AppUnderTest app;
    // Groups the File menu's items by their Alt key. Any key shared by two items shows as a list
    // of two texts.
    std::map<QKeySequence, QStringList> keys;
    for (QAction* action : app.window().fileMenu()->actions())
      if (!action->isSeparator() && !QKeySequence::mnemonic(action->text()).isEmpty())
        keys[QKeySequence::mnemonic(action->text())] << action->text();
    for (const auto& [key, texts] : keys) EXPECT_EQ(texts.size(), 1) << texts.join(" | ").toStdString();
    DeviceFileActions& files = *app.window().deviceFiles();
    // With a port chosen and no job running, each of the three items has its own Alt key and is
    // enabled.
    for (QAction* item : {files.downloadAction(), files.saveDeviceAction(), files.compareAction()}) {
      EXPECT_FALSE(QKeySequence::mnemonic(item->text()).isEmpty()) << item->text().toStdString();
      EXPECT_TRUE(item->isEnabled()) << item->text().toStdString();
    }
    if (std::string(locale) == "C") {
      QStringList shown;
      for (QAction* item : {files.downloadAction(), files.saveDeviceAction(), files.compareAction()})
        shown << item->text().remove('&');
      EXPECT_EQ(shown, QStringList({"Download Configuration File...", "Save Device Configuration...",
                                    "Compare Device with File..."}));
    }
    // While a connect runs, and without a port, none can run.
    app.window().StartConnect();
    ASSERT_TRUE(app.session().busy());
    for (QAction* item : {files.downloadAction(), files.saveDeviceAction(), files.compareAction()})
      EXPECT_FALSE(item->isEnabled()) << item->text().toStdString();
    app.WaitUntilIdle();
    EXPECT_TRUE(files.downloadAction()->isEnabled());
    // An empty port list disables the items. Calling the action directly must also refuse,
    // returning false.
    app.Find<QComboBox>("ComPort")->clear();
    for (QAction* item : {files.downloadAction(), files.saveDeviceAction(), files.compareAction()})
      EXPECT_FALSE(item->isEnabled()) << item->text().toStdString();
    EXPECT_FALSE(files.DownloadConfigurationFile(QStringLiteral("nowhere.json")));
  }
}

// ---- the wizard's DCF file -------------------------------------------------

class WizardDcfTest : public testing::Test {
 protected:
  // The wizard writes its EDS and DCF files into this test's folder.
  EdsWizard* OpenWizard() { return OpenEdsWizard(app, folder.path()); }
  // Clicks Finish, waits for any job it starts, then lets the job's results reach the widgets
  // before the test checks them.
  void Finish(EdsWizard* wizard) {
    QTest::mouseClick(wizard->findChild<QPushButton*>("FinishButton"), Qt::LeftButton);
    app.WaitUntilIdle();
    QApplication::processEvents();
  }
  // A copy of the simulated EEPROM image, so a later call can be compared with one taken before.
  std::vector<std::uint8_t> Eeprom() const { return {app.eeprom.image().begin(), app.eeprom.image().end()}; }

  TemporaryFolder folder;
  AppUnderTest app;
};

TEST_F(WizardDcfTest, the_dcf_beside_the_eds_is_byte_for_byte_what_ntbctl_dcf_writes_with_the_same_source_date_epoch) {
  // The file sets node 5, so the wizard and ntbctl both name their files COPn5.
  const fs::path config = WriteText(folder.path() / "line2.json", kLockedOtherSwitches);
  ASSERT_TRUE(app.window().OpenConfiguration(Q(config)));
  // Set before the wizard opens and unset only after ntbctl dcf has run, so both writers see the
  // same time and their bytes can match.
  ntb::test::SetEnvironment("SOURCE_DATE_EPOCH", "1700000000");
  EdsWizard* wizard = OpenWizard();
  ASSERT_NE(wizard, nullptr);
  auto* dcf = wizard->findChild<QCheckBox*>("WriteDcfFile");
  ASSERT_NE(dcf, nullptr);
  EXPECT_EQ(dcf->text().remove('&'), "Write DCF file");
  // The DCF box starts unchecked; checking it is what asks for the DCF file.
  EXPECT_FALSE(dcf->isChecked());
  dcf->setChecked(true);
  Finish(wizard);
  const fs::path cliFolder = folder.path() / "cli";
  fs::create_directory(cliFolder);
  const auto cli = Ntbctl({"dcf", config.string(), "--out-dir", cliFolder.string()});
  ntb::test::UnsetEnvironment("SOURCE_DATE_EPOCH");
  ASSERT_EQ(cli.exitCode, 0) << cli.err;
  EXPECT_EQ(app.Status(), "Produce EDS file is OK");
  ASSERT_TRUE(fs::is_regular_file(folder.path() / "COPn5.dcf"));
  const std::string written = ntb::test::ReadFileText(folder.path() / "COPn5.dcf");
  EXPECT_NE(written.find("[DeviceComissioning]"), std::string::npos);
  EXPECT_TRUE(written == ntb::test::ReadFileText(cliFolder / "COPn5.dcf")) << "the wizard's DCF differs from ntbctl dcf";
  EXPECT_TRUE(fs::is_regular_file(folder.path() / "COPn5.eds"));
}

// Connected to the simulated device, node 32, with the DCF box left as it opens.
TEST_F(WizardDcfTest, without_the_check_box_no_dcf_file_is_written) {
  app.ConnectAndWait();
  EdsWizard* wizard = OpenWizard();
  ASSERT_NE(wizard, nullptr);
  Finish(wizard);
  EXPECT_EQ(app.Status(), "Produce .EDS file is OK");
  EXPECT_TRUE(fs::is_regular_file(folder.path() / "COPn32.eds"));
  EXPECT_FALSE(fs::exists(folder.path() / "COPn32.dcf"));
}

// What stands in a file's place: a folder, or a folder the system will not write into.
struct BlockedCase {
  const char* name;
  const char* file;  // "COPn32.eds" or "COPn32.dcf"
  // True: a folder the system will not let the tests write into. False: an ordinary folder at the
  // file's path.
  bool unwritable;
};
void PrintTo(const BlockedCase& c, std::ostream* os) { ::ntb::test::PrintCase(c, os); }

// Each case gets the fixture's folder and app.
class WizardBlockedOutputTest : public WizardDcfTest, public testing::WithParamInterface<BlockedCase> {};

// Finish refuses before the download: the device keeps every byte and no
// file is written.
TEST_P(WizardBlockedOutputTest, refuses_before_the_first_eeprom_write_and_leaves_the_eeprom_as_it_was) {
  const BlockedCase& c = GetParam();
  app.ConnectAndWait();
  const fs::path blocked = folder.path() / c.file;
  // Built only for the read-only cases. The test skips where the system still lets it write there,
  // for example as root.
  std::optional<ntb::test::UnwritableFolder> unwritable;
  if (c.unwritable) {
    unwritable.emplace(blocked);
    if (!unwritable->made()) GTEST_SKIP() << "this system lets the tests write into every folder";
  } else {
    fs::create_directory(blocked);
  }
  EdsWizard* wizard = OpenWizard();
  ASSERT_NE(wizard, nullptr);
  wizard->findChild<QCheckBox*>("WriteDcfFile")->setChecked(true);
  // The wizard already shows a problem before Finish is clicked.
  const QLabel* problem = wizard->findChild<QLabel*>("EdsFileProblem");
  EXPECT_TRUE(problem->isVisible());
  const std::vector<std::uint8_t> before = Eeprom();
  // The number of commands sent so far. It must be unchanged after Finish, proving the refusal
  // comes before any command reaches the device.
  const std::size_t commands = app.port->commands().size();
  // Cleared so that only what Finish shows is counted.
  app.messages.shown.clear();
  Finish(wizard);
  ASSERT_EQ(app.messages.shown.size(), 1u);
  const std::string kind = std::string(c.file).ends_with(".eds") ? "EDS" : "DCF";
  // The same words for a plain folder and a read-only one, because in both cases a folder stands
  // at the file's path.
  EXPECT_EQ(app.messages.shown[0].text.toStdString(),
            "Cannot write the " + kind + " file " + blocked.string() + ": a folder of that name is in the way");
  EXPECT_EQ(app.Status(), "EDS file not written");
  EXPECT_EQ(app.port->commands().size(), commands);  // nothing was sent
  EXPECT_EQ(Eeprom(), before);
  EXPECT_TRUE(wizard->isVisible());
  EXPECT_FALSE(wizard->downloaded());
  // Neither of the two files is written, not only the blocked one.
  EXPECT_FALSE(fs::exists(folder.path() / (kind == "EDS" ? "COPn32.dcf" : "COPn32.eds")));
}

INSTANTIATE_TEST_SUITE_P(
    Places, WizardBlockedOutputTest,
    testing::Values(BlockedCase{"a_folder_in_the_eds_files_place", "COPn32.eds", false},
                    BlockedCase{"a_read_only_folder_in_the_eds_files_place", "COPn32.eds", true},
                    BlockedCase{"a_folder_in_the_dcf_files_place", "COPn32.dcf", false},
                    BlockedCase{"a_read_only_folder_in_the_dcf_files_place", "COPn32.dcf", true}),
    [](const testing::TestParamInfo<BlockedCase>& p) { return p.param.name; });

// A folder that takes no new files holds the EDS and the DCF file: refused
// before the download, with the DCF checked too.
TEST_F(WizardDcfTest, a_read_only_output_folder_with_the_dcf_checked_leaves_the_eeprom_as_it_was) {
  // The folder itself takes no new files. Both COPn32.eds and COPn32.dcf would go into it.
  ntb::test::UnwritableFolder locked(folder.path() / "locked");
  if (!locked.made()) GTEST_SKIP() << "this system lets the tests write into every folder";
  app.ConnectAndWait();
  EdsWizard* wizard = OpenWizard();
  ASSERT_NE(wizard, nullptr);
  wizard->SetEdsFolder(locked.path());
  wizard->findChild<QCheckBox*>("WriteDcfFile")->setChecked(true);
  const std::vector<std::uint8_t> before = Eeprom();
  app.messages.shown.clear();
  Finish(wizard);
  ASSERT_EQ(app.messages.shown.size(), 1u);
  // Only the start of the message is fixed; the reason after ": " comes from the system.
  EXPECT_TRUE(app.messages.shown[0].text.startsWith(
      QString::fromStdString("Cannot write the EDS file " + (locked.path() / "COPn32.eds").string() + ": ")));
  EXPECT_EQ(Eeprom(), before);
  EXPECT_FALSE(wizard->downloaded());
}

// The wizard's first folder is the user's documents folder, never the program's own.
TEST(WizardFolderTest, starts_in_the_documents_folder_not_the_programs_folder) {
  AppUnderTest app;
  app.ConnectAndWait();
  // With no folder remembered, the wizard must choose its own first folder.
  app.session().edsFolder.clear();
  QTest::mouseClick(app.Find<QPushButton>("WriteEDS"), Qt::LeftButton);
  ASSERT_NE(app.window().wizard(), nullptr);
  const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  // The documents folder, or the home folder where the system reports no documents folder.
  const fs::path expected = FilePath(documents.isEmpty()
                                         ? QStandardPaths::writableLocation(QStandardPaths::HomeLocation)
                                         : documents);
  EXPECT_EQ(app.session().edsFolder, expected);
  EXPECT_NE(app.session().edsFolder, FilePath(QCoreApplication::applicationDirPath()));
}

}  // namespace
}  // namespace ntb::ui::test
