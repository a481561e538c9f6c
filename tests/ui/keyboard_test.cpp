// The keyboard in every window: each Alt key belongs to one control (the menu
// bar's first), Enter presses a dialog's default button (never one that
// writes the device), Escape closes a dialog as its close box does, and
// hovering a slot leaves the focus where the user is typing.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QToolButton>
#include <QShortcut>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <tuple>
#include <vector>

#include "case_name.h"
#include "ntb/ui/dialogs/about_window.h"
#include "ntb/ui/dialogs/eds_wizard.h"
#include "ntb/ui/dialogs/offline_window.h"
#include "ntb/ui/dialogs/timeout_dialog.h"
#include "ntb/ui/texts/translations.h"
#include "simulator_process.h"
#include "ui_test_support.h"

namespace ntb::ui::test {
namespace {

// Every mnemonic of `window`'s own controls (not of windows it owns), with
// the captions that carry it: menu bar titles, buttons, labels, group boxes.
std::map<QKeySequence, QStringList> Mnemonics(QWidget& window) {
  std::map<QKeySequence, QStringList> found;
  const auto add = [&found](const QString& text) {
    const QKeySequence key = QKeySequence::mnemonic(text);
    if (!key.isEmpty()) found[key] << text;
  };
  for (QWidget* widget : window.findChildren<QWidget*>()) {
    if (widget->window() != &window) continue;
    if (auto* bar = qobject_cast<QMenuBar*>(widget))
      for (QAction* action : bar->actions()) add(action->text());
    else if (auto* button = qobject_cast<QAbstractButton*>(widget))
      add(button->text());
    else if (auto* label = qobject_cast<QLabel*>(widget))
      add(label->text());
    else if (auto* box = qobject_cast<QGroupBox*>(widget))
      add(box->title());
  }
  return found;
}

QWidget* OpenTopLevel(const char* className) {
  for (QWidget* window : QApplication::topLevelWidgets())
    if (window->isVisible() && window->inherits(className)) return window;
  return nullptr;
}

// Opens a window from the main window and gives it; nullptr when it did not open.
struct WindowCase {
  const char* name;
  std::function<QWidget*(AppUnderTest&)> open;
  int leastMnemonics;  // the window has at least this many Alt keys
};
void PrintTo(const WindowCase& c, std::ostream* os) { ::ntb::test::PrintCase(c, os); }

QWidget* OpenWizard(AppUnderTest& app) {
  app.ConnectAndWait();
  QTest::mouseClick(app.Find<QPushButton>("WriteEDS"), Qt::LeftButton);
  return app.window().wizard();
}

QWidget* OpenOffline(AppUnderTest& app) {
  QTest::mouseClick(app.Find<QRadioButton>("OnOffline_1"), Qt::LeftButton);
  return app.window().offlineWindow();
}

QWidget* OpenTimeOut(AppUnderTest& app) {
  app.Find<QAction>("TimeOutSetting")->trigger();
  return OpenTopLevel("ntb::ui::TimeOutDialog");
}

void ExpectOneControlPerAltKey(const WindowCase& c) {
  AppUnderTest app;
  app.ConnectAndWait();
  QWidget* window = c.open(app);
  ASSERT_NE(window, nullptr);
  const auto mnemonics = Mnemonics(*window);
  EXPECT_GE(static_cast<int>(mnemonics.size()), c.leastMnemonics);
  for (const auto& [key, captions] : mnemonics)
    EXPECT_EQ(captions.size(), 1) << key.toString().toStdString() << ": " << captions.join(" | ").toStdString();
}

class MnemonicTest : public testing::TestWithParam<WindowCase> {};

TEST_P(MnemonicTest, every_alt_key_of_a_window_belongs_to_one_control) { ExpectOneControlPerAltKey(GetParam()); }

// The German captions choose their own Alt keys: one control per key there too.
TEST_P(MnemonicTest, every_alt_key_of_the_german_window_belongs_to_one_control) {
  const Translations german{QLocale(QStringLiteral("de_DE"))};
  ASSERT_EQ(german.language(), QStringLiteral("de"));
  ExpectOneControlPerAltKey(GetParam());
}

INSTANTIATE_TEST_SUITE_P(
    Windows, MnemonicTest,
    testing::Values(WindowCase{"main_window", [](AppUnderTest& app) -> QWidget* { return &app.window(); }, 15},
                    WindowCase{"wizard", OpenWizard, 15}, WindowCase{"offline_window", OpenOffline, 9},
                    WindowCase{"timeout_dialog", OpenTimeOut, 1}),
    [](const testing::TestParamInfo<WindowCase>& p) { return p.param.name; });

// Every menu item and every button of a window has an Alt key, unique in its
// menu, in English and in German. Two keys stand apart by design: the
// wizard's Finish (Ctrl+Enter, so that no Alt habit writes the device) and
// the connect's Cancel (Escape, as in a dialog).
struct AltKeyCase {
  const char* name;
  std::function<QWidget*(AppUnderTest&)> open;
  const char* language;  // "" English, "de" German
};
void PrintTo(const AltKeyCase& c, std::ostream* os) { ::ntb::test::PrintCase(c, os); }

class AltKeyTest : public testing::TestWithParam<AltKeyCase> {};

TEST_P(AltKeyTest, every_menu_item_and_button_has_an_alt_key_unique_in_its_menu) {
  const AltKeyCase& c = GetParam();
  std::optional<Translations> german;
  if (std::string(c.language) == "de") german.emplace(QLocale(QStringLiteral("de_DE")));
  AppUnderTest app;
  app.ConnectAndWait();
  QWidget* window = c.open(app);
  ASSERT_NE(window, nullptr);
  std::vector<std::string> without;
  for (QAbstractButton* button : window->findChildren<QAbstractButton*>()) {
    // The slots on the drawing show module names, not captions: Tab and Space reach them.
    if (button->window() != window || button->text().isEmpty() || button->objectName().startsWith("Slot_")) continue;
    const QString name = button->objectName();
    if (name == "FinishButton" || name == "CancelConnect") continue;
    if (QKeySequence::mnemonic(button->text()).isEmpty()) without.push_back(button->text().toStdString());
  }
  for (QMenu* menu : window->findChildren<QMenu*>()) {
    std::map<QKeySequence, QStringList> keys;
    for (QAction* action : menu->actions()) {
      if (action->isSeparator() || action->text().isEmpty()) continue;
      const QKeySequence key = QKeySequence::mnemonic(action->text());
      if (key.isEmpty())
        without.push_back(menu->title().toStdString() + " > " + action->text().toStdString());
      else
        keys[key] << action->text();
    }
    for (const auto& [key, captions] : keys)
      EXPECT_EQ(captions.size(), 1) << menu->title().toStdString() << ": " << captions.join(" | ").toStdString();
  }
  EXPECT_TRUE(without.empty()) << testing::PrintToString(without);
}

INSTANTIATE_TEST_SUITE_P(
    Windows, AltKeyTest,
    testing::Values(AltKeyCase{"main_window", [](AppUnderTest& app) -> QWidget* { return &app.window(); }, ""},
                    AltKeyCase{"main_window_german", [](AppUnderTest& app) -> QWidget* { return &app.window(); }, "de"},
                    AltKeyCase{"wizard", OpenWizard, ""}, AltKeyCase{"wizard_german", OpenWizard, "de"},
                    AltKeyCase{"offline_window", OpenOffline, ""},
                    AltKeyCase{"offline_window_german", OpenOffline, "de"},
                    AltKeyCase{"timeout_dialog", OpenTimeOut, ""},
                    AltKeyCase{"timeout_dialog_german", OpenTimeOut, "de"}),
    [](const testing::TestParamInfo<AltKeyCase>& p) { return std::string(p.param.name); });

TEST(MenuBarKeyTest, alt_f_opens_the_file_menu) {
  AppUnderTest app;
  app.ConnectAndWait();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&app.window()));
  QTest::keyClick(&app.window(), Qt::Key_F, Qt::AltModifier);
  auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(menu->title(), "&File");
  // The off-line option kept its state: Alt+F did not reach it.
  EXPECT_FALSE(app.Find<QRadioButton>("OnOffline_1")->isChecked());
  menu->close();
}

// ---- Escape and Enter in each dialog ------------------------------------------

struct EscapeCase {
  const char* name;
  std::function<QWidget*(AppUnderTest&)> open;
};
void PrintTo(const EscapeCase& c, std::ostream* os) { ::ntb::test::PrintCase(c, os); }

class EscapeTest : public testing::TestWithParam<EscapeCase> {};

TEST_P(EscapeTest, escape_closes_the_window_as_its_close_box_does) {
  AppUnderTest app;
  QPointer<QWidget> window = GetParam().open(app);
  ASSERT_TRUE(window);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window.data()));
  window->activateWindow();
  QWidget* target = window->focusWidget() ? window->focusWidget() : window.data();
  QTest::keyClick(target, Qt::Key_Escape);
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(!window || !window->isVisible());
}

QWidget* OpenViewer(AppUnderTest& app, const char* button, QWidget* (EdsWizard::*viewer)() const) {
  auto* wizard = static_cast<EdsWizard*>(OpenWizard(app));
  if (!wizard) return nullptr;
  QTest::mouseClick(wizard->findChild<QPushButton*>(button), Qt::LeftButton);
  return (wizard->*viewer)();
}

INSTANTIATE_TEST_SUITE_P(
    Windows, EscapeTest,
    testing::Values(EscapeCase{"wizard", OpenWizard}, EscapeCase{"timeout_dialog", OpenTimeOut},
                    EscapeCase{"pdo_viewer",
                               [](AppUnderTest& app) {
                                 return OpenViewer(app, "ShowSettingResult", &EdsWizard::pdoViewer);
                               }},
                    EscapeCase{"object_viewer",
                               [](AppUnderTest& app) {
                                 return OpenViewer(app, "ShowObjDictionary", &EdsWizard::objectViewer);
                               }},
                    EscapeCase{"module_viewer",
                               [](AppUnderTest& app) {
                                 return OpenViewer(app, "ShowVsio", &EdsWizard::moduleViewer);
                               }},
                    EscapeCase{"about_window",
                               [](AppUnderTest& app) {
                                 app.Find<QAction>("About")->trigger();
                                 return OpenTopLevel("ntb::ui::AboutWindow");
                               }}),
    [](const testing::TestParamInfo<EscapeCase>& p) { return p.param.name; });

TEST(EnterTest, enter_in_the_timeout_box_presses_ok) {
  AppUnderTest app;
  QPointer<QWidget> dialog = OpenTimeOut(app);
  ASSERT_TRUE(dialog);
  auto* box = static_cast<TimeOutDialog*>(dialog.data())->valueBox();
  box->setText("1500");
  QTest::keyClick(box, Qt::Key_Return);
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(app.session().responseTimeout, 1500);
  EXPECT_FALSE(dialog);
}

// Enter in a box of the off-line window presses no button: "Save Setting"
// (which replaces the loaded configuration and closes the window) takes an
// explicit press; the window stays with what was typed.
TEST(EnterTest, enter_in_the_offline_node_id_box_keeps_the_window_open_with_what_was_typed) {
  AppUnderTest app;
  QPointer<QWidget> offline = OpenOffline(app);
  ASSERT_TRUE(offline);
  auto* nodeId = offline->findChild<QLineEdit*>("CANNodeId");
  nodeId->setText("12");
  offline->findChild<QComboBox*>("CANBaudrate")->setCurrentIndex(3);
  for (QPushButton* button : offline->findChildren<QPushButton*>())
    EXPECT_FALSE(button->isDefault() || button->autoDefault()) << button->objectName().toStdString();
  QTest::keyClick(nodeId, Qt::Key_Return);
  QApplication::processEvents();
  EXPECT_TRUE(app.messages.shown.empty());
  EXPECT_FALSE(app.session().model.configurationLoaded);
  ASSERT_TRUE(offline && offline->isVisible());
  EXPECT_EQ(nodeId->text(), "12");
  // The explicit press saves.
  QTest::mouseClick(offline->findChild<QPushButton*>("SetExit"), Qt::LeftButton);
  QApplication::processEvents();
  EXPECT_TRUE(app.session().model.configurationLoaded);
  EXPECT_EQ(app.session().model.nodeId, 12);
}

// Writing the device takes an explicit press of Finish: Enter in any text
// field of the wizard presses nothing, whatever the user typed.
TEST(EnterTest, enter_in_a_wizard_text_field_downloads_nothing_and_space_on_finish_does) {
  ntb::test::TemporaryFolder folder;
  AppUnderTest app;
  QPointer<EdsWizard> wizard = static_cast<EdsWizard*>(OpenWizard(app));
  ASSERT_TRUE(wizard);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(wizard.data()));
  wizard->SetEdsFolder(folder.path());
  const std::filesystem::path eds = folder.path() / "COPn32.eds";
  wizard->findChild<QLineEdit*>("EDSInfo_0")->setText("Line 3 I/O");
  app.messages.shown.clear();  // the connect's notice
  for (QPushButton* button : wizard->findChildren<QPushButton*>())
    EXPECT_FALSE(button->isDefault() || button->autoDefault()) << button->objectName().toStdString();
  int fields = 0;
  for (const bool heartbeat : {false, true}) {
    wizard->findChild<QRadioButton*>(heartbeat ? "ErrControl_1" : "ErrControl_0")->setChecked(true);
    for (QLineEdit* field : wizard->findChildren<QLineEdit*>()) {
      if (!field->isVisible() || field->isReadOnly()) continue;
      ++fields;
      field->setFocus();
      for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter}) QTest::keyClick(field, key);
      app.WaitUntilIdle();
      EXPECT_TRUE(wizard && wizard->isVisible()) << field->objectName().toStdString();
      if (!wizard) return;
      EXPECT_FALSE(wizard->downloaded()) << field->objectName().toStdString();
      EXPECT_FALSE(std::filesystem::exists(eds)) << field->objectName().toStdString();
    }
  }
  EXPECT_GE(fields, 6);  // two texts, SYNC, guard time, life factor, heartbeat time
  EXPECT_TRUE(app.messages.shown.empty());
  // The explicit press downloads and writes the file.
  auto* finish = wizard->findChild<QPushButton*>("FinishButton");
  finish->setFocus();
  QTest::keyClick(finish, Qt::Key_Space);
  app.WaitUntilIdle();
  QApplication::processEvents();
  EXPECT_TRUE(std::filesystem::exists(eds));
}

// Finish has no Alt key (Alt+F is the main window's File menu); Ctrl+Enter,
// from the main keyboard or the keypad, presses it.
struct FinishKeyCase {
  const char* name;
  Qt::Key key;
  Qt::KeyboardModifiers modifiers;
};

void PrintTo(const FinishKeyCase& c, std::ostream* os) { ::ntb::test::PrintCase(c, os); }

class FinishKeyTest : public testing::TestWithParam<FinishKeyCase> {};

TEST_P(FinishKeyTest, ctrl_enter_presses_finish_which_has_no_alt_key) {
  ntb::test::TemporaryFolder folder;
  AppUnderTest app;
  QPointer<EdsWizard> wizard = static_cast<EdsWizard*>(OpenWizard(app));
  ASSERT_TRUE(wizard);
  ASSERT_TRUE(QTest::qWaitForWindowActive(wizard.data()));
  wizard->SetEdsFolder(folder.path());
  auto* finish = wizard->findChild<QPushButton*>("FinishButton");
  EXPECT_TRUE(QKeySequence::mnemonic(finish->text()).isEmpty()) << finish->text().toStdString();
  EXPECT_TRUE(finish->toolTip().contains("Ctrl+Enter")) << finish->toolTip().toStdString();
  auto* description = wizard->findChild<QLineEdit*>("EDSInfo_0");
  description->setFocus();
  QTest::keyClick(description, GetParam().key, GetParam().modifiers);
  app.WaitUntilIdle();
  QApplication::processEvents();
  EXPECT_TRUE(std::filesystem::exists(folder.path() / "COPn32.eds"));
  EXPECT_TRUE(!wizard || !wizard->isVisible());
}

INSTANTIATE_TEST_SUITE_P(
    Keys, FinishKeyTest,
    testing::Values(FinishKeyCase{"ctrl_return", Qt::Key_Return, Qt::ControlModifier},
                    FinishKeyCase{"ctrl_keypad_enter", Qt::Key_Enter, Qt::ControlModifier | Qt::KeypadModifier}),
    [](const testing::TestParamInfo<FinishKeyCase>& p) { return p.param.name; });

// ---- keys that must never write the device or drop what was typed ------------

// What the user typed or chose in `window`'s boxes and lists, shown or not.
QStringList TypedEntries(QWidget& window) {
  QStringList entries;
  for (QLineEdit* box : window.findChildren<QLineEdit*>())
    if (box->window() == &window && !box->isReadOnly()) entries << box->objectName() + "=" + box->text();
  for (QComboBox* list : window.findChildren<QComboBox*>())
    if (list->window() == &window) entries << list->objectName() + "=" + list->currentText();
  return entries;
}

std::vector<std::uint8_t> EepromBytes(const AppUnderTest& app) {
  const auto image = app.eeprom.image();
  return {image.begin(), image.end()};
}

// A window opened from a connected main window, with entries typed into it
// and not yet applied (nothing pressed that takes them).
struct TypedWindowCase {
  const char* name;
  std::function<QWidget*(AppUnderTest&)> open;
  // Where Enter in a box is that box's confirmation (the time-out dialog's one
  // value): the typed value took effect. None: Enter must leave the window open.
  std::function<bool(AppUnderTest&)> enterApplied;
};

QWidget* MainWindowWithChoicesNotSet(AppUnderTest& app) {
  app.PressSlot(1);  // 43105RC
  app.ChooseAnother(0);
  return &app.window();
}

QWidget* WizardWithEntries(AppUnderTest& app) {
  QWidget* wizard = OpenWizard(app);
  if (!wizard) return nullptr;
  wizard->findChild<QLineEdit*>("EDSInfo_0")->setText("Line 3 I/O");
  wizard->findChild<QLineEdit*>("SYNC_t")->setText("100");
  return wizard;
}

QWidget* OfflineWithModuleTyped(AppUnderTest& app) {
  auto* offline = static_cast<OfflineWindow*>(OpenOffline(app));
  if (!offline) return nullptr;
  offline->findChild<QLineEdit*>("CANNodeId")->setText("12");
  offline->findChild<QComboBox*>("CANBaudrate")->setCurrentIndex(3);
  QTest::mousePress(offline->deviceView()->slotButton(0), Qt::LeftButton);
  QTest::mouseRelease(offline->deviceView()->slotButton(0), Qt::LeftButton);
  offline->findChild<QComboBox*>("ModuleSelect")->setEditText("4022");
  return offline;
}

QWidget* TimeOutWithValueTyped(AppUnderTest& app) {
  auto* dialog = static_cast<TimeOutDialog*>(OpenTimeOut(app));
  if (dialog) dialog->valueBox()->setText("1500");
  return dialog;
}

const std::vector<TypedWindowCase>& TypedWindows() {
  static const std::vector<TypedWindowCase> cases = {
      {"main_window", MainWindowWithChoicesNotSet, nullptr},
      {"wizard", WizardWithEntries, nullptr},
      {"offline_window", OfflineWithModuleTyped, nullptr},
      {"timeout_dialog", TimeOutWithValueTyped,
       [](AppUnderTest& app) { return app.session().responseTimeout == 1500; }},
  };
  return cases;
}

// Closes the windows a key opened (a menu, a viewer, About), keeping `keep`.
void CloseOpenedWindows(AppUnderTest& app, QWidget* keep) {
  while (QWidget* popup = QApplication::activePopupWidget()) popup->close();
  for (QWidget* window : QApplication::topLevelWidgets())
    if (window != &app.window() && window != keep && window->isVisible()) window->close();
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void PrintTo(const TypedWindowCase& c, std::ostream* os) { ::ntb::test::PrintCase(c, os); }

class MainMenuKeyTest : public testing::TestWithParam<std::tuple<TypedWindowCase, bool>> {};

// The habit of the main window's Alt keys (Alt+F for File...) in any other
// window: nothing is written to the device, nothing closes, nothing typed goes.
TEST_P(MainMenuKeyTest, the_alt_keys_of_the_main_menus_write_nothing_close_nothing_and_keep_what_was_typed) {
  const auto& [windowCase, german] = GetParam();
  std::optional<Translations> translations;
  if (german) translations.emplace(QLocale(QStringLiteral("de_DE")));
  ntb::test::TemporaryFolder folder;
  AppUnderTest app;
  app.session().edsFolder = folder.path();
  app.ConnectAndWait();
  std::vector<QKeyCombination> keys;
  for (QAction* menu : app.window().menuBar()->actions())
    if (const QKeySequence key = QKeySequence::mnemonic(menu->text()); !key.isEmpty()) keys.push_back(key[0]);
  ASSERT_EQ(keys.size(), 6u);  // File, Parameter, Hardware, View, Help, About
  QPointer<QWidget> window = windowCase.open(app);
  ASSERT_TRUE(window);
  app.messages.shown.clear();  // the connect's notice
  const std::vector<std::uint8_t> eeprom = EepromBytes(app);
  const QStringList typed = TypedEntries(*window);
  const bool loaded = app.session().configurationLoaded();
  for (const QKeyCombination key : keys) {
    const std::string name = QKeySequence(key).toString().toStdString();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.data())) << name;
    QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : window.data();
    // The chord alone, as a mnemonic or shortcut sees it: whether a text field
    // takes Alt+letter as text differs between platforms and is not the point.
    QTest::sendKeyEvent(QTest::Press, target, key.key(), QString(), key.keyboardModifiers());
    QTest::sendKeyEvent(QTest::Release, target, key.key(), QString(), key.keyboardModifiers());
    QApplication::processEvents();
    app.WaitUntilIdle();
    CloseOpenedWindows(app, window);
    ASSERT_TRUE(window && window->isVisible()) << name;
    EXPECT_EQ(EepromBytes(app), eeprom) << name;
    EXPECT_EQ(TypedEntries(*window), typed) << name;
    EXPECT_EQ(app.session().configurationLoaded(), loaded) << name;
    EXPECT_TRUE(std::filesystem::is_empty(folder.path())) << name;
    EXPECT_TRUE(app.messages.shown.empty()) << name;
  }
}

INSTANTIATE_TEST_SUITE_P(Windows, MainMenuKeyTest, testing::Combine(testing::ValuesIn(TypedWindows()), testing::Bool()),
                         [](const testing::TestParamInfo<std::tuple<TypedWindowCase, bool>>& p) {
                           return std::string(std::get<0>(p.param).name) + (std::get<1>(p.param) ? "_german" : "_english");
                         });

class EnterKeyTest : public testing::TestWithParam<TypedWindowCase> {};

// Enter (main keyboard and keypad) in every box and list of a window presses
// no button that writes or closes: the device is not written and what was
// typed stays, or is applied where Enter is how a value is given.
TEST_P(EnterKeyTest, enter_in_every_box_and_list_writes_nothing_and_loses_nothing_typed) {
  ntb::test::TemporaryFolder folder;
  AppUnderTest app;
  app.session().edsFolder = folder.path();
  app.ConnectAndWait();
  QPointer<QWidget> window = GetParam().open(app);
  ASSERT_TRUE(window);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window.data()));
  app.messages.shown.clear();
  const std::vector<std::uint8_t> eeprom = EepromBytes(app);
  const QStringList typed = TypedEntries(*window);
  std::vector<QPointer<QWidget>> fields;
  for (QWidget* widget : window->findChildren<QWidget*>()) {
    if (widget->window() != window || !widget->isVisible() || !widget->isEnabled()) continue;
    auto* box = qobject_cast<QLineEdit*>(widget);
    const bool inList = box && qobject_cast<QComboBox*>(box->parentWidget());
    if ((box && !box->isReadOnly() && !inList) || qobject_cast<QComboBox*>(widget)) fields.emplace_back(widget);
  }
  ASSERT_FALSE(fields.empty());
  int pressed = 0;
  for (const QPointer<QWidget>& field : fields) {
    if (!window || !window->isVisible()) break;
    if (!field || !field->isVisible()) continue;
    const std::string name = field->objectName().toStdString();
    for (const auto& [key, modifiers] : {std::pair{Qt::Key_Return, Qt::KeyboardModifiers()},
                                         std::pair{Qt::Key_Enter, Qt::KeyboardModifiers(Qt::KeypadModifier)}}) {
      if (!window || !window->isVisible() || !field->isVisible()) break;
      window->activateWindow();
      field->setFocus();
      QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : field.data(), key, modifiers);
      ++pressed;
      QApplication::processEvents();
      app.WaitUntilIdle();
      CloseOpenedWindows(app, window);
      EXPECT_EQ(EepromBytes(app), eeprom) << name;
      EXPECT_TRUE(std::filesystem::is_empty(folder.path())) << name;
      if (window && window->isVisible()) {
        EXPECT_EQ(TypedEntries(*window), typed) << name;
      } else {
        ASSERT_TRUE(GetParam().enterApplied) << name << ": Enter closed the window";
        EXPECT_TRUE(GetParam().enterApplied(app)) << name << ": closed without taking the typed value";
      }
    }
  }
  EXPECT_GT(pressed, 0);
  EXPECT_TRUE(app.messages.shown.empty());
}

INSTANTIATE_TEST_SUITE_P(Windows, EnterKeyTest, testing::ValuesIn(TypedWindows()),
                         [](const testing::TestParamInfo<TypedWindowCase>& p) { return p.param.name; });

TEST(EnterTest, enter_in_the_about_window_presses_ok) {
  AppUnderTest app;
  app.Find<QAction>("About")->trigger();
  QPointer<QWidget> about = OpenTopLevel("ntb::ui::AboutWindow");
  ASSERT_TRUE(about);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(about.data()));
  QTest::keyClick(about.data(), Qt::Key_Return);
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(!about || !about->isVisible());
}

// ---- hover and focus --------------------------------------------------------

TEST(HoverFocusTest, hovering_a_slot_previews_it_and_keeps_the_focus_in_the_port_box) {
  AppUnderTest app;
  app.ConnectAndWait();
  auto* port = app.Find<QComboBox>("ComPort");
  port->setFocus();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&app.window()));
  QWidget* typing = QApplication::focusWidget();
  ASSERT_NE(typing, nullptr);
  app.HoverSlot(1);
  EXPECT_EQ(app.session().selection.hovered(), 1);  // previewed
  EXPECT_EQ(QApplication::focusWidget(), typing);
  // What the user types next still reaches the port box.
  port->lineEdit()->clear();
  QTest::keyClicks(QApplication::focusWidget(), "COM7");
  EXPECT_EQ(port->currentText(), "COM7");
}

TEST(HoverFocusTest, hovering_a_slot_in_the_offline_window_keeps_the_focus_in_the_node_id_box) {
  AppUnderTest app;
  QPointer<QWidget> offline = OpenOffline(app);
  ASSERT_TRUE(offline);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(offline.data()));
  auto* nodeId = offline->findChild<QLineEdit*>("CANNodeId");
  nodeId->setFocus();
  QTest::mouseMove(static_cast<OfflineWindow*>(offline.data())->deviceView()->slotButton(0));
  EXPECT_EQ(offline->focusWidget(), nodeId);
  QTest::keyClicks(offline->focusWidget(), "42");
  EXPECT_EQ(nodeId->text(), "42");
}

// ---- Tab ----------------------------------------------------------------------

// Tab from a window's first control reaches every control in reading order:
// top to bottom, left to right, the chosen slot's module texts and channel
// lists right after that slot.
struct TabCase {
  const char* name;
  std::function<QWidget*(AppUnderTest&)> open;  // the window, in the state to read
  std::vector<std::string> order;               // object names, from the first control on
};
void PrintTo(const TabCase& c, std::ostream* os) { ::ntb::test::PrintCase(c, os); }

std::vector<TabCase> TabCases() {
  std::vector<std::string> slotChosen = {"CANBaud", "FirmwareVer", "CANNodeId", "Slot_0", "Slot_1", "ModuleTypeText",
                                         "ChannelNumberText"};
  for (int ch = 0; ch < 8; ++ch) slotChosen.push_back("ChannelValue_" + std::to_string(ch));
  // The lock options are one stop, at the option chosen (the device's setting is locked).
  for (const char* name : {"SettingParameter", "Slot_2", "EEP_Save_0", "OnOffline_0", "ComPort", "RescanPorts",
                           "Connect", "CommunicationState", "WriteEDS", "EixtProgram", "CANBaud"})
    slotChosen.emplace_back(name);
  return {
      {"main_window_before_a_connect",
       [](AppUnderTest& app) -> QWidget* { return &app.window(); },
       {"CANBaud", "FirmwareVer", "CANNodeId", "OnOffline_0", "ComPort", "RescanPorts", "Connect",
        "CommunicationState", "WriteEDS", "EixtProgram", "CANBaud"}},
      {"main_window_with_slot_1_chosen",
       [](AppUnderTest& app) -> QWidget* {
         app.ConnectAndWait();
         app.PressSlot(1);  // 43105RC: eight lists, no channel mode
         return &app.window();
       },
       slotChosen},
  };
}

class TabOrderTest : public testing::TestWithParam<TabCase> {};

TEST_P(TabOrderTest, tab_follows_the_reading_order_of_the_window) {
  const TabCase& c = GetParam();
  AppUnderTest app;
  QWidget* window = c.open(app);
  ASSERT_NE(window, nullptr);
  window->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window));
  QWidget* first = window->findChild<QWidget*>(QString::fromStdString(c.order.front()));
  ASSERT_NE(first, nullptr);
  first->setFocus(Qt::TabFocusReason);
  std::vector<std::string> reached = {c.order.front()};
  for (std::size_t i = 1; i < c.order.size(); ++i) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    reached.push_back(QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString() : "");
  }
  EXPECT_EQ(reached, c.order);
}

INSTANTIATE_TEST_SUITE_P(Windows, TabOrderTest, testing::ValuesIn(TabCases()),
                         [](const testing::TestParamInfo<TabCase>& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace ntb::ui::test
