// The file and folder questions open large enough to show their columns:
// name, size, type and date of each file, whole, side by side.

#include <gtest/gtest.h>

#include <QApplication>
#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QFileDialog>
#include <QHeaderView>
#include <QScreen>
#include <QTimer>
#include <QTreeView>
#include <algorithm>
#include <functional>

#include "case_name.h"
#include "ntb/ui/dialogs/message_boxes.h"
#include "ntb/ui/platform/file_dialogs.h"
#include "ui_test_support.h"

namespace ntb::ui::test {
namespace {

struct FileQuestion {
  const char* name;
  std::function<QString()> ask;
};
void PrintTo(const FileQuestion& c, std::ostream* os) { ::ntb::test::PrintCase(c, os); }

// The main window's menu item `name`, chosen; what it asks is answered by the test.
QString TriggerAction(const char* name) {
  AppUnderTest app;
  app.Find<QAction>(name)->trigger();
  return {};
}

class FileDialogTest : public testing::TestWithParam<FileQuestion> {};

TEST_P(FileDialogTest, opens_in_the_detailed_view_with_every_column_whole) {
  bool seen = false;
  // Looked for until the question is open (a menu item opens it after the
  // window it belongs to has come up).
  QTimer look;
  QObject::connect(&look, &QTimer::timeout, [&seen, &look] {
    auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    if (!dialog || !dialog->isVisible()) return;
    look.stop();
    seen = true;
    EXPECT_EQ(dialog->viewMode(), QFileDialog::Detail);
    auto* files = dialog->findChild<QTreeView*>("treeView");
    ASSERT_NE(files, nullptr);
    QApplication::processEvents();
    // As wide as 80 characters of its font, or as nine tenths of a screen too
    // small for that (the test platform's screen is 800 pixels wide; a
    // Windows font is wider than a Linux one).
    const int screen = dialog->screen()->availableGeometry().width() * 9 / 10;
    const int wanted = dialog->fontMetrics().horizontalAdvance(QString(80, QLatin1Char('x')));
    EXPECT_GE(dialog->width(), std::min(wanted, screen));
    // Where it has that room, the header's sections, as the dialog sizes
    // them, fit the view: nothing to scroll sideways to.
    if (wanted <= screen) {
      EXPECT_LE(files->header()->length(), files->viewport()->width());
    }
    dialog->reject();
  });
  look.start(20);
  EXPECT_TRUE(GetParam().ask().isEmpty());
  EXPECT_TRUE(seen);
}

// A save question gives back, with the name, the filter the user left chosen
// (an export adds that filter's extension to a name without one).
TEST(FileDialogFilterTest, the_filter_left_chosen_comes_back_with_the_name) {
  QTemporaryDir folder;
  QTimer::singleShot(0, [&folder] {
    auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    dialog->selectNameFilter(QStringLiteral("HTML pages (*.html)"));
    dialog->selectFile(QDir(folder.path()).filePath(QStringLiteral("map")));
    static_cast<QDialog*>(dialog)->accept();
  });
  QString chosen;
  const QString path = AskSaveFileName(nullptr, "Export", folder.path(), "CSV files (*.csv);;HTML pages (*.html)", &chosen);
  EXPECT_EQ(chosen, QStringLiteral("HTML pages (*.html)"));
  EXPECT_EQ(QFileInfo(path).fileName(), QStringLiteral("map"));
}

INSTANTIATE_TEST_SUITE_P(
    Questions, FileDialogTest,
    testing::Values(FileQuestion{"open_a_file", [] { return AskOpenFileName(nullptr, "Open", QDir::tempPath(), "All files (*)"); }},
                    FileQuestion{"save_a_file", [] { return AskSaveFileName(nullptr, "Save", QDir::tempPath(), "All files (*)"); }},
                    FileQuestion{"choose_a_folder", [] { return AskFolder(nullptr, "Folder", QDir::tempPath()); }},
                    FileQuestion{"export_a_file",
                                 [] {
                                   QtMessageBoxes boxes;
                                   return boxes.AskExportFileName(nullptr, "Export", QDir::tempPath(),
                                                                  "CSV files (*.csv);;HTML pages (*.html)");
                                 }},
                    FileQuestion{"download_a_configuration_file", [] { return TriggerAction("DownloadConfigurationFile"); }},
                    FileQuestion{"compare_the_device_with_a_file", [] { return TriggerAction("CompareDeviceWithFile"); }}),
    [](const testing::TestParamInfo<FileQuestion>& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace ntb::ui::test
