// The windows in the language of the locale: German with the German
// catalogue, the texts exactly as written under English and the C locale;
// the device texts the windows take from the core (status, progress steps,
// link failures) as well.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenuBar>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStringList>
#include <QTabBar>
#include <QTableWidget>
#include <QTest>
#include <array>
#include <memory>
#include <string>

#include "case_name.h"
#include "ntb/config/offline_setup.h"
#include "ntb/ui/link/link_runner.h"
#include "ntb/ui/viewers/module_viewer.h"
#include "ntb/ui/viewers/object_viewer.h"
#include "ntb/ui/dialogs/offline_window.h"
#include "ntb/ui/dialogs/timeout_dialog.h"
#include "ntb/ui/texts/translations.h"
#include "ui_test_support.h"

namespace ntb::ui::test {
namespace {

// One row per locale: what Translations must report as its language, then the texts the menus,
// buttons, frames, dialogs and questions must show under that locale. Each is compared exactly,
// mnemonic ampersands included.
struct LanguageCase {
  const char* locale;
  const char* language;  // of the catalogue installed; "" for none
  // Compared as whole lists against the menu bar's and the File menu's non-separator actions, so
  // the sizes 6 and 10 must equal the number of those actions. One more or one fewer item fails
  // the test.
  std::array<const char*, 6> menus;
  std::array<const char*, 10> fileMenu;
  const char* connectButton;
  const char* communicationFrame;
  const char* timeOutTitle;
  const char* timeOutCaption;
  const char* exitTitle;
  const char* exitQuestion;
  const char* offlineTitle;
  const char* offlineQuestion;
};

// The locale is left empty here and filled in by In, so one table serves "C", "en_US" and "en_GB".
// An empty language means Translations installs no catalogue.
constexpr LanguageCase kEnglish = {
    "", "",
    {"&File", "&Parameter", "Hard&ware", "&View", "&Help", "&About"},
    {"&New Configuration...", "&Open Configuration...", "&Save Configuration", "Save Configuration &As...",
     "&Download Configuration File...", "Save De&vice Configuration...", "Co&mpare Device with File...",
     "&Export I/O Map...", "&Recent Configurations", "E&xit"},
    "&Connect", "Communication", "TimeOut Setting", "&Input TimeOut Value (1 to 32767 ms)", "Exit Query",
    "Are you sure to exit this program?", "Off-line Setting", "Off-line parameters do not save, are you sure to exit?"};

// German texts are UTF-8 literals (ö, Ü, ä). They only compare equal after QString::fromUtf8,
// which is why every expected text below goes through it.
constexpr LanguageCase kGerman = {
    "", "de",
    {"&Datei", "&Parameter", "&Hardware", "&Ansicht", "Hi&lfe", "&Über"},
    {"&Neue Konfiguration...", "Konfiguration ö&ffnen...", "Konfiguration &speichern",
     "Konfiguration speichern &unter...", "Konfigurationsdatei ins Gerät &laden...",
     "&Gerätekonfiguration speichern...", "Gerät mit Datei &vergleichen...",
     "E/A-Zuordnung &exportieren...", "&Zuletzt geöffnete Konfigurationen",
     "&Beenden"},
    "&Verbinden", "Kommunikation", "Timeout-Einstellung", "&Timeout-Wert eingeben (1 bis 32767 ms)",
    "Beenden bestätigen", "Möchten Sie das Programm wirklich beenden?", "Offline-Einstellung",
    "Die Offline-Parameter werden nicht gespeichert. Wirklich beenden?"};

// Takes the table by value and sets only its locale. For example, In("de_AT", kGerman) yields the
// German texts tagged "de_AT", and kGerman itself stays unchanged.
LanguageCase In(const char* locale, LanguageCase texts) {
  texts.locale = locale;
  return texts;
}

// Separators are skipped so that the dividing lines in the File menu do not count towards the ten
// expected items.
QStringList Texts(const QList<QAction*>& actions) {
  QStringList texts;
  for (const QAction* action : actions)
    if (!action->isSeparator()) texts << action->text();
  return texts;
}

template <std::size_t N>
QStringList Texts(const std::array<const char*, N>& texts) {
  QStringList list;
  for (const char* text : texts) list << QString::fromUtf8(text);
  return list;
}

// Prints only the locale, so a failing case is named by its locale rather than by its many texts.
void PrintTo(const LanguageCase& c, std::ostream* os) { *os << ntb::test::CaseWords(c.locale); }

class LanguageTest : public testing::TestWithParam<LanguageCase> {};

TEST_P(LanguageTest, menus_panels_dialogs_and_questions_speak_the_language_of_the_locale) {
  const LanguageCase& c = GetParam();
  // Built before AppUnderTest, so the main window and its dialogs are created while this object is
  // alive. It lives until the end of the test body.
  const Translations translations{QLocale(QString::fromLatin1(c.locale))};
  EXPECT_EQ(translations.language(), QString::fromLatin1(c.language));
  AppUnderTest app;

  EXPECT_EQ(Texts(app.window().menuBar()->actions()), Texts(c.menus));
  EXPECT_EQ(Texts(app.Find<QMenu>("File")->actions()), Texts(c.fileMenu));
  EXPECT_EQ(app.Find<QAbstractButton>("Connect")->text(), QString::fromUtf8(c.connectButton));
  EXPECT_EQ(app.Find<QGroupBox>("CommunicationRegion")->title(), QString::fromUtf8(c.communicationFrame));

  app.Find<QAction>("TimeOutSetting")->trigger();
  // The dialog is found among the top-level widgets by type and visibility. If several visible
  // ones exist, the last one found is kept.
  TimeOutDialog* timeOut = nullptr;
  for (QWidget* window : QApplication::topLevelWidgets())
    if (auto* dialog = qobject_cast<TimeOutDialog*>(window); dialog && dialog->isVisible()) timeOut = dialog;
  ASSERT_NE(timeOut, nullptr);
  EXPECT_EQ(timeOut->windowTitle(), QString::fromUtf8(c.timeOutTitle));
  EXPECT_EQ(timeOut->findChild<QLabel*>("Label1")->text(), QString::fromUtf8(c.timeOutCaption));
  timeOut->close();

  // The exit query comes when something would be lost: choices not Set.
  app.ConnectAndWait();
  // Pressing slot 1 and then changing channel 0 to another entry leaves a choice that has not been
  // Set, which is what makes closing ask first.
  app.PressSlot(1);
  app.ChooseAnother(0);
  // Answering Cancel to the save question makes close() return false. Exactly one question has
  // been asked at that point.
  app.messages.saveAnswers = {SaveAnswer::Cancel};
  EXPECT_FALSE(app.window().close());
  ASSERT_EQ(app.messages.asked.size(), 1u);
  EXPECT_EQ(app.messages.asked[0].title, QString::fromUtf8(c.exitTitle));
  // Only the end of the text is compared: the question follows a blank line after some leading
  // text. On failure the whole text is printed.
  EXPECT_TRUE(app.messages.asked[0].text.endsWith("\n\n" + QString::fromUtf8(c.exitQuestion)))
      << app.messages.asked[0].text.toStdString();

  app.messages.saveAnswers = {SaveAnswer::Discard};  // switching off-line drops the choices
  QTest::mouseClick(app.Find<QRadioButton>("OnOffline_1"), Qt::LeftButton);
  QPointer<OfflineWindow> offline = app.window().offlineWindow();
  ASSERT_TRUE(offline);
  EXPECT_EQ(offline->windowTitle(), QString::fromUtf8(c.offlineTitle));
  // Answers the yes/no question asked on closing the off-line window. The save queue is already
  // empty by now.
  app.messages.answers = {false};  // Cancel to the off-line question
  EXPECT_FALSE(app.window().close());
  // Three questions in order: the exit query (0), the save question raised by switching off-line
  // and answered Discard (1), and the off-line question (2).
  ASSERT_EQ(app.messages.asked.size(), 3u);
  EXPECT_EQ(app.messages.asked[2].text, QString::fromUtf8(c.offlineQuestion));
}

INSTANTIATE_TEST_SUITE_P(Locales, LanguageTest,
                         testing::Values(In("C", kEnglish), In("en_US", kEnglish), In("en_GB", kEnglish),
                                         In("de_DE", kGerman), In("de_AT", kGerman), In("de_CH", kGerman)),
                         [](const testing::TestParamInfo<LanguageCase>& locale) {
                           return ntb::test::CaseName(locale.param.locale);
                         });

// Every text of the main window (captions, titles, tool tips, menu items) and
// of the off-line window, as the user sees them.
QStringList VisibleTexts(const QWidget& root) {
  // Texts are collected in the order of findChildren, so two windows built the same way give lists
  // that line up index by index. Empty strings are dropped at the end; this can shift the
  // alignment, which is why the German test first asserts equal sizes.
  QStringList texts{root.windowTitle()};
  for (const QWidget* widget : root.findChildren<QWidget*>()) {
    texts << widget->toolTip() << widget->accessibleName();
    if (const auto* button = qobject_cast<const QAbstractButton*>(widget)) texts << button->text();
    if (const auto* label = qobject_cast<const QLabel*>(widget)) texts << label->text();
    if (const auto* frame = qobject_cast<const QGroupBox*>(widget)) texts << frame->title();
  }
  for (const QAction* action : root.findChildren<QAction*>()) texts << action->text() << action->toolTip();
  texts.removeAll(QString());
  return texts;
}

QStringList MainAndOfflineTexts() {
  // Each call builds and closes a fresh app, so texts collected before and after a Translations is
  // created come from separate windows.
  AppUnderTest app;
  QStringList texts = VisibleTexts(app.window());
  QTest::mouseClick(app.Find<QRadioButton>("OnOffline_1"), Qt::LeftButton);
  if (app.window().offlineWindow()) texts << VisibleTexts(*app.window().offlineWindow());
  // Says yes to any question raised on closing, so close() goes through and the app is torn down
  // cleanly.
  app.messages.defaultAnswer = true;
  app.window().close();
  return texts;
}

class EnglishLocaleTest : public testing::TestWithParam<const char*> {};

TEST_P(EnglishLocaleTest, leaves_every_text_of_the_windows_as_written) {
  // Collected before any Translations exists, giving the texts as written in the code.
  const QStringList written = MainAndOfflineTexts();
  // Guards against two empty or nearly empty lists comparing equal and passing trivially.
  ASSERT_GT(written.size(), 40);
  const Translations translations{QLocale(QString::fromLatin1(GetParam()))};
  EXPECT_EQ(MainAndOfflineTexts(), written);
}

INSTANTIATE_TEST_SUITE_P(Locales, EnglishLocaleTest, testing::Values("C", "en_US", "en_GB"),
                         [](const testing::TestParamInfo<const char*>& locale) { return ntb::test::CaseName(locale.param); });

TEST(GermanLocaleTest, translates_the_captions_of_the_windows_that_english_shows) {
  const QStringList written = MainAndOfflineTexts();
  const Translations translations{QLocale(QStringLiteral("de_DE"))};
  const QStringList german = MainAndOfflineTexts();
  ASSERT_EQ(german.size(), written.size());
  // Names and terms that German keeps as they are.
  const QStringList same = {"&Parameter", "Parameter", "&Hardware", "Hardware", "S&tatus:", "Label1"};
  QStringList untranslated;
  // A text counts as untranslated only if it is unchanged at the same index, is not in the kept
  // list, and has three lowercase letters in a row. So "CAN" or "DI/DO" pass unchanged, while
  // "Connect" left as is would be reported.
  for (qsizetype i = 0; i < written.size(); ++i)
    if (german[i] == written[i] && !same.contains(written[i]) && written[i].contains(QRegularExpression("[a-z]{3}")))
      untranslated << written[i];
  EXPECT_TRUE(untranslated.isEmpty()) << untranslated.join(" | ").toStdString();
}

// What the windows show of the device link: the status after a connect, the
// steps under the progress bar during it (each once, in order), and the box
// and status of a connect to a device that never answers.
struct LinkTexts {
  // Left empty if the connect does not end in exactly one message box.
  QString connectedStatus;
  QStringList connectSteps;
  QString timeOutTitle;
  QString timeOutText;
  QString timeOutStatus;
};

// The first app sits in its own block, so it is destroyed before the second one is built. The
// spy's first argument of each progressed signal is the step text; repeats are dropped, keeping
// the first occurrence in order.
LinkTexts ShownLinkTexts() {
  LinkTexts texts;
  {
    AppUnderTest app;
    QSignalSpy progress(&app.session().runner, &LinkRunner::progressed);
    app.ConnectAndWait();
    texts.connectedStatus = app.Status();
    for (const QList<QVariant>& report : progress)
      if (!texts.connectSteps.contains(report[0].toString())) texts.connectSteps << report[0].toString();
  }
  ntbsim::Options silent;
  // With the simulator stopping after zero commands the device never answers, so the connect ends
  // in the time-out box and status.
  silent.faults.stopAfterCommands = 0;
  AppUnderTest app(FourSlotMixed(), silent);
  app.ConnectAndWait();
  // The title and text are taken only when exactly one box was shown; otherwise both stay empty.
  if (app.messages.shown.size() == 1) {
    texts.timeOutTitle = app.messages.shown[0].title;
    texts.timeOutText = app.messages.shown[0].text;
  }
  texts.timeOutStatus = app.Status();
  return texts;
}

TEST_P(EnglishLocaleTest, leaves_the_status_the_progress_steps_and_the_link_failures_as_written) {
  const LinkTexts written = ShownLinkTexts();
  // Pins the English baseline first, so the comparisons below cannot pass with both sides empty.
  ASSERT_EQ(written.connectedStatus, "Waiting for configuration");
  ASSERT_EQ(written.timeOutStatus, "Timeout");
  ASSERT_TRUE(written.connectSteps.contains("Reading block 1")) << written.connectSteps.join(" | ").toStdString();
  const Translations translations{QLocale(QString::fromLatin1(GetParam()))};
  const LinkTexts shown = ShownLinkTexts();
  EXPECT_EQ(shown.connectedStatus, written.connectedStatus);
  EXPECT_EQ(shown.connectSteps, written.connectSteps);
  EXPECT_EQ(shown.timeOutTitle, written.timeOutTitle);
  EXPECT_EQ(shown.timeOutText, written.timeOutText);
  EXPECT_EQ(shown.timeOutStatus, written.timeOutStatus);
}

TEST(GermanLocaleTest, tells_the_status_the_progress_steps_and_a_connect_time_out_in_german) {
  const LinkTexts written = ShownLinkTexts();
  const Translations translations{QLocale(QStringLiteral("de_DE"))};
  const LinkTexts german = ShownLinkTexts();
  EXPECT_EQ(german.connectedStatus, "Warten auf Konfiguration");
  // The same steps, each in German: the block numbers the core put in kept.
  ASSERT_EQ(german.connectSteps.size(), written.connectSteps.size());
  EXPECT_EQ(german.connectSteps.first(), "Verbindung wird hergestellt");
  EXPECT_TRUE(german.connectSteps.contains("Block 1 wird gelesen")) << german.connectSteps.join(" | ").toStdString();
  EXPECT_TRUE(german.connectSteps.contains("Module werden erkannt"));
  EXPECT_EQ(german.connectSteps.last(), "Verbunden");
  // Every step must differ from its English counterpart, not only the four checked by name above.
  for (qsizetype i = 0; i < written.connectSteps.size(); ++i)
    EXPECT_NE(german.connectSteps[i], written.connectSteps[i]);
  // The program's name titles the box in every language.
  EXPECT_EQ(german.timeOutTitle, "NTB-3x60 Configurator");
  EXPECT_EQ(german.timeOutText,
            "Zeitüberschreitung: keine Antwort von /dev/ttySIM0 innerhalb von 300 ms beim Schritt „Verbindung wird "
            "hergestellt“; die gespeicherte Konfiguration des Geräts wurde nicht geändert\n\nPrüfen Sie, ob das "
            "Gerät Spannung hat und sein Kabel an dieser Schnittstelle steckt, oder geben Sie ihm mehr Zeit "
            "(Parameter > Timeout).");
  EXPECT_EQ(german.timeOutStatus, "Zeitüberschreitung");
}

TEST(GermanLocaleTest, names_the_viewer_tabs_and_headings_in_german_and_keeps_object_and_module_names) {
  const Translations translations{QLocale(QStringLiteral("de_DE"))};
  DeviceModel model;
  // Two slots filled from model names "43104" and "4044". The module grid below shows the first
  // name unchanged.
  model.ResetSlots(2);
  SetUpRecordFromModelName(model.slots[0], "43104");
  SetUpRecordFromModelName(model.slots[1], "4044");
  SaveOfflineSetting(model, 5, 3);

  ObjectViewer objects(model);
  const auto* tabs = objects.findChild<QTabBar*>("DeviceObjectTab");
  const auto* grid = objects.findChild<QTableWidget*>("DeviceObjectRecord");
  ASSERT_NE(tabs, nullptr);
  ASSERT_NE(grid, nullptr);
  QStringList tabTexts;
  for (int t = 0; t < tabs->count(); ++t) tabTexts << tabs->tabText(t);
  EXPECT_EQ(tabTexts, (QStringList{"DI/DO-Objekte", "AI/AO-Objekte", "T-4K-Zählerobjekte", "T-4K-PWM-Objekte"}));
  // CiA terms and the object names of the dictionary stay as they are.
  EXPECT_EQ(grid->item(0, 0)->text(), "Index");
  EXPECT_EQ(grid->item(1, 0)->text(), "Beschreibung");
  EXPECT_EQ(grid->item(1, 1)->text(), "Read DI");
  EXPECT_EQ(grid->item(2, 0)->text(), "Sub-Index 0");

  ModuleViewer modules(model);
  const auto* moduleGrid = modules.findChild<QTableWidget*>("ModuleInfoRecord");
  ASSERT_NE(moduleGrid, nullptr);
  QStringList headings;
  // Headings are read from the horizontal header items, one per column.
  for (int c = 0; c < moduleGrid->columnCount(); ++c) headings << moduleGrid->horizontalHeaderItem(c)->text();
  EXPECT_EQ(headings, (QStringList{"Steckplatz-Nr.", "Name", "DO-Kanäle", "AO-Kanäle", "DI-Kanäle", "AI-Kanäle",
                                   "CNT-Kanäle", "PWM-Kanäle"}));
  EXPECT_EQ(moduleGrid->item(0, 1)->text(), "43104");
}

TEST(GermanLocaleTest, warns_of_a_too_large_off_line_node_id_in_german) {
  const Translations translations{QLocale(QStringLiteral("de_DE"))};
  AppUnderTest app;
  QTest::mouseClick(app.Find<QRadioButton>("OnOffline_1"), Qt::LeftButton);
  QPointer<OfflineWindow> offline = app.window().offlineWindow();
  ASSERT_TRUE(offline);
  auto* nodeId = offline->findChild<QLineEdit*>("CANNodeId");
  ASSERT_NE(nodeId, nullptr);
  // One above the largest accepted node ID of 127, so pressing SetExit raises the German warning.
  nodeId->setText("128");
  QTest::mouseClick(offline->findChild<QAbstractButton*>("SetExit"), Qt::LeftButton);
  QApplication::processEvents();
  ASSERT_EQ(app.messages.shown.size(), 1u);
  EXPECT_EQ(app.messages.shown[0].title, "Warnung");
  EXPECT_EQ(app.messages.shown[0].text, "Die CANopen-Node-ID darf nicht größer als 127 sein!");
  // Lets any question on closing be answered yes, so the app closes at the end of the test.
  app.messages.defaultAnswer = true;
  app.window().close();
}

}  // namespace
}  // namespace ntb::ui::test
