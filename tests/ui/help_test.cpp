// The user guide: F1 opens it in a dialog of the main window, the keyboard
// section has its own entry, the guide shows its pictures, and in another
// language than English a note in that language says the guide is English.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLocale>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>

#include "case_name.h"
#include "ntb/ui/dialogs/help_window.h"
#include "ntb/ui/texts/translations.h"
#include "ui_test_support.h"

namespace ntb::ui::test {
namespace {

TEST(UserGuide, f1_opens_the_guide_in_one_dialog_of_the_main_window) {
  AppUnderTest app;
  app.window().show();
  (void)QTest::qWaitForWindowActive(&app.window());
  QTest::keyClick(&app.window(), Qt::Key_F1);
  HelpWindow* guide = app.window().guide();
  ASSERT_NE(guide, nullptr);
  EXPECT_TRUE(guide->isVisible());
  EXPECT_EQ(guide->parentWidget(), &app.window());
  const QString text = guide->browser()->toPlainText();
  EXPECT_TRUE(text.startsWith("NTB-3x60 Configurator: user guide")) << text.left(80).toStdString();
  EXPECT_NE(text.indexOf("Storing the configuration and writing the EDS file"), -1);
  // Its picture is built into the program.
  const QVariant picture = guide->browser()->document()->resource(QTextDocument::ImageResource,
                                                                   QUrl("qrc:/help/ntbconfig-main.png"));
  EXPECT_FALSE(picture.isNull());
  // Pictures fit the text's width: no horizontal scrolling.
  QApplication::processEvents();
  EXPECT_EQ(guide->browser()->horizontalScrollBar()->maximum(), 0);
  // F1 again: the same dialog, not a second one.
  QTest::keyClick(&app.window(), Qt::Key_F1);
  EXPECT_EQ(app.window().findChildren<HelpWindow*>().size(), 1);
}

TEST(UserGuide, keyboard_shortcuts_show_the_keyboard_section) {
  AppUnderTest app;
  app.window().show();
  app.Find<QAction>("KeyboardShortcuts")->trigger();
  HelpWindow* guide = app.window().guide();
  ASSERT_NE(guide, nullptr);
  QApplication::processEvents();
  const QTextCursor cursor = guide->browser()->textCursor();
  EXPECT_TRUE(cursor.block().text().startsWith("Keyboard shortcuts")) << cursor.block().text().toStdString();
  EXPECT_GT(guide->browser()->verticalScrollBar()->value(), 0);
}

struct GuideLanguageCase {
  const char* locale;
  const char* note;  // empty: no note
};

void PrintTo(const GuideLanguageCase& c, std::ostream* os) { *os << ntb::test::CaseWords(c.locale); }

class GuideLanguageTest : public testing::TestWithParam<GuideLanguageCase> {};

TEST_P(GuideLanguageTest, the_guide_says_in_the_windows_language_when_it_is_english_only) {
  const Translations translations{QLocale(QString::fromLatin1(GetParam().locale))};
  AppUnderTest app;
  app.window().show();
  QTest::keyClick(&app.window(), Qt::Key_F1);
  HelpWindow* guide = app.window().guide();
  ASSERT_NE(guide, nullptr);
  const auto* note = guide->findChild<QLabel*>("GuideLanguage");
  if (*GetParam().note == '\0') {
    EXPECT_EQ(note, nullptr);
  } else {
    ASSERT_NE(note, nullptr);
    EXPECT_EQ(note->text(), QString::fromUtf8(GetParam().note));
    EXPECT_TRUE(note->isVisible());
  }
}

INSTANTIATE_TEST_SUITE_P(Locales, GuideLanguageTest,
                         testing::Values(GuideLanguageCase{"C", ""}, GuideLanguageCase{"en_US", ""},
                                         GuideLanguageCase{"de_DE", "Das Benutzerhandbuch gibt es nur auf Englisch."},
                                         GuideLanguageCase{"de_AT", "Das Benutzerhandbuch gibt es nur auf Englisch."}),
                         [](const testing::TestParamInfo<GuideLanguageCase>& c) {
                           return ntb::test::CaseName(c.param.locale);
                         });

TEST(Shortcuts, ctrl_q_asks_the_exit_question) {
  AppUnderTest app;
  app.ConnectAndWait();
  app.PressSlot(1);
  app.ChooseAnother(0);  // choices not Set: something to lose
  app.window().show();
  (void)QTest::qWaitForWindowActive(&app.window());
  app.messages.answers = {false};
  QTest::keyClick(&app.window(), Qt::Key_Q, Qt::ControlModifier);
  ASSERT_EQ(app.messages.asked.size(), 1u);
  EXPECT_EQ(app.messages.asked[0].title, "Exit Query");
  EXPECT_TRUE(app.window().isVisible());  // the answer was No
}

}  // namespace
}  // namespace ntb::ui::test
