// The time-out dialog and the About window.

#include <gtest/gtest.h>

#include <QAccessible>
#include <QAction>
#include <QDialog>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <array>
#include <utility>
#include <vector>

#include "case_name.h"
#include "ntb/ui/dialogs/about_window.h"
#include "ntb/ui/dialogs/eds_wizard.h"
#include "ntb/version.h"
#include "ntb/ui/dialogs/timeout_dialog.h"
#include "ui_test_support.h"

namespace ntb::ui::test {
namespace {

// One typed entry: the text put in the box, the time-out expected after OK, and whether a warning
// must appear.
struct EntryCase {
  const char* text;
  std::int16_t timeout;  // after OK, starting from 300
  bool refused;
};

// The test name is "entry_" followed by the case-name form of the typed text.
std::string EntryCaseName(const EntryCase& c) { return "entry_" + ::ntb::test::CaseName(c.text); }
void PrintTo(const EntryCase& c, std::ostream* os) { *os << ::ntb::test::CaseWords(EntryCaseName(c)); }

class TimeOutDialogTest : public testing::TestWithParam<EntryCase> {};

// Triggers the menu action and returns the first visible TimeOutDialog among the top-level
// widgets, or nullptr if none opened.
TimeOutDialog* OpenDialog(AppUnderTest& app) {
  app.Find<QAction>("TimeOutSetting")->trigger();
  for (QWidget* window : QApplication::topLevelWidgets())
    if (auto* dialog = qobject_cast<TimeOutDialog*>(window); dialog && dialog->isVisible()) return dialog;
  return nullptr;
}

TEST_P(TimeOutDialogTest, ok_takes_valid_entries_and_keeps_the_old_value_otherwise) {
  const EntryCase& c = GetParam();
  AppUnderTest app;
  TimeOutDialog* dialog = OpenDialog(app);
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->windowTitle(), "TimeOut Setting");
  // Every case starts from the default of 300.
  EXPECT_EQ(dialog->valueBox()->text(), "300");
  EXPECT_TRUE(IsWindowModalDialogOf(dialog, &app.window()));
  // The caption states the range the dialog takes.
  EXPECT_EQ(dialog->findChild<QLabel*>("Label1")->text(), "&Input TimeOut Value (1 to 32767 ms)");

  dialog->valueBox()->setText(c.text);
  // The QPointer becomes null once the dialog is deleted, which is how the end of the test tells
  // it closed.
  QPointer<TimeOutDialog> guard(dialog);
  QTest::mouseClick(dialog->findChild<QPushButton*>("OKButton"), Qt::LeftButton);
  QApplication::processEvents();

  // The value reaches the link, which every following exchange waits with.
  EXPECT_EQ(app.session().responseTimeout, c.timeout);
  // A refused entry shows exactly one warning, leaves the dialog open, and restores and selects
  // the old value. The test closes it itself so the deletion below still applies.
  if (c.refused) {
    ASSERT_EQ(app.messages.shown.size(), 1u);
    EXPECT_EQ(app.messages.shown[0].kind, MessageKind::Warning);
    EXPECT_EQ(app.messages.shown[0].text, "The time-out can be 1 to 32767 ms. The old value is kept.");
    ASSERT_TRUE(guard);  // stays open for a value that fits
    EXPECT_EQ(dialog->valueBox()->text(), "300");
    EXPECT_EQ(dialog->valueBox()->selectedText(), "300");
    dialog->close();
  } else {
    EXPECT_TRUE(app.messages.shown.empty());
  }
  // Runs the pending deleteLater calls, so a dialog that closed on OK or close is really gone
  // before the guard is checked.
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_FALSE(guard);
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

// The cases show that leading spaces and a trailing unit are accepted ("  250ms" gives 250), that
// "12.5" rounds half to even to 12, that "0.3" rounds to 0 and is refused, and that both ends, 1
// and 32767, are taken while 32768 is refused.
INSTANTIATE_TEST_SUITE_P(Entries, TimeOutDialogTest,
                         testing::Values(EntryCase{"1500", 1500, false}, EntryCase{"  250ms", 250, false},
                                         EntryCase{"0", 300, true}, EntryCase{"-20", 300, true},
                                         EntryCase{"text", 300, true}, EntryCase{"100000", 300, true},
                                         EntryCase{"0.3", 300, true}, EntryCase{"12.5", 12, false},
                                         EntryCase{"1", 1, false}, EntryCase{"32767", 32767, false},
                                         EntryCase{"32768", 300, true}, EntryCase{"99999", 300, true}),
                         [](const testing::TestParamInfo<EntryCase>& p) { return EntryCaseName(p.param); });

TEST(TimeOutDialogKeyboardTest, the_value_is_selected_on_opening_so_typing_replaces_it) {
  AppUnderTest app;
  TimeOutDialog* dialog = OpenDialog(app);
  ASSERT_NE(dialog, nullptr);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
  // Focus must start in the value box, or the typed key would go elsewhere.
  ASSERT_EQ(dialog->focusWidget(), dialog->valueBox());
  // The opening selection makes "5" replace "300", so the result is 5 and not 3005.
  QTest::keyClicks(dialog->valueBox(), "5");
  // Return acts as OK.
  QTest::keyClick(dialog->valueBox(), Qt::Key_Return);
  QApplication::processEvents();
  EXPECT_EQ(app.session().responseTimeout, 5);
}

TEST(TimeOutDialogCloseTest, close_box_or_escape_keeps_the_value_and_frees_the_main_window) {
  for (const bool escape : {false, true}) {
    // A fresh application each round, so the first round's closing cannot affect the second.
    AppUnderTest app;
    QPointer<TimeOutDialog> dialog = OpenDialog(app);
    ASSERT_NE(dialog, nullptr);
    dialog->valueBox()->setText("1000");
    if (escape)
      QTest::keyClick(dialog->valueBox(), Qt::Key_Escape);
    else
      dialog->close();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(dialog) << "escape: " << escape;
    // The typed 1000 is dropped: only OK applies an entry.
    EXPECT_EQ(app.session().responseTimeout, 300);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    // It opens again.
    EXPECT_NE(OpenDialog(app), nullptr);
  }
}

TEST(ReadTimeOutEntryTest, rounds_half_to_even_before_it_checks) {
  // Gives the accepted milliseconds, or -1 when the entry is refused.
  const auto accepted = [](std::string_view text) -> int {
    const TimeOutEntry entry = ReadTimeOutEntry(text);
    return std::holds_alternative<TimeOutAccepted>(entry) ? std::get<TimeOutAccepted>(entry).milliseconds : -1;
  };
  // Gives the refusal reason, or nullopt when the entry is accepted.
  const auto refused = [](std::string_view text) {
    const TimeOutEntry entry = ReadTimeOutEntry(text);
    return std::holds_alternative<TimeOutRefused>(entry) ? std::optional(std::get<TimeOutRefused>(entry)) : std::nullopt;
  };
  EXPECT_EQ(accepted("1.5"), 2);
  // Half to even: 1.5 and 2.5 both give 2.
  EXPECT_EQ(accepted("2.5"), 2);
  EXPECT_EQ(accepted("32767.4"), 32767);
  EXPECT_EQ(refused("0.5"), TimeOutRefused::OutOfRange);  // rounds to 0
  // 32767.5 rounds to 32768 and 99999.4 to 99999; both give AboveLargest, while 0 and 100000 give
  // OutOfRange.
  EXPECT_EQ(refused("32767.5"), TimeOutRefused::AboveLargest);
  EXPECT_EQ(refused("99999.4"), TimeOutRefused::AboveLargest);
  EXPECT_EQ(refused("99999.5"), TimeOutRefused::OutOfRange);  // rounds to 100000
}

TEST(AboutWindowTest, shows_title_family_and_the_version_that_version_prints_and_ok_closes) {
  AppUnderTest app;
  app.Find<QAction>("About")->trigger();
  AboutWindow* about = nullptr;
  for (QWidget* window : QApplication::topLevelWidgets())
    if (auto* found = qobject_cast<AboutWindow*>(window); found && found->isVisible()) about = found;
  ASSERT_NE(about, nullptr);
  EXPECT_EQ(about->objectName(), "AboutForm");
  QStringList texts;
  for (QLabel* label : about->findChildren<QLabel*>()) texts << label->text();
  // The expected text is "Version " plus kVersion read as UTF-8 bytes of the given length.
  const QString version = QStringLiteral("Version ") + QString::fromUtf8(ntb::kVersion.data(), ntb::kVersion.size());
  for (const QString& text : {QStringLiteral("NTB-3x60 Configurator"), QStringLiteral("NTB-3x60"), version})
    EXPECT_TRUE(texts.contains(text)) << text.toStdString();
  EXPECT_EQ(ProgramVersionText(), version);
  QPointer<AboutWindow> guard(about);
  QTest::mouseClick(about->findChild<QPushButton*>("OKButton"), Qt::LeftButton);
  // Runs pending deletions so the guard shows whether OK destroyed the window.
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_FALSE(guard);
  EXPECT_TRUE(app.window().isVisible());
}

// ---- secondary windows are dialogs of their opener ------------------------------

// The open windows of `type` other than the main window.
std::vector<QWidget*> OpenWindowsOf(const char* type) {
  std::vector<QWidget*> found;
  for (QWidget* window : QApplication::topLevelWidgets())
    if (window->isVisible() && window->inherits(type)) found.push_back(window);
  return found;
}

// Checks run in order and the first failure is reported; const_cast is needed because the
// accessibility query takes a non-const pointer.
testing::AssertionResult IsModelessDialogOf(const QWidget* window, const QWidget* opener) {
  if (!qobject_cast<const QDialog*>(window)) return testing::AssertionFailure() << "not a QDialog";
  if (window->parentWidget() != opener) return testing::AssertionFailure() << "not a child of the window it came from";
  if (window->isModal()) return testing::AssertionFailure() << "modal";
  QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(const_cast<QWidget*>(window));
  if (!accessible || accessible->role() != QAccessible::Dialog)
    return testing::AssertionFailure() << "not a dialog on the accessibility bus";
  return testing::AssertionSuccess();
}

TEST(SecondaryWindowTest, the_viewers_are_dialogs_of_the_wizard_one_of_each) {
  AppUnderTest app;
  app.ConnectAndWait();
  QTest::mouseClick(app.Find<QPushButton>("WriteEDS"), Qt::LeftButton);
  EdsWizard* wizard = app.window().wizard();
  ASSERT_NE(wizard, nullptr);
  // inherits() matches the meta-object class name, so each type is given with its full namespace.
  const std::array<std::pair<const char*, const char*>, 3> viewers = {{{"ShowSettingResult", "ntb::ui::PdoViewer"},
                                                                       {"ShowObjDictionary", "ntb::ui::ObjectViewer"},
                                                                       {"ShowVsio", "ntb::ui::ModuleViewer"}}};
  for (const auto& [button, type] : viewers) {
    // Each button is pressed twice with deletions run in between; exactly one window of the type
    // must remain open afterwards.
    for (int press = 0; press < 2; ++press) {
      QTest::mouseClick(wizard->findChild<QPushButton*>(button), Qt::LeftButton);
      QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    const std::vector<QWidget*> open = OpenWindowsOf(type);
    ASSERT_EQ(open.size(), 1u) << type;
    EXPECT_TRUE(IsModelessDialogOf(open[0], wizard)) << type;
  }
  wizard->close();
}

TEST(SecondaryWindowTest, about_is_a_dialog_of_the_main_window_and_opens_once) {
  AppUnderTest app;
  app.window().show();
  // The main window must be active before About opens from it.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&app.window()));
  app.Find<QAction>("About")->trigger();
  // The second trigger must not open a second About window.
  app.Find<QAction>("About")->trigger();
  const std::vector<QWidget*> open = OpenWindowsOf("ntb::ui::AboutWindow");
  ASSERT_EQ(open.size(), 1u);
  EXPECT_TRUE(IsModelessDialogOf(open[0], &app.window()));
  open[0]->close();
}

}  // namespace
}  // namespace ntb::ui::test
