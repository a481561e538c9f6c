// The file and folder questions open large enough to show their columns:
// name, size, type and date of each file, whole, side by side.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QHeaderView>
#include <QScreen>
#include <QTimer>
#include <QTreeView>
#include <algorithm>
#include <functional>

#include "case_name.h"
#include "ntb/ui/platform/file_dialogs.h"

namespace ntb::ui::test {
namespace {

struct FileQuestion {
  const char* name;
  std::function<QString()> ask;
};
void PrintTo(const FileQuestion& c, std::ostream* os) { ::ntb::test::PrintCase(c, os); }

class FileDialogTest : public testing::TestWithParam<FileQuestion> {};

TEST_P(FileDialogTest, opens_in_the_detailed_view_with_every_column_whole) {
  bool seen = false;
  QTimer::singleShot(0, [&seen] {
    auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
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
  EXPECT_TRUE(GetParam().ask().isEmpty());
  EXPECT_TRUE(seen);
}

INSTANTIATE_TEST_SUITE_P(
    Questions, FileDialogTest,
    testing::Values(FileQuestion{"open_a_file", [] { return AskOpenFileName(nullptr, "Open", QDir::tempPath(), "All files (*)"); }},
                    FileQuestion{"save_a_file", [] { return AskSaveFileName(nullptr, "Save", QDir::tempPath(), "All files (*)"); }},
                    FileQuestion{"choose_a_folder", [] { return AskFolder(nullptr, "Folder", QDir::tempPath()); }}),
    [](const testing::TestParamInfo<FileQuestion>& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace ntb::ui::test
