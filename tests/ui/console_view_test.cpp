// View -> Console: the serial exchanges of the app's link jobs, the lines
// ntbctl -v prints, kept for the session and saved for a support request.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <filesystem>

#include "ntb/ui/viewers/console_view.h"
#include "run_process.h"
#include "simulator_process.h"
#include "ui_test_support.h"

namespace ntb::ui::test {
namespace {

TEST(ConsoleView, shows_a_connects_exchanges_collected_before_it_was_opened_and_saves_them) {
  AppUnderTest app;
  app.ConnectAndWait();
  ASSERT_TRUE(app.session().model.configurationLoaded);
  app.Find<QAction>("ConsoleViewAction")->trigger();
  ConsoleView* view = app.window().console();
  ASSERT_NE(view, nullptr);
  EXPECT_TRUE(view->isVisible());
  EXPECT_EQ(view->parentWidget(), &app.window());
  const QString text = view->text()->toPlainText();
  const QStringList lines = text.split('\n');
  ASSERT_GT(lines.size(), 10);
  const QRegularExpression line(R"(^\[ *\d+\.\d{3} ms\] (open .*|close|-> .*|<- .*)$)");
  for (const QString& l : lines) EXPECT_TRUE(line.match(l).hasMatch()) << l.toStdString();
  EXPECT_TRUE(lines.front().contains("] open ")) << lines.front().toStdString();
  EXPECT_TRUE(text.contains("] -> use eeprom\n")) << text.left(400).toStdString();
  EXPECT_TRUE(text.contains("] <- ")) << text.left(400).toStdString();

  // Saved with the system's line ends (CR LF on Windows), under a name no ANSI code page holds.
  ntb::test::TemporaryFolder folder;
  const auto path = folder.path() / u8"Ω-консоль.txt";
  EXPECT_EQ(view->SaveTo(QString::fromStdString(path.string())), std::nullopt);
#ifdef _WIN32
  const QString saved = QString(text + "\n").replace("\n", "\r\n");
#else
  const QString saved = text + "\n";
#endif
  EXPECT_EQ(QString::fromStdString(ntb::test::ReadFileText(path)), saved);
  EXPECT_NE(view->SaveTo(QString::fromStdString((folder.path() / "no" / "x.txt").string())), std::nullopt);
}

TEST(ConsoleView, keeps_the_newest_lines_only) {
  AppUnderTest app;
  ConsoleView* view = app.window().console();
  for (int i = 0; i < ConsoleView::kMaxLines + 5; ++i) view->Append(QString::number(i));
  EXPECT_EQ(view->text()->blockCount(), ConsoleView::kMaxLines);
  EXPECT_TRUE(view->text()->toPlainText().startsWith("5\n"));
}

}  // namespace
}  // namespace ntb::ui::test
