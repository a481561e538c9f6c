// What the main window says about the configuration against the device and
// the file: the title, the modified mark, the marks on the slots and the
// status bar's line; the question before the channel panel's choices not Set
// are left, and the one before changes neither downloaded nor saved are
// dropped.

#include <gtest/gtest.h>

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <filesystem>
#include <fstream>
#include <functional>

#include "case_name.h"
#include "ntb/ui/dialogs/eds_wizard.h"
#include "ntb/ui/platform/port_list.h"
#include "test_files.h"
#include "ui_test_support.h"

namespace ntb::ui::test {
namespace {

namespace fs = std::filesystem;

// The title as the window system shows it: "[*]" becomes "*" while the
// window is modified, nothing otherwise.
QString ShownTitle(const QWidget& window) {
  // The replacement works on a copy, so the window's own title keeps its "[*]" placeholder for
  // later reads.
  QString title = window.windowTitle();
  return title.replace(QStringLiteral("[*]"), window.isWindowModified() ? QStringLiteral("*") : QString());
}

// The title while connected to the test port with nothing modified; a modified window shows it
// with a trailing "*".
const QString kConnectedTitle = QStringLiteral("NTB-3460 node 32 on ") + ntb::test::PieceLine::kPortName;
// The first paragraph of every drop question; the road's own question follows it after a blank
// line.
const QString kNotDownloaded = QStringLiteral("The configuration has changes not downloaded into the device.");

class ChangesTest : public testing::Test {
 protected:
  // Connected to the 4-slot device (4012H, 43105RC, 4030), slot 0 selected.
  void ConnectAndSelectSlot0() {
    app.ConnectAndWait();
    // Messages from the connect are cleared, so later counts see only what the test itself caused.
    app.messages.shown.clear();
    app.PressSlot(0);
    // A failed ASSERT here ends only this helper; the calling test goes on, and its own checks
    // then fail.
    ASSERT_EQ(app.window().selectedSlot(), 0);
  }
  // The channel panel's lists are found by object name, one per channel index.
  QComboBox* List(int channel) const { return app.Find<QComboBox>(QStringLiteral("ChannelValue_%1").arg(channel)); }
  // Another item than the one shown in list `channel`, as a user chooses it.
  int ChooseAnother(int channel) { return app.ChooseAnother(channel); }
  // Reads the session's record for the slot, not the panel, so a choice that was made but not Set
  // leaves this value unchanged.
  std::uint8_t Stored(int slot, int channel) {
    return app.session().model.slots[static_cast<std::size_t>(slot)].channelSetting[static_cast<std::size_t>(channel)];
  }
  bool Marked(int slot) { return app.window().deviceView()->changeMark(slot)->isVisible(); }
  // The status bar's text for outstanding changes: empty when there are none, and otherwise
  // "Changes not downloaded" or "Changes not saved" in these tests.
  QString ChangesLine() const { return app.Find<QLabel>("ChangesState")->text(); }
  // Slot 0's channel 2 chosen anew and Set.
  void SetAChange() {
    ChooseAnother(2);
    app.Click("SettingParameter");
    // Checked here, so a Set that failed to register stops the helper before any test relies on
    // it.
    ASSERT_TRUE(app.window().isWindowModified());
  }
  fs::path WriteConfiguration(const char* name) {
    const fs::path path = folder.path() / name;
    // The temporary stream is flushed and closed at the end of this statement, so the file is
    // complete before it is opened.
    std::ofstream(path) << R"({ "slotCount": 2, "nodeId": 5, "baudRate": 250, "modules": ["4012H16", "4030"] })";
    return path;
  }
  void DownloadInWizard() {
    // WriteEDS opens the wizard; its folder is pointed at the temporary one, so the EDS file is
    // written there.
    QTest::mouseClick(app.Find<QPushButton>("WriteEDS"), Qt::LeftButton);
    EdsWizard* wizard = app.window().wizard();
    ASSERT_NE(wizard, nullptr);
    wizard->SetEdsFolder(folder.path());
    QTest::mouseClick(wizard->findChild<QPushButton*>("FinishButton"), Qt::LeftButton);
    // Finish starts a link job, and the download has to run to its end before the marks can be
    // checked.
    app.WaitUntilIdle();
    // The wizard is removed by deferred deletion; these events must be run before wizard() can be
    // expected to return null.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QApplication::processEvents();
    ASSERT_EQ(app.window().wizard(), nullptr);
  }

  // Declared before `app`, so the application is destroyed first and the folder is removed only
  // afterwards.
  ntb::test::TemporaryFolder folder;
  AppUnderTest app;
};

TEST_F(ChangesTest, the_title_is_plain_until_a_device_or_file_is_open) {
  EXPECT_EQ(ShownTitle(app.window()), "General Setting");
  app.ConnectAndWait();
  EXPECT_EQ(ShownTitle(app.window()), kConnectedTitle);
  EXPECT_FALSE(app.window().isWindowModified());
  EXPECT_TRUE(ChangesLine().isEmpty());
  // Off-line: the device is gone, and so is its name.
  app.messages.answers = {true};
  QTest::mouseClick(app.Find<QRadioButton>("OnOffline_1"), Qt::LeftButton);
  EXPECT_EQ(ShownTitle(app.window()), "General Setting");
}

TEST_F(ChangesTest, a_set_marks_title_slot_and_status_bar_until_the_download_writes_it) {
  ConnectAndSelectSlot0();
  // The value is captured before the Set, so the test can show that the Set changed the record
  // itself.
  const std::uint8_t before = Stored(0, 2);
  SetAChange();
  EXPECT_NE(Stored(0, 2), before);
  EXPECT_EQ(ShownTitle(app.window()), kConnectedTitle + "*");
  EXPECT_TRUE(Marked(0));
  // Only the slot whose channels were Set carries a mark.
  EXPECT_FALSE(Marked(1));
  EXPECT_EQ(ChangesLine(), "Changes not downloaded");

  // The download writes the Set into the device, so title, mark and status line all return to
  // their clean state.
  DownloadInWizard();
  EXPECT_FALSE(app.window().isWindowModified());
  EXPECT_EQ(ShownTitle(app.window()), kConnectedTitle);
  EXPECT_FALSE(Marked(0));
  EXPECT_TRUE(ChangesLine().isEmpty());
}

TEST_F(ChangesTest, a_channel_mode_switch_by_keyboard_marks_the_slot) {
  ConnectAndSelectSlot0();
  auto* singleEnded = app.Find<QRadioButton>("SingleEnded_1");
  ASSERT_TRUE(singleEnded->isVisible());
  singleEnded->setFocus();
  // Space on a focused option button checks it, the keyboard's way of switching the mode.
  QTest::keyClick(singleEnded, Qt::Key_Space);
  ASSERT_TRUE(singleEnded->isChecked());
  EXPECT_TRUE(app.window().isWindowModified());
  EXPECT_TRUE(Marked(0));
  // No choice was pending, so switching the mode asks no question and still counts as a change of
  // slot 0.
  EXPECT_TRUE(app.messages.asked.empty()) << "no choice was pending";
}

TEST_F(ChangesTest, a_lock_choice_by_accessibility_action_is_a_change_of_no_slot) {
  app.ConnectAndWait();
  // The lock is a choice for the whole device, so it marks the window and the status line but no
  // slot.
  auto* lock = app.Find<QRadioButton>("EEP_Save_0");  // a fresh EEPROM is unlocked
  QAccessible::queryAccessibleInterface(lock)->actionInterface()->doAction(
      QAccessibleActionInterface::toggleAction());
  ASSERT_TRUE(lock->isChecked());
  EXPECT_TRUE(app.window().isWindowModified());
  EXPECT_EQ(ChangesLine(), "Changes not downloaded");
  for (int slot = 0; slot < 4; ++slot) EXPECT_FALSE(Marked(slot)) << slot;
  // Chosen back by mouse: the device holds it, so nothing is left to download.
  QTest::mouseClick(app.Find<QRadioButton>("EEP_Save_1"), Qt::LeftButton);
  ASSERT_TRUE(app.Find<QRadioButton>("EEP_Save_1")->isChecked());
  EXPECT_FALSE(app.window().isWindowModified());
  EXPECT_TRUE(ChangesLine().isEmpty());
}

TEST_F(ChangesTest, a_lock_choice_taken_back_by_keyboard_leaves_a_set_not_downloaded) {
  ConnectAndSelectSlot0();
  SetAChange();
  auto* lock = app.Find<QRadioButton>("EEP_Save_0");
  auto* unlock = app.Find<QRadioButton>("EEP_Save_1");
  lock->setFocus();
  QTest::keyClick(lock, Qt::Key_Space);
  ASSERT_TRUE(lock->isChecked());
  unlock->setFocus();
  // The lock is back to the device's value, but the earlier Set is still not downloaded, so the
  // marks stay.
  QTest::keyClick(unlock, Qt::Key_Space);
  ASSERT_TRUE(unlock->isChecked());
  EXPECT_TRUE(app.window().isWindowModified());
  EXPECT_EQ(ChangesLine(), "Changes not downloaded");
  EXPECT_TRUE(Marked(0));
}

TEST_F(ChangesTest, the_lock_an_opened_file_holds_chosen_again_is_no_change) {
  const fs::path path = folder.path() / "locked.json";
  // The file holds "lock": true, so after opening, the lock option starts checked.
  std::ofstream(path) << R"({ "slotCount": 2, "nodeId": 5, "baudRate": 250, "modules": ["4012H16", "4030"], "lock": true })";
  ASSERT_TRUE(app.window().OpenConfiguration(QString::fromStdString(path.string())));
  auto* lock = app.Find<QRadioButton>("EEP_Save_0");
  ASSERT_TRUE(lock->isChecked());
  QTest::mouseClick(app.Find<QRadioButton>("EEP_Save_1"), Qt::LeftButton);
  // With a file open and no device, a change is measured against the file, so the line reads "not
  // saved".
  EXPECT_EQ(ChangesLine(), "Changes not saved");
  // Choosing the file's lock again, this time through the accessibility action, clears every mark.
  QAccessible::queryAccessibleInterface(lock)->actionInterface()->doAction(
      QAccessibleActionInterface::toggleAction());
  ASSERT_TRUE(lock->isChecked());
  EXPECT_FALSE(app.window().isWindowModified());
  EXPECT_TRUE(ChangesLine().isEmpty());
}

TEST_F(ChangesTest, save_names_the_file_in_the_title_and_ends_the_mark) {
  ConnectAndSelectSlot0();
  SetAChange();
  const fs::path out = folder.path() / "line2.json";
  // Saving also ends the modified state while connected, although nothing was downloaded.
  ASSERT_TRUE(app.window().SaveConfiguration(QString::fromStdString(out.string())));
  // After saving, the title names the file rather than the device.
  EXPECT_EQ(ShownTitle(app.window()), QString::fromUtf8("line2.json — NTB-3x60 Configurator"));
  EXPECT_FALSE(Marked(0));
  EXPECT_TRUE(ChangesLine().isEmpty());
}

TEST_F(ChangesTest, an_opened_file_names_the_title_and_starts_clean) {
  const fs::path path = WriteConfiguration("press4.json");
  ASSERT_TRUE(app.window().OpenConfiguration(QString::fromStdString(path.string())));
  EXPECT_EQ(ShownTitle(app.window()), QString::fromUtf8("press4.json — NTB-3x60 Configurator"));
  EXPECT_FALSE(Marked(0));
  EXPECT_TRUE(ChangesLine().isEmpty());
  // Opening a file with nothing pending asks no question.
  EXPECT_TRUE(app.messages.asked.empty());
}

TEST_F(ChangesTest, choosing_another_slot_without_choices_pending_asks_nothing) {
  ConnectAndSelectSlot0();
  app.PressSlot(1);
  EXPECT_EQ(app.window().selectedSlot(), 1);
  EXPECT_TRUE(app.messages.asked.empty());
}

// Slot 0's channel 2 chosen anew (not Set), then slot 1 pressed: what each
// answer does.
struct LeaveCase {
  const char* name;
  // The answer queued for the pending-edits question that pressing slot 1 raises.
  PendingEditsAnswer answer;
  // 1 when the move to slot 1 goes ahead, 0 when Cancel keeps slot 0 selected.
  int selectedAfter;
  bool stored;       // slot 0's record holds the choice
  bool stillShown;   // the panel still shows the choice
};

void PrintTo(const LeaveCase& c, std::ostream* out) { ::ntb::test::PrintCase(c, out); }

// Inherits ChangesTest so that each parameterised case has the fixture's helpers and its own
// application.
class LeaveWithPendingChoicesTest : public ChangesTest, public testing::WithParamInterface<LeaveCase> {};

TEST_P(LeaveWithPendingChoicesTest, asks_set_discard_or_cancel_and_does_what_it_says) {
  const LeaveCase& c = GetParam();
  ConnectAndSelectSlot0();
  const std::uint8_t before = Stored(0, 2);
  // The index the user picked is kept, so the panel can be compared against it after the answer.
  const int chosen = ChooseAnother(2);
  // Queued before the press, since the question comes up while PressSlot is still running.
  app.messages.pendingEditsAnswers = {c.answer};
  app.PressSlot(1);

  ASSERT_EQ(app.messages.asked.size(), 1u);
  EXPECT_EQ(app.messages.asked[0].title, "NTB-3x60 Configurator");
  EXPECT_EQ(app.messages.asked[0].text,
            "The channel settings of slot 0 are not Set. Set them before leaving the slot?");
  EXPECT_EQ(app.window().selectedSlot(), c.selectedAfter);
  // The record, the slot mark and the window's modified flag all follow the same answer: only Set
  // changes them.
  EXPECT_EQ(Stored(0, 2) != before, c.stored);
  EXPECT_EQ(Marked(0), c.stored);
  EXPECT_EQ(app.window().isWindowModified(), c.stored);
  // Only Cancel keeps the panel on slot 0 with the unset choice still showing.
  if (c.stillShown) {
    EXPECT_EQ(List(2)->currentIndex(), chosen);
    EXPECT_TRUE(List(2)->isVisible());
  }
  // Back on slot 0 (asking again only while the choice is pending there):
  // the panel shows what the record holds.
  app.messages.pendingEditsAnswers = {PendingEditsAnswer::Discard};
  // After Set or Discard, slot 0 is selected again: the list then shows the chosen index only if
  // Set stored it.
  if (c.selectedAfter != 0) {
    app.PressSlot(0);
    EXPECT_EQ(List(2)->currentIndex() == chosen, c.stored);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Answers, LeaveWithPendingChoicesTest,
    testing::Values(LeaveCase{"set_stores_them_and_moves_on", PendingEditsAnswer::Set, 1, true, false},
                    LeaveCase{"discard_drops_them_and_moves_on", PendingEditsAnswer::Discard, 1, false, false},
                    LeaveCase{"cancel_stays_with_them", PendingEditsAnswer::Cancel, 0, false, true}),
    [](const testing::TestParamInfo<LeaveCase>& p) { return p.param.name; });

// Slot 0's channel 2 chosen anew (not Set), then the channel mode switched
// to single-ended in one of the user's ways: what each answer does.
enum class ModeWay { Mouse, Keyboard, Accessibility };

struct ModeSwitchCase {
  const char* name;
  // The input path used on the single-ended option; each path must raise the same question.
  ModeWay way;
  PendingEditsAnswer answer;
  bool switched;  // the record and the switch hold single-ended
  bool stored;    // slot 0's record holds the choice
};

void PrintTo(const ModeSwitchCase& c, std::ostream* out) { ::ntb::test::PrintCase(c, out); }

class ModeSwitchWithPendingChoicesTest : public ChangesTest, public testing::WithParamInterface<ModeSwitchCase> {};

TEST_P(ModeSwitchWithPendingChoicesTest, asks_set_discard_or_cancel_and_does_what_it_says) {
  const ModeSwitchCase& c = GetParam();
  ConnectAndSelectSlot0();
  auto* differential = app.Find<QRadioButton>("SingleEnded_0");
  auto* singleEnded = app.Find<QRadioButton>("SingleEnded_1");
  // The slot must start differential, so that the option pressed is an actual switch.
  ASSERT_TRUE(differential->isChecked());
  // The model name is captured because switching the mode also changes it, as checked below.
  const std::string modelBefore = app.session().model.slots[0].modelName;
  const std::uint8_t before = Stored(0, 2);
  const int chosen = ChooseAnother(2);
  app.messages.pendingEditsAnswers = {c.answer};
  // Each branch only delivers the input; the question and its answer are handled by the window in
  // all three cases.
  switch (c.way) {
    case ModeWay::Mouse:
      QTest::mouseClick(singleEnded, Qt::LeftButton);
      break;
    case ModeWay::Keyboard:
      singleEnded->setFocus();
      QTest::keyClick(singleEnded, Qt::Key_Space);
      break;
    case ModeWay::Accessibility:
      QAccessible::queryAccessibleInterface(singleEnded)->actionInterface()->doAction(
          QAccessibleActionInterface::toggleAction());
      break;
  }

  ASSERT_EQ(app.messages.asked.size(), 1u);
  EXPECT_EQ(app.messages.asked[0].text,
            "The channel settings of slot 0 are not Set. Set them before switching the channel mode?");
  // The switch shows what the record holds.
  EXPECT_EQ(app.session().model.slots[0].channelMode, c.switched ? 1 : 0);
  EXPECT_EQ(singleEnded->isChecked(), c.switched);
  EXPECT_EQ(differential->isChecked(), !c.switched);
  EXPECT_EQ(app.session().model.slots[0].modelName != modelBefore, c.switched);
  EXPECT_EQ(Stored(0, 2) != before, c.stored);
  // The mark follows the switch, not the Set: a discard followed by a switch still marks slot 0,
  // because the mode itself changed.
  EXPECT_EQ(Marked(0), c.switched);
  // The panel shows the record's choice, or (Cancel) still the pending one.
  EXPECT_EQ(List(2)->currentIndex() == chosen, c.stored || !c.switched);
  EXPECT_EQ(app.window().selectedSlot(), 0);
}

// Set, Discard and Cancel are each reached through at least one of the three input paths.
INSTANTIATE_TEST_SUITE_P(
    Answers, ModeSwitchWithPendingChoicesTest,
    testing::Values(
        ModeSwitchCase{"set_by_mouse_stores_them_and_switches", ModeWay::Mouse, PendingEditsAnswer::Set, true, true},
        ModeSwitchCase{"discard_by_keyboard_drops_them_and_switches", ModeWay::Keyboard, PendingEditsAnswer::Discard,
                       true, false},
        ModeSwitchCase{"cancel_by_mouse_keeps_the_mode_and_the_choices", ModeWay::Mouse, PendingEditsAnswer::Cancel,
                       false, false},
        ModeSwitchCase{"cancel_by_accessibility_action_keeps_the_mode_and_the_choices", ModeWay::Accessibility,
                       PendingEditsAnswer::Cancel, false, false},
        ModeSwitchCase{"set_by_accessibility_action_stores_them_and_switches", ModeWay::Accessibility,
                       PendingEditsAnswer::Set, true, true}),
    [](const testing::TestParamInfo<ModeSwitchCase>& p) { return p.param.name; });

// A Set not downloaded, then a road that would drop it.
struct DropCase {
  // Each drop case is identified by its name, so the generated test names and failure lines use
  // it.
  const char* name;
  const char* title;
  const char* question;
  // Takes the fixture as well, so a road can use its helpers, such as writing the file to open.
  std::function<void(ChangesTest&, AppUnderTest&)> road;
  std::function<bool(AppUnderTest&)> dropped;  // what the road did on Yes
};

void PrintTo(const DropCase& c, std::ostream* out) { ::ntb::test::PrintCase(c, out); }

class DropChangesTest : public ChangesTest, public testing::WithParamInterface<DropCase> {
 public:
  // The file is written under the name that the open_a_file question repeats: "Open press4.json
  // and drop them?".
  fs::path Opened() { return WriteConfiguration("press4.json"); }
};

TEST_P(DropChangesTest, asks_once_no_keeps_everything_and_yes_drops_it) {
  const DropCase& c = GetParam();
  ConnectAndSelectSlot0();
  SetAChange();
  const std::uint8_t stored = Stored(0, 2);

  // First pass: the answer is No, and everything below must be exactly as it was before the road.
  app.messages.answers = {false};
  c.road(*this, app);
  ASSERT_EQ(app.messages.asked.size(), 1u);
  EXPECT_EQ(app.messages.asked[0].title, c.title);
  EXPECT_EQ(app.messages.asked[0].text, kNotDownloaded + "\n\n" + c.question);
  EXPECT_TRUE(app.window().isVisible());
  EXPECT_TRUE(app.session().online());
  EXPECT_TRUE(app.Find<QRadioButton>("OnOffline_0")->isChecked());
  EXPECT_EQ(Stored(0, 2), stored);
  EXPECT_TRUE(Marked(0));
  EXPECT_EQ(ShownTitle(app.window()), kConnectedTitle + "*");
  // The port box still selects the test port, even on the road that picked another entry.
  EXPECT_EQ(SelectedPortPath(*app.Find<QComboBox>("ComPort")), ntb::test::PieceLine::kPortName);

  // Second pass with Yes: the same road asks again, so the question count reaches 2, and then the
  // change is dropped.
  app.messages.answers = {true};
  c.road(*this, app);
  EXPECT_EQ(app.messages.asked.size(), 2u);
  EXPECT_TRUE(c.dropped(app));
}

INSTANTIATE_TEST_SUITE_P(
    Roads, DropChangesTest,
    testing::Values(
        DropCase{"exit", "Exit Query", "Are you sure to exit this program?",
                 [](ChangesTest&, AppUnderTest& app) { app.Find<QAction>("ExitProgram")->trigger(); },
                 [](AppUnderTest& app) { return !app.window().isVisible(); }},
        DropCase{"switch_off_line", "NTB-3x60 Configurator", "Switch to off-line setting and drop them?",
                 [](ChangesTest&, AppUnderTest& app) {
                   // Choosing the off-line option is the road that would leave the connected
                   // device.
                   QTest::mouseClick(app.Find<QRadioButton>("OnOffline_1"), Qt::LeftButton);
                 },
                 [](AppUnderTest& app) { return !app.session().online() && !app.session().unsavedChanges(); }},
        DropCase{"open_a_file", "NTB-3x60 Configurator", "Open press4.json and drop them?",
                 [](ChangesTest& test, AppUnderTest& app) {
                   // The cast is valid because these cases only run in DropChangesTest.
                   const fs::path path = static_cast<DropChangesTest&>(test).Opened();
                   // The result of the open is not checked here; the case's drop predicate checks
                   // what was opened.
                   app.window().OpenConfiguration(QString::fromStdString(path.string()));
                 },
                 [](AppUnderTest& app) {
                   return app.session().configurationFile().has_value() && !app.session().unsavedChanges();
                 }},
        DropCase{"choose_another_port", "NTB-3x60 Configurator", "Choose /dev/ttyOTHER and drop them?",
                 [](ChangesTest&, AppUnderTest& app) {
                   auto* ports = app.Find<QComboBox>("ComPort");
                   // The road runs twice, so the extra entry is added only on the first run.
                   if (ports->findData(QStringLiteral("/dev/ttyOTHER")) < 0)
                     ports->addItem(QStringLiteral("/dev/ttyOTHER"), QStringLiteral("/dev/ttyOTHER"));
                   const int other = ports->findData(QStringLiteral("/dev/ttyOTHER"));
                   ports->setCurrentIndex(other);
                   // setCurrentIndex does not emit activated, which Qt emits only for a user's
                   // choice, so the signal is emitted here by hand.
                   Q_EMIT ports->activated(other);
                 },
                 [](AppUnderTest& app) { return !app.session().configurationLoaded(); }},
        DropCase{"connect_again", "NTB-3x60 Configurator", "Connect again and drop them?",
                 [](ChangesTest&, AppUnderTest& app) { app.ConnectAndWait(); },
                 [](AppUnderTest& app) {
                   // Connecting again reloads the configuration from the device, so it is loaded
                   // and has no unsaved changes.
                   return app.session().configurationLoaded() && !app.session().unsavedChanges();
                 }}),
    [](const testing::TestParamInfo<DropCase>& p) { return p.param.name; });

TEST_F(ChangesTest, exit_with_choices_not_set_says_so_in_its_one_question) {
  ConnectAndSelectSlot0();
  // A choice is made but not Set, so what is pending is an unset choice rather than a change that
  // was not downloaded.
  ChooseAnother(2);
  app.messages.answers = {false};
  app.Click("EixtProgram");
  ASSERT_EQ(app.messages.asked.size(), 1u);
  EXPECT_EQ(app.messages.asked[0].title, "Exit Query");
  // The note about the unset choice and the exit question are joined into one question, not asked
  // as two.
  EXPECT_EQ(app.messages.asked[0].text,
            "The channel panel has choices not Set.\n\nAre you sure to exit this program?");
  EXPECT_TRUE(app.window().isVisible());
  EXPECT_EQ(app.window().selectedSlot(), 0);
}

}  // namespace
}  // namespace ntb::ui::test
