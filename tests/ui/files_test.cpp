// Files as in every desktop program: File -> New, Open, Save (to the open
// file), Save As, Recent; Save / Discard / Cancel before changes are dropped;
// Exit asks only when something would be lost; the lock choice off-line.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QToolButton>
#include <filesystem>
#include <fstream>
#include <functional>

#include "case_name.h"
#include "ntb/config/configuration.h"
#include "ntb/ui/dialogs/offline_window.h"
#include "test_files.h"
#include "ui_test_support.h"

namespace ntb::ui::test {
namespace {

namespace fs = std::filesystem;

// Four slots with slot 2 empty (null) and the lock on, but no "channelSettings", so
// StoredFirstSetting gives nullopt for a file written with this text and not saved over since.
constexpr const char* kPress4 = R"({ "slotCount": 4, "nodeId": 5, "baudRate": 250,
    "modules": ["4022", "43105RC", null, "4012H16"], "lock": true })";

// Each test gets its own temporary folder and its own application. Members are destroyed in
// reverse order, so the application goes before the folder it may still write to.
class FilesTest : public testing::Test {
 protected:
  // Writes `text` into the test's folder and returns the path. The unnamed ofstream is closed at
  // the end of the statement, so the file is complete before it is opened.
  fs::path Write(const std::string& name, const char* text = kPress4) {
    const fs::path path = folder.path() / name;
    std::ofstream(path) << text;
    return path;
  }
  static QString Q(const fs::path& path) { return QString::fromStdString(path.string()); }
  // Opens `name` (written with kPress4) and makes a change on slot 1 (43105RC):
  // another range on channel 0, Set.
  fs::path OpenWithAChange(const std::string& name = "press4.json") {
    // The order matters: the slot is chosen, then another range for its channel 0, and only Set
    // turns the choice into an unsaved change. Without Set, the EXPECT below fails.
    const fs::path path = Write(name);
    EXPECT_TRUE(app.window().OpenConfiguration(Q(path)));
    app.PressSlot(1);
    app.ChooseAnother(0);
    app.Click("SettingParameter");
    EXPECT_TRUE(app.session().unsavedChanges());
    return path;
  }
  // Shortcuts reach only the active window, so the window is activated and waited for first.
  // processEvents lets the action the key triggered run before the caller checks. A failed ASSERT
  // here leaves only Key, not the test.
  void Key(Qt::Key key, Qt::KeyboardModifiers modifiers) {
    app.window().activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&app.window()));
    QTest::keyClick(&app.window(), key, modifiers);
    QApplication::processEvents();
  }
  // Slot 1's first stored setting (channel 0), or nullopt when the file does not load or has no
  // settings for slot 1. A kPress4 file still gives nullopt, which is how a test sees that a file
  // was left as it was.
  static std::optional<std::uint8_t> StoredFirstSetting(const fs::path& path) {
    const auto config = LoadConfigurationFile(path);
    if (!config || !config->channelSettings.contains(1)) return std::nullopt;
    return config->channelSettings.at(1).front();
  }

  // Declared before `app`, so it outlives it.
  ntb::test::TemporaryFolder folder;
  AppUnderTest app;
};

// Lists each non-separator item as its object name, or its submenu's name, followed by its
// portable shortcut. An item without a shortcut ends in a bare space, as "ExportIoMap " does.
TEST_F(FilesTest, the_file_menu_holds_new_open_save_save_as_the_device_jobs_export_io_map_recent_and_exit_with_their_keys) {
  QStringList items;
  for (QAction* action : app.window().fileMenu()->actions())
    if (!action->isSeparator()) {
      const QMenu* submenu = action->menu<QMenu*>();
      items << (submenu ? submenu->objectName() : action->objectName()) + " " +
                   action->shortcut().toString(QKeySequence::PortableText);
    }
  EXPECT_EQ(items, QStringList({"NewConfiguration Ctrl+N", "OpenConfiguration Ctrl+O", "SaveConfiguration Ctrl+S",
                                "SaveConfigurationAs Ctrl+Shift+S", "DownloadConfigurationFile ",
                                "SaveDeviceConfiguration ", "CompareDeviceWithFile ", "ExportIoMap ",
                                "RecentConfigurations ",
                                "ExitProgram Ctrl+Q"}));
}

// The open file is the target, so no name is proposed; the setting just Set is the one read back
// from the file.
TEST_F(FilesTest, ctrl_s_saves_to_the_open_file_without_asking_for_a_name) {
  const fs::path path = OpenWithAChange();
  Key(Qt::Key_S, Qt::ControlModifier);
  EXPECT_TRUE(app.messages.proposedFileNames.empty());
  EXPECT_FALSE(app.session().unsavedChanges());
  EXPECT_EQ(StoredFirstSetting(path), app.session().model.slots[1].channelSetting[0]);
  EXPECT_TRUE(app.messages.shown.empty());
}

// After a connect nothing is open from a file, so Save asks once, proposing a name that ends in
// "configuration.json", and takes the queued answer.
TEST_F(FilesTest, save_without_a_file_asks_for_a_name_once_and_then_saves_there) {
  app.ConnectAndWait();
  const fs::path out = folder.path() / "line2.json";
  app.messages.fileNames = {Q(out)};
  Key(Qt::Key_S, Qt::ControlModifier);
  ASSERT_EQ(app.messages.proposedFileNames.size(), 1u);
  EXPECT_TRUE(app.messages.proposedFileNames[0].endsWith("configuration.json"));
  ASSERT_TRUE(fs::exists(out));
  EXPECT_EQ(app.session().configurationFile(), std::optional<fs::path>(out));
  // The second Save goes to the same file, unasked.
  fs::remove(out);
  Key(Qt::Key_S, Qt::ControlModifier);
  EXPECT_EQ(app.messages.proposedFileNames.size(), 1u);
  EXPECT_TRUE(fs::exists(out));
}

// Save As proposes the opened file's own path, and writes only the new file; the session, and the
// window title, go on with the new one.
TEST_F(FilesTest, save_as_proposes_the_open_files_name_and_goes_on_with_the_new_file) {
  const fs::path in = OpenWithAChange();
  const fs::path out = folder.path() / "press4-copy.json";
  app.messages.fileNames = {Q(out)};
  Key(Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
  ASSERT_EQ(app.messages.proposedFileNames.size(), 1u);
  EXPECT_EQ(app.messages.proposedFileNames[0], Q(in));
  EXPECT_EQ(app.session().configurationFile(), std::optional<fs::path>(out));
  EXPECT_TRUE(app.window().windowTitle().startsWith("press4-copy.json"));
  EXPECT_EQ(StoredFirstSetting(in), std::nullopt);  // the opened file is as it was
  EXPECT_EQ(StoredFirstSetting(out), app.session().model.slots[1].channelSetting[0]);
}

TEST_F(FilesTest, a_name_not_given_saves_nothing_and_keeps_the_change) {
  OpenWithAChange();
  // An empty name is how a cancelled file dialog answers.
  app.messages.fileNames = {QString()};  // the file dialog cancelled
  app.Find<QAction>("SaveConfigurationAs")->trigger();
  EXPECT_EQ(app.messages.proposedFileNames.size(), 1u);
  EXPECT_TRUE(app.session().unsavedChanges());
  EXPECT_TRUE(app.messages.shown.empty());
}

// Cancel keeps the loaded configuration, and no off-line window opens. Discard drops it, stays
// off-line and shows the off-line window.
TEST_F(FilesTest, new_asks_before_dropping_and_opens_the_offline_window_with_nothing_loaded) {
  OpenWithAChange();
  app.messages.saveAnswers = {SaveAnswer::Cancel};
  Key(Qt::Key_N, Qt::ControlModifier);
  ASSERT_EQ(app.messages.asked.size(), 1u);
  EXPECT_TRUE(app.session().configurationLoaded());
  EXPECT_EQ(app.window().offlineWindow(), nullptr);
  app.messages.saveAnswers = {SaveAnswer::Discard};
  Key(Qt::Key_N, Qt::ControlModifier);
  EXPECT_FALSE(app.session().configurationLoaded());
  EXPECT_FALSE(app.session().online());
  ASSERT_NE(app.window().offlineWindow(), nullptr);
  EXPECT_TRUE(app.window().offlineWindow()->isVisible());
}

// "Save" in the question before changes are dropped saves them, then goes on.
struct SaveFirstCase {
  // The test's name, taken from the case.
  const char* name;
  // Does what would drop the change. `other` is a second, valid file for the road that opens one.
  std::function<void(AppUnderTest&, const fs::path& other)> road;
  // True when the road went on after the save.
  std::function<bool(AppUnderTest&)> wentOn;
};

void PrintTo(const SaveFirstCase& c, std::ostream* os) { ::ntb::test::PrintCase(c, os); }

class SaveFirstTest : public FilesTest, public testing::WithParamInterface<SaveFirstCase> {};

// The chosen value is read before the road runs, so it can be compared with what the save wrote.
// Exactly one question is asked, no file name is asked for, and the open file holds that value.
TEST_P(SaveFirstTest, save_in_the_question_saves_the_changes_then_goes_on) {
  const fs::path path = OpenWithAChange();
  // One slot only, so open_another_file sees that it went on through slotCount == 1.
  const fs::path other = Write("other.json", R"({ "slotCount": 1, "nodeId": 3, "baudRate": 125, "modules": ["4030"] })");
  const std::uint8_t chosen = app.session().model.slots[1].channelSetting[0];
  app.messages.saveAnswers = {SaveAnswer::Save};
  GetParam().road(app, other);
  ASSERT_EQ(app.messages.asked.size(), 1u);
  EXPECT_TRUE(app.messages.proposedFileNames.empty());  // saved to the open file
  ASSERT_TRUE(StoredFirstSetting(path).has_value());
  EXPECT_EQ(*StoredFirstSetting(path), chosen);
  EXPECT_TRUE(GetParam().wentOn(app));
}

INSTANTIATE_TEST_SUITE_P(
    Roads, SaveFirstTest,
    testing::Values(
        SaveFirstCase{"open_another_file",
                      [](AppUnderTest& app, const fs::path& other) {
                        app.window().OpenConfiguration(QString::fromStdString(other.string()));
                      },
                      [](AppUnderTest& app) { return app.session().model.slotCount == 1; }},
        SaveFirstCase{"new", [](AppUnderTest& app, const fs::path&) { app.Find<QAction>("NewConfiguration")->trigger(); },
                      [](AppUnderTest& app) { return app.window().offlineWindow() != nullptr; }},
        SaveFirstCase{"switch_on_line",
                      [](AppUnderTest& app, const fs::path&) {
                        // Option 0 of OnOffline is the one that switches on line, as wentOn
                        // checks.
                        QTest::mouseClick(app.Find<QRadioButton>("OnOffline_0"), Qt::LeftButton);
                      },
                      [](AppUnderTest& app) { return app.session().online(); }},
        SaveFirstCase{"exit", [](AppUnderTest& app, const fs::path&) { app.Find<QAction>("ExitProgram")->trigger(); },
                      [](AppUnderTest& app) { return !app.window().isVisible(); }}),
    [](const testing::TestParamInfo<SaveFirstCase>& p) { return p.param.name; });

// Only connected, with no change made: Exit closes the window without a question.
TEST_F(FilesTest, exit_with_nothing_to_lose_asks_nothing) {
  app.ConnectAndWait();
  app.Find<QAction>("ExitProgram")->trigger();
  EXPECT_TRUE(app.messages.asked.empty());
  EXPECT_FALSE(app.window().isVisible());
}

// Cancel leaves the window open and the change unsaved. The question's title is "Exit Query".
TEST_F(FilesTest, exit_with_a_change_asks_and_cancel_keeps_everything) {
  OpenWithAChange();
  app.messages.saveAnswers = {SaveAnswer::Cancel};
  app.Find<QAction>("ExitProgram")->trigger();
  ASSERT_EQ(app.messages.asked.size(), 1u);
  EXPECT_EQ(app.messages.asked[0].title, "Exit Query");
  EXPECT_TRUE(app.window().isVisible());
  EXPECT_TRUE(app.session().unsavedChanges());
}

// The lock choice off-line: a file's is shown, another can be chosen, and
// Save writes the one shown.
TEST_F(FilesTest, the_lock_choice_of_a_file_is_shown_and_the_one_chosen_off_line_is_saved) {
  // Opened from a kPress4 file, so the lock option starts checked.
  const fs::path path = Write("press4.json");
  ASSERT_TRUE(app.window().OpenConfiguration(Q(path)));
  auto* lock = app.Find<QRadioButton>("EEP_Save_0");
  auto* unlock = app.Find<QRadioButton>("EEP_Save_1");
  ASSERT_TRUE(lock->isVisible());
  EXPECT_TRUE(lock->isChecked());
  // Clicked 6 pixels from the left at half height, on the radio's indicator rather than the middle
  // of its caption.
  QTest::mouseClick(unlock, Qt::LeftButton, {}, QPoint(6, unlock->height() / 2));
  EXPECT_TRUE(app.session().unsavedChanges());
  app.Find<QAction>("SaveConfiguration")->trigger();
  auto saved = LoadConfigurationFile(path);
  ASSERT_TRUE(saved.has_value()) << saved.error();
  EXPECT_EQ(saved->lock, std::optional<bool>(false));

  // An off-line setting: unlocked until Lock is chosen, then saved locked.
  app.messages.saveAnswers = {SaveAnswer::Discard};
  // Discard is queued in case New asks before dropping the configuration.
  app.Find<QAction>("NewConfiguration")->trigger();
  // A QPointer, so a deleted window reads as null instead of dangling.
  QPointer<OfflineWindow> offline = app.window().offlineWindow();
  ASSERT_TRUE(offline);
  // Press and release sent one by one to choose the slot on the drawing.
  QTest::mousePress(offline->deviceView()->slotButton(0), Qt::LeftButton);
  QTest::mouseRelease(offline->deviceView()->slotButton(0), Qt::LeftButton);
  offline->findChild<QComboBox*>("ModuleSelect")->setEditText("4030");
  offline->findChild<QLineEdit*>("CANNodeId")->setText("7");
  offline->findChild<QComboBox*>("CANBaudrate")->setCurrentIndex(3);
  // SetExit takes the off-line entries and loads them as the configuration.
  QTest::mouseClick(offline->findChild<QPushButton*>("SetExit"), Qt::LeftButton);
  QApplication::processEvents();
  ASSERT_TRUE(app.session().configurationLoaded());
  ASSERT_TRUE(lock->isVisible());
  // The configuration built off-line starts unlocked.
  EXPECT_TRUE(unlock->isChecked());
  QTest::mouseClick(lock, Qt::LeftButton, {}, QPoint(6, lock->height() / 2));
  const fs::path out = folder.path() / "new.json";
  // The new configuration has no file yet, so Save asks for a name and gets `out`.
  app.messages.fileNames = {Q(out)};
  app.Find<QAction>("SaveConfiguration")->trigger();
  saved = LoadConfigurationFile(out);
  ASSERT_TRUE(saved.has_value()) << saved.error();
  EXPECT_EQ(saved->lock, std::optional<bool>(true));
}

}  // namespace
}  // namespace ntb::ui::test
