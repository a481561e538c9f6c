// "Export I/O Map..." from the File menu and from the PDO viewer: the file
// written is the core's text of the I/O map of the configuration shown, and
// the PDO viewer names the channels no enabled PDO carries.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <filesystem>
#include <fstream>
#include <string>

#include "ntb/canopen/io_map.h"
#include "ntb/config/configured_device.h"
#include "ntb/ui/dialogs/eds_wizard.h"
#include "run_process.h"
#include "test_files.h"
#include "ui_test_support.h"

namespace ntb::ui {
namespace {

namespace fs = std::filesystem;
using test::AppUnderTest;

// The mixed example: TPDOs 5 and 6 carry slot 3's channels 4 to 15, disabled.
constexpr const char* kMixed = R"({ "slotCount": 4, "nodeId": 5, "baudRate": 125,
  "modules": ["4022", "43105RC", null, "4012H16"], "channelSettings": { "0": [5, 128], "3": [0, 0, 4] } })";

// Each test starts with kMixed written to line.json and opened, so the folder holds that one file
// before the test acts.
class IoMapExportTest : public testing::Test {
 protected:
  // A failed open ends the test here, before any export is tried.
  void SetUp() override {
    config = folder.path() / "line.json";
    std::ofstream(config) << kMixed;
    ASSERT_TRUE(app.window().OpenConfiguration(QString::fromStdString(config.string())));
  }
  // The map of the file itself, read through the core as every front end reads it.
  IoMap FileMap() const {
    // Reads the file apart from the application. The expected output then comes from the core
    // alone, and a difference in the UI's path shows.
    const auto configured = ReadConfiguredDeviceFile(config);
    EXPECT_TRUE(configured) << configured.error();
    // The PDO tables are rebuilt from the model and passed along with it.
    return BuildIoMap(configured->model, RebuildPdoTables(configured->model));
  }

  // Declared before `app`, so it outlives it.
  ntb::test::TemporaryFolder folder;
  fs::path config;
  AppUnderTest app;
};

TEST_F(IoMapExportTest, file_menu_writes_the_core_csv_of_the_open_configuration) {
  QAction* action = app.Find<QAction>("ExportIoMap");
  ASSERT_NE(action, nullptr);
  EXPECT_EQ(action->text(), "&Export I/O Map...");
  const fs::path out = folder.path() / "map.csv";
  app.messages.fileNames.push_back(QString::fromStdString(out.string()));
  action->trigger();
  EXPECT_TRUE(app.messages.shown.empty());
  ASSERT_FALSE(app.messages.proposedFileNames.empty());
  // The proposed name carries the node id, 5 in kMixed.
  EXPECT_TRUE(app.messages.proposedFileNames.back().endsWith("COPn5-io-map.csv"));
  EXPECT_EQ(ntb::test::ReadFileText(out), IoMapCsv(FileMap()));
}

TEST_F(IoMapExportTest, cancelling_the_file_question_writes_nothing) {
  // No file name is queued, so the file question is answered as cancelled.
  app.Find<QAction>("ExportIoMap")->trigger();  // no name given: cancelled
  EXPECT_EQ(app.messages.proposedFileNames.size(), 1u);
  EXPECT_TRUE(app.messages.shown.empty());
  // Only line.json, written by SetUp.
  EXPECT_EQ(std::distance(fs::directory_iterator(folder.path()), fs::directory_iterator()), 1);  // line.json
}

TEST_F(IoMapExportTest, a_file_that_cannot_be_written_is_told_in_a_message) {
  // The folder "missing" does not exist, so the write fails. The failure is reported as a critical
  // message whose text starts with "Cannot write the I/O map ".
  app.messages.fileNames.push_back(QString::fromStdString((folder.path() / "missing" / "map.csv").string()));
  app.Find<QAction>("ExportIoMap")->trigger();
  ASSERT_EQ(app.messages.shown.size(), 1u);
  EXPECT_EQ(app.messages.shown[0].kind, MessageKind::Critical);
  EXPECT_TRUE(app.messages.shown[0].text.startsWith("Cannot write the I/O map ")) << qPrintable(app.messages.shown[0].text);
}

// WriteEDS opens the wizard and ShowSettingResult opens its PDO viewer. The notes label must list,
// under one heading, each note the core gives, one per line behind a bullet.
TEST_F(IoMapExportTest, pdo_viewer_names_unreached_channels_and_exports_the_core_html) {
  QTest::mouseClick(app.Find<QPushButton>("WriteEDS"), Qt::LeftButton);
  EdsWizard* wizard = app.window().wizard();
  ASSERT_NE(wizard, nullptr);
  QTest::mouseClick(wizard->findChild<QPushButton*>("ShowSettingResult"), Qt::LeftButton);
  QWidget* viewer = wizard->pdoViewer();
  ASSERT_NE(viewer, nullptr);

  const IoMap map = FileMap();
  auto* notes = viewer->findChild<QLabel*>("IoMapNotes");
  ASSERT_NE(notes, nullptr);
  QString expected = "Channels no enabled PDO carries:";
  for (const std::string& note : IoMapNotes(map)) expected += "\n\u2022 " + QString::fromStdString(note);
  EXPECT_EQ(notes->text(), expected);

  // The viewer's own export button writes the core's HTML of the same map.
  const fs::path out = folder.path() / "map.html";
  app.messages.fileNames.push_back(QString::fromStdString(out.string()));
  auto* button = viewer->findChild<QPushButton*>("ExportIoMap");
  ASSERT_NE(button, nullptr);
  QTest::mouseClick(button, Qt::LeftButton);
  EXPECT_TRUE(app.messages.shown.empty());
  EXPECT_EQ(ntb::test::ReadFileText(out), IoMapHtml(map));
}

// With nothing loaded, the export is refused with a message, and no file name is asked for.
TEST(IoMapExportWithoutConfiguration, says_there_is_nothing_to_map) {
  AppUnderTest app;
  app.Find<QAction>("ExportIoMap")->trigger();
  ASSERT_EQ(app.messages.shown.size(), 1u);
  EXPECT_EQ(app.messages.shown[0].text,
            "There is no configuration to map. Connect to a device or open a configuration first.");
  EXPECT_TRUE(app.messages.proposedFileNames.empty());
}

}  // namespace
}  // namespace ntb::ui
