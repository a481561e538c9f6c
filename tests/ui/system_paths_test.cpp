// Paths and port names the way the system writes them: a folder named
// outside ASCII is the same folder for Qt and the core, the wizard and the
// status bar show paths with the system's separators (C:\... on Windows), and
// a port given in another spelling is one entry of the port list.

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QComboBox>
#include <QDir>
#include <QGuiApplication>
#include <QScreen>
#include <QUuid>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>
#include <fstream>

#include "ntb/ui/dialogs/eds_wizard.h"
#include "ntb/ui/platform/file_paths.h"
#include "ntb/ui/platform/port_list.h"
#include "ntb/ui/platform/window_placement.h"
#include "case_name.h"
#include "simulator_process.h"
#include "ui_test_support.h"

namespace ntb::ui::test {
namespace {

// A folder as a file dialog gives it: Qt's text, "/" on every system.
QString AsQtGivesIt(const std::filesystem::path& path) {
  return QDir::fromNativeSeparators(QString::fromStdU16String(path.u16string()));
}

TEST(FilePathTest, a_name_outside_ascii_is_the_same_file_for_qt_and_the_core) {
  ntb::test::TemporaryFolder folder;
  const QString name = AsQtGivesIt(folder.path()) + QStringLiteral("/Zo\u00eb \u00c6r\u00f8 \u0141\u00f3d\u017a.json");
  std::ofstream(FilePath(name)) << "{}";
  EXPECT_TRUE(QFileInfo::exists(name));
  EXPECT_EQ(ShownPath(FilePath(name)), QDir::toNativeSeparators(name));
}

TEST(WizardPathTest, the_eds_file_goes_into_a_folder_named_outside_ascii_and_is_named_the_systems_way) {
  ntb::test::TemporaryFolder folder;
  const QString chosen = AsQtGivesIt(folder.path()) + QStringLiteral("/Zo\u00eb");
  ASSERT_TRUE(QDir().mkpath(chosen));
  AppUnderTest app;
  app.ConnectAndWait();
  QTest::mouseClick(app.Find<QPushButton>("WriteEDS"), Qt::LeftButton);
  EdsWizard* wizard = app.window().wizard();
  ASSERT_TRUE(wizard);
  wizard->SetEdsFolder(FilePath(chosen));
  EXPECT_EQ(wizard->findChild<QLineEdit*>("EdsFolder")->text(), QDir::toNativeSeparators(chosen));

  QTest::mouseClick(wizard->findChild<QPushButton*>("FinishButton"), Qt::LeftButton);
  app.WaitUntilIdle();
  QApplication::processEvents();
  EXPECT_TRUE(QFileInfo::exists(chosen + "/COPn32.eds"));
  EXPECT_EQ(app.window().statusOutcome(),
            "EDS file written: " + QDir::toNativeSeparators(chosen + "/COPn32.eds"));
}

// The names of one port: each selects the one entry the list has for it.
struct PortSpellingCase {
  const char* name;
  const char* given;
  const char* listed;
};
void PrintTo(const PortSpellingCase& c, std::ostream* os) { ::ntb::test::PrintCase(c, os); }

class PortSpellingTest : public testing::TestWithParam<PortSpellingCase> {};

TEST_P(PortSpellingTest, a_port_given_in_another_spelling_is_listed_once) {
  const PortSpellingCase& c = GetParam();
  QComboBox box;
  box.setEditable(true);
  FillPortList(box, {QString::fromUtf8(c.listed)});
  const int entries = box.count();
  SelectPortPath(box, QString::fromUtf8(c.given));
  EXPECT_EQ(box.count(), entries);
  EXPECT_EQ(SelectedPortPath(box), QString::fromUtf8(c.listed));
  FillPortList(box, {QString::fromUtf8(c.given), QString::fromUtf8(c.listed)});
  EXPECT_EQ(box.count(), entries);
}

TEST_P(PortSpellingTest, a_port_typed_into_the_box_is_the_port_the_system_names) {
  const PortSpellingCase& c = GetParam();
  QComboBox box;
  box.setEditable(true);
  FillPortList(box, {});
  box.setEditText(QString::fromUtf8(c.given));
  EXPECT_EQ(SelectedPortPath(box), QString::fromUtf8(c.listed));
}

#ifdef _WIN32
// Windows writes a COM port "COM9"; "com9" and "\\.\COM9" open the same port.
INSTANTIATE_TEST_SUITE_P(Windows, PortSpellingTest,
                         testing::Values(PortSpellingCase{"lower_case", "com9", "COM9"},
                                         PortSpellingCase{"device_path", "\\\\.\\COM9", "COM9"},
                                         PortSpellingCase{"device_path_above_com9", "\\\\.\\com12", "COM12"}),
                         ntb::test::ByName());
#else
// On Linux a path is the name: the same path is one entry.
INSTANTIATE_TEST_SUITE_P(Linux, PortSpellingTest,
                         testing::Values(PortSpellingCase{"same_path", "/dev/ttyS9", "/dev/ttyS9"}),
                         ntb::test::ByName());
#endif

TEST(PortListTest, the_open_list_shows_a_long_entry_whole) {
  QComboBox box;
  box.setEditable(true);
  box.setMinimumContentsLength(18);
  const QString path = QStringLiteral("/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A12345-if00-port0");
  FillPortList(box, {path});
  ASSERT_GE(box.findData(path), 0);
  EXPECT_GE(box.view()->minimumWidth(), box.view()->fontMetrics().horizontalAdvance(path));
}

// A copy of the app started while another runs is number 1, and its main
// window stands aside, down and right by the same step, within the screen;
// the number is free again once the copy holding it ends.
TEST(RunningCopyTest, a_second_copy_is_numbered_one_and_its_window_stands_down_and_right) {
  const QString name = "ntbconfig-test-" + QUuid::createUuid().toString(QUuid::Id128);
  auto first = std::make_unique<RunningCopy>(name);
  const RunningCopy second(name);
  EXPECT_EQ(first->number(), 0);
  EXPECT_EQ(second.number(), 1);
  first.reset();
  EXPECT_EQ(RunningCopy(name).number(), 0);

  QWidget window;
  window.resize(300, 200);
  window.show();
  CentreOnScreen(window);
  const QPoint before = window.frameGeometry().topLeft();
  StepAside(window, second.number());
  const QPoint moved = window.frameGeometry().topLeft() - before;
  EXPECT_GT(moved.x(), 0);
  EXPECT_EQ(moved.x(), moved.y());
  EXPECT_TRUE(window.screen()->availableGeometry().contains(window.frameGeometry()));
  const QPoint stepped = window.frameGeometry().topLeft();
  StepAside(window, 0);
  EXPECT_EQ(window.frameGeometry().topLeft(), stepped);
}

}  // namespace
}  // namespace ntb::ui::test
