// The windows on a laptop screen at the scale this program runs at (1366x768
// logical pixels at 1 and 2, a 1366x768-pixel screen at 1.25 and 1.5): every
// window opens and stays within the screen, content that cannot shrink
// scrolls, every item of every module's channel lists reads in full in the
// closed list and in its popup, and "Set" stands under the lists it stores.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QListView>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTabBar>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <algorithm>
#include <cmath>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "ntb/config/channel_panel.h"
#include "ntb/config/offline_setup.h"
#include "ntb/ui/dialogs/about_window.h"
#include "ntb/ui/dialogs/eds_wizard.h"
#include "ntb/ui/dialogs/offline_window.h"
#include "ntb/ui/drawing/device_view.h"
#include "ntb/ui/dialogs/message_boxes.h"
#include "ntb/ui/texts/ui_texts.h"
#include "ui_test_support.h"

#if !defined(NTB_SCREEN_SCALE) || !defined(NTB_SCREEN_NAME) || !defined(NTB_SCREEN_WIDTH) || !defined(NTB_SCREEN_HEIGHT)
#error "NTB_SCREEN_NAME, NTB_SCREEN_SCALE, NTB_SCREEN_WIDTH and NTB_SCREEN_HEIGHT give the screen the tests run on"
#endif
#define NTB_CONCAT_INNER(a, b) a##b
#define NTB_CONCAT(a, b) NTB_CONCAT_INNER(a, b)
#define LAPTOP_SCREEN NTB_CONCAT(LaptopScreenAtScale, NTB_SCREEN_NAME)

namespace ntb::ui::test {
namespace {

// The width a closed list has for its current text, as the style lays it out.
int TextAreaWidth(const QComboBox& list) {
  QStyleOptionComboBox option;
  option.initFrom(&list);
  option.editable = list.isEditable();
  option.frame = list.hasFrame();
  option.currentText = list.currentText();
  return list.style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, &list).width();
}

QString LongestItem(const QComboBox& list) {
  QString longest;
  for (const QString& item : Items(list))
    if (list.fontMetrics().horizontalAdvance(item) > list.fontMetrics().horizontalAdvance(longest)) longest = item;
  return longest;
}

// Opens the window as the app does: shown, then sized and centred on its screen.
// Waits until the window's geometry has stayed put for a moment: a window
// system applies a resize when it gets to it (under Wine on a busy machine,
// well after the call).
void Settle(const QWidget& window) {
  QRect last = window.frameGeometry();
  QElapsedTimer total;
  total.start();
  QElapsedTimer still;
  still.start();
  while (total.elapsed() < 5000 && still.elapsed() < 250) {
    QTest::qWait(25);
    if (window.frameGeometry() != last) {
      last = window.frameGeometry();
      still.restart();
    }
  }
}

void OpenAsTheAppDoes(MainWindow& window) {
  window.show();
  CentreOnScreen(window);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  Settle(window);
}

testing::AssertionResult FitsTheScreen(const QWidget& window) {
  const QRect area = window.screen()->availableGeometry();
  // The logical size of the screen's pixels at this scale.
  if (std::abs(area.width() * NTB_SCREEN_SCALE - NTB_SCREEN_WIDTH) > NTB_SCREEN_SCALE ||
      std::abs(area.height() * NTB_SCREEN_SCALE - NTB_SCREEN_HEIGHT) > NTB_SCREEN_SCALE)
    return testing::AssertionFailure() << "the screen is " << area.width() << "x" << area.height();
  const QRect frame = window.frameGeometry();
  if (!area.contains(frame))
    return testing::AssertionFailure() << "the window at " << frame.x() << "," << frame.y() << " is " << frame.width()
                                       << "x" << frame.height() << " on a " << area.width() << "x" << area.height()
                                       << " screen";
  return testing::AssertionSuccess();
}

// A configuration file with the models given, up to four.
std::string ConfigurationText(const std::vector<std::string>& models) {
  std::string text = R"({ "slotCount": 4, "nodeId": 5, "baudRate": 125, "modules": [)";
  for (std::size_t i = 0; i < 4; ++i) {
    if (i) text += ", ";
    text += i < models.size() ? "\"" + models[i] + "\"" : std::string("null");
  }
  return text + "] }";
}

// Every list the panel shows: its longest item fits the closed list and the
// open popup; "Set" stands right under the last list.
void ExpectListsReadable(AppUnderTest& app, const std::string& model) {
  int shown = 0;
  const QComboBox* last = nullptr;
  for (std::size_t ch = 0; ch < kPanelChannels; ++ch) {
    auto* list = app.Find<QComboBox>(QStringLiteral("ChannelValue_%1").arg(ch));
    if (!list->isVisible()) continue;
    ++shown;
    last = list;
    const QString longest = LongestItem(*list);
    const int needed = list->fontMetrics().horizontalAdvance(longest);
    EXPECT_LE(needed, TextAreaWidth(*list))
        << model << " CH" << ch << ": \"" << longest.toStdString() << "\" is cut in the closed list";
    // And no wider than that: a list of " 0: DO " is not as wide as one of ranges.
    EXPECT_LE(TextAreaWidth(*list) - needed, 3 * list->fontMetrics().averageCharWidth())
        << model << " CH" << ch << ": the closed list is wider than \"" << longest.toStdString() << "\" needs";
    list->showPopup();
    EXPECT_GE(list->view()->viewport()->width(), list->view()->sizeHintForColumn(0))
        << model << " CH" << ch << ": the open list cuts its items";
    // The open list is as tall as its items (all of them where the style opens
    // lists over the closed one, else as many as it shows at once), not more.
    QStyleOptionComboBox option;
    option.initFrom(list);
    const bool overTheList = list->style()->styleHint(QStyle::SH_ComboBox_Popup, &option, list);
    const int rows = overTheList ? list->count() : std::min(list->count(), list->maxVisibleItems());
    EXPECT_LE(list->view()->window()->height(), (rows + 1) * list->view()->sizeHintForRow(0))
        << model << " CH" << ch << ": the open list is taller than its " << rows << " items";
    list->hidePopup();
  }
  ASSERT_GT(shown, 0) << model << " shows no channel list";
  const auto* set = app.Find<QPushButton>("SettingParameter");
  ASSERT_TRUE(set->isVisible()) << model;
  const QRect lastList(last->mapTo(&app.window(), QPoint(0, 0)), last->size());
  const QRect button(set->mapTo(&app.window(), QPoint(0, 0)), set->size());
  EXPECT_GE(button.top(), lastList.bottom()) << model << ": \"Set\" overlaps the lists";
  EXPECT_LE(button.top() - lastList.bottom(), set->height()) << model << ": \"Set\" stands away from the lists";
  EXPECT_EQ(button.right(), lastList.right()) << model << ": \"Set\" is not under the lists' right edge";
}

TEST(LAPTOP_SCREEN, the_main_window_opens_within_the_screen) {
  AppUnderTest app;
  OpenAsTheAppDoes(app.window());
  EXPECT_TRUE(FitsTheScreen(app.window()));
  // Connected, with a module's lists shown, it still fits.
  app.ConnectAndWait();
  app.PressSlot(1);
  QApplication::processEvents();
  EXPECT_TRUE(app.Find<QComboBox>("ChannelValue_0")->isVisible());
  EXPECT_TRUE(FitsTheScreen(app.window()));
}

// The app opened as it opens, connected, and its wizard shown.
void OpenWizardConnected(AppUnderTest& app, EdsWizard*& wizard) {
  OpenAsTheAppDoes(app.window());
  app.ConnectAndWait();
  app.messages.shown.clear();
  QTest::mouseClick(app.Find<QPushButton>("WriteEDS"), Qt::LeftButton);
  wizard = app.window().wizard();
  ASSERT_NE(wizard, nullptr);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(wizard));
}

// `widget` is shown whole: within its window, and within the visible part of
// every scroll area it lies in.
testing::AssertionResult InView(const QWidget& widget) {
  if (!widget.isVisible()) return testing::AssertionFailure() << "hidden";
  for (const QWidget* outer = widget.parentWidget(); outer; outer = outer->parentWidget()) {
    const QRect rect(widget.mapTo(outer, QPoint(0, 0)), widget.size());
    if (!outer->rect().contains(rect))
      return testing::AssertionFailure() << "cut by " << outer->objectName().toStdString() << " (" << rect.x() << ","
                                         << rect.y() << " " << rect.width() << "x" << rect.height() << " in "
                                         << outer->width() << "x" << outer->height() << ")";
    if (outer->isWindow()) break;
  }
  return testing::AssertionSuccess();
}

// The window's content scrolls only where the window is as large as the screen
// in that direction.
void ExpectScrollingOnlyWithoutRoom(const QWidget& window, const std::string& when) {
  const auto* area = window.findChild<QScrollArea*>("WindowScrollArea");
  ASSERT_NE(area, nullptr);
  const QRect screen = window.screen()->availableGeometry();
  const QRect frame = window.frameGeometry();
  if (area->horizontalScrollBar()->isVisible()) {
    EXPECT_GE(frame.width(), screen.width() - 1) << when << ": a horizontal scroll bar with room to spare";
  }
  if (area->verticalScrollBar()->isVisible()) {
    EXPECT_GE(frame.height(), screen.height() - 1) << when << ": a vertical scroll bar with room to spare";
  }
}

TEST(LAPTOP_SCREEN, the_main_window_grows_to_what_a_connect_shows_where_the_screen_has_room) {
  AppUnderTest app;
  OpenAsTheAppDoes(app.window());
  ExpectScrollingOnlyWithoutRoom(app.window(), "opened");
  app.ConnectAndWait();
  app.PressSlot(0);
  // The window grows once the content's layout has been recomputed.
  Settle(app.window());
  EXPECT_TRUE(app.Find<QGroupBox>("ChannelMode")->isVisible());
  ExpectScrollingOnlyWithoutRoom(app.window(), "connected, slot 0 shown");
  EXPECT_TRUE(FitsTheScreen(app.window()));
}

TEST(LAPTOP_SCREEN, the_wizard_keeps_its_folder_choice_and_its_buttons_in_view) {
  AppUnderTest app;
  EdsWizard* wizard = nullptr;
  ASSERT_NO_FATAL_FAILURE(OpenWizardConnected(app, wizard));
  QApplication::processEvents();
  EXPECT_TRUE(FitsTheScreen(*wizard));
  for (const char* button : {"ChooseEdsFolder", "BackButton", "FinishButton"})
    EXPECT_TRUE(InView(*wizard->findChild<QPushButton*>(button))) << button;
  // With the download's progress shown beside them.
  auto* progress = wizard->findChild<QWidget*>("LinkProgress");
  ASSERT_NE(progress, nullptr);
  progress->show();
  QTest::qWait(50);
  QApplication::processEvents();
  EXPECT_TRUE(FitsTheScreen(*wizard));
  for (const char* button : {"ChooseEdsFolder", "BackButton", "FinishButton"})
    EXPECT_TRUE(InView(*wizard->findChild<QPushButton*>(button))) << button << " beside the progress";
  wizard->close();
  QApplication::processEvents();
}

// Every window shown now lies within the screen.
void ExpectShownWindowsFit(std::size_t expected) {
  std::size_t shown = 0;
  for (QWidget* window : QApplication::topLevelWidgets()) {
    if (!window->isVisible() || window->windowType() == Qt::Popup || window->windowType() == Qt::ToolTip) continue;
    ++shown;
    EXPECT_TRUE(FitsTheScreen(*window)) << window->windowTitle().toStdString();
  }
  EXPECT_EQ(shown, expected);
}

TEST(LAPTOP_SCREEN, the_wizard_its_viewers_and_the_other_windows_open_within_the_screen) {
  AppUnderTest app;
  EdsWizard* wizard = nullptr;
  ASSERT_NO_FATAL_FAILURE(OpenWizardConnected(app, wizard));
  for (const char* viewer : {"ShowSettingResult", "ShowObjDictionary", "ShowVsio"})
    QTest::mouseClick(wizard->findChild<QPushButton*>(viewer), Qt::LeftButton);
  QApplication::processEvents();
  ExpectShownWindowsFit(5);  // the main window beside the wizard and its three viewers
  // The object viewer keeps its place and size on every tab, on the screen.
  auto* objects = qobject_cast<QWidget*>(wizard->objectViewer());
  ASSERT_NE(objects, nullptr);
  const QRect opened = objects->frameGeometry();
  auto* tabs = objects->findChild<QTabBar*>("DeviceObjectTab");
  int leastBelow = objects->height();
  for (int tab : {1, 2, 3, 0, 3, 1}) {
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(tab).center());
    QApplication::processEvents();
    EXPECT_TRUE(FitsTheScreen(*objects)) << "tab " << tab;
    EXPECT_EQ(objects->frameGeometry(), opened) << "tab " << tab;
    // Every tab's grid whole (unless the window is as high as the screen,
    // and scrolls); the window as high as its largest tab needs: under that
    // tab's grid no more than the frames' margins and a scroll bar.
    auto* grid = objects->findChild<QTableWidget*>("DeviceObjectRecord");
    const int below = objects->height() - grid->mapTo(objects, QPoint(0, grid->height())).y();
    const bool asHighAsTheScreen =
        objects->frameGeometry().height() >= objects->screen()->availableGeometry().height() - 1;
    if (!asHighAsTheScreen) {
      EXPECT_GE(below, 0) << "tab " << tab;
    }
    leastBelow = std::min(leastBelow, below);
  }
  EXPECT_LE(leastBelow, 48);
  wizard->close();
  QApplication::processEvents();

  app.Find<QAction>("TimeOutSetting")->trigger();
  app.Find<QAction>("About")->trigger();
  QApplication::processEvents();
  ExpectShownWindowsFit(3);
  for (QWidget* window : QApplication::topLevelWidgets())
    if (window != &app.window() && window->isVisible()) window->close();
  QApplication::processEvents();

  QTest::mouseClick(app.Find<QRadioButton>("OnOffline_1"), Qt::LeftButton);
  ASSERT_NE(app.window().offlineWindow(), nullptr);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(app.window().offlineWindow()));
  ExpectShownWindowsFit(2);
}

TEST(LAPTOP_SCREEN, every_item_of_every_module_list_reads_in_full_and_set_stands_under_the_lists) {
  AppUnderTest app;
  OpenAsTheAppDoes(app.window());
  const QSize opened = app.window().size();
  std::vector<std::string> models;
  for (const ModelOptions& options : AllModelOptions()) {
    ASSERT_TRUE(IsOfflineModel(options.modelName)) << options.modelName;
    models.emplace_back(options.modelName);
  }
  QTemporaryDir folder;
  for (std::size_t first = 0; first < models.size(); first += 4) {
    const std::vector<std::string> group(models.begin() + static_cast<std::ptrdiff_t>(first),
                                         models.begin() + static_cast<std::ptrdiff_t>(std::min(first + 4, models.size())));
    const QString path = QDir(folder.path()).filePath(QStringLiteral("group%1.json").arg(first));
    std::ofstream(path.toStdString()) << ConfigurationText(group);
    ASSERT_TRUE(app.window().OpenConfiguration(path)) << ConfigurationText(group);
    for (std::size_t slot = 0; slot < group.size(); ++slot) {
      app.PressSlot(static_cast<int>(slot));
      Settle(app.window());
      ExpectListsReadable(app, group[slot]);
      // A module that switches its channel mode shows other lists in the other mode.
      auto* other = app.Find<QRadioButton>("SingleEnded_1");
      if (app.Find<QGroupBox>("ChannelMode")->isVisible() && other->isEnabled()) {
        QTest::mouseClick(other, Qt::LeftButton, {}, QPoint(6, other->height() / 2));
        QApplication::processEvents();
        ExpectListsReadable(app, group[slot] + " single-ended");
      }
      // Showing a module's lists never changes the window's size.
      EXPECT_EQ(app.window().width(), opened.width()) << group[slot];
      EXPECT_EQ(app.window().height(), opened.height()) << group[slot];
    }
  }
  EXPECT_TRUE(FitsTheScreen(app.window()));
}

// ---- message boxes ---------------------------------------------------------

struct OpenBox {
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  QString title;
  int width = 0;
  QRect frame;
  QPixmap pixmap;
  qreal ratio = 0;
  bool seen = false;
};

// Reads the message box that opens next, then closes it with its default button.
void ReadAndClose(OpenBox& seen) {
  QTimer::singleShot(0, [&seen] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box) return;
    (void)QTest::qWaitForWindowExposed(box);
    const auto* label = box->findChild<QLabel*>("qt_msgboxex_icon_label");
    seen = {box->icon(),
            box->windowTitle(),
            box->width(),
            box->frameGeometry(),
            label ? label->pixmap() : QPixmap(),
            box->devicePixelRatio(),
            true};
    box->defaultButton()->click();
  });
}

// Every kind of box, with the program's title over the shortest text: the
// box is wide enough for its whole title beside the frame's buttons, its icon
// is drawn at the screen's pixel ratio (at scale 2: 64 device pixels, not a
// 32-pixel picture doubled), and it still tells its kind to a screen reader.
TEST(LAPTOP_SCREEN, message_boxes_show_their_whole_title_and_an_icon_at_the_screen_resolution) {
  QWidget parent;
  parent.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&parent));
  QtMessageBoxes boxes;
  const QString title = ToQString(kProgramTitle);
  const QFontMetrics titleFont(QApplication::font("QMdiSubWindowTitleBar"));
  struct Kind {
    std::function<void()> open;
    QMessageBox::Icon icon;
  };
  const std::vector<Kind> kinds = {
      {[&] { boxes.Show(&parent, MessageKind::Information, title, "OK"); }, QMessageBox::Information},
      {[&] { boxes.Show(&parent, MessageKind::Warning, title, "OK"); }, QMessageBox::Warning},
      {[&] { boxes.Show(&parent, MessageKind::Critical, title, "Timeout"); }, QMessageBox::Critical},
      {[&] { (void)boxes.Ask(&parent, ToQString(kExitQueryTitle), "Exit?", QuestionButtons::YesNo); },
       QMessageBox::Question}};
  for (const Kind& kind : kinds) {
    OpenBox seen;
    ReadAndClose(seen);
    kind.open();
    ASSERT_TRUE(seen.seen);
    EXPECT_EQ(seen.icon, kind.icon);
    // The title and the frame's window icon and three buttons, each about as wide as the title bar is high.
    const int titleBar = QApplication::style()->pixelMetric(QStyle::PM_TitleBarHeight);
    EXPECT_GE(seen.width, titleFont.horizontalAdvance(seen.title) + 4 * titleBar) << seen.title.toStdString();
    EXPECT_TRUE(QApplication::primaryScreen()->availableGeometry().contains(seen.frame)) << seen.title.toStdString();
    ASSERT_FALSE(seen.pixmap.isNull());
    // One device pixel of the picture to each pixel of the screen: at least 32 pixels, not enlarged.
    EXPECT_EQ(seen.pixmap.devicePixelRatio(), seen.ratio);
    EXPECT_GE(seen.pixmap.deviceIndependentSize().width(), 32.0);
    EXPECT_EQ(seen.pixmap.width(), static_cast<int>(std::lround(seen.pixmap.deviceIndependentSize().width() * seen.ratio)));
  }
  if (NTB_SCREEN_SCALE == 2) {
    OpenBox seen;
    ReadAndClose(seen);
    boxes.Show(&parent, MessageKind::Warning, title, "OK");
    ASSERT_TRUE(seen.seen);
    EXPECT_EQ(seen.pixmap.devicePixelRatio(), 2.0);
    EXPECT_EQ(seen.pixmap.size(), QSize(64, 64));
  }
}

}  // namespace
}  // namespace ntb::ui::test

// The offscreen platform on one screen of NTB_SCREEN_WIDTH x NTB_SCREEN_HEIGHT
// pixels at the program's scale. The Windows build runs on the Windows
// platform instead, on the display it is given (an X screen of that size,
// under Wine): Qt's offscreen platform has no Windows fonts, and the Windows
// ones set the sizes there.
int main(int argc, char** argv) {
#ifdef _WIN32
  qputenv("QT_SCALE_FACTOR", QByteArray::number(NTB_SCREEN_SCALE));
  QApplication app(argc, argv);
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
#else
  const QString screenFile = QDir::temp().filePath(QStringLiteral("ntb-laptop-screen-%1-%2.json")
                                                       .arg(NTB_SCREEN_WIDTH)
                                                       .arg(QCoreApplication::applicationPid()));
  {
    QFile file(screenFile);
    if (!file.open(QIODevice::WriteOnly)) return 1;
    file.write(QStringLiteral(R"({ "screens": [ { "name": "Laptop", "x": 0, "y": 0, "width": %1, "height": %2,
      "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1 } ] })")
                   .arg(NTB_SCREEN_WIDTH)
                   .arg(NTB_SCREEN_HEIGHT)
                   .toUtf8());
  }
  qputenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + screenFile).toLocal8Bit());
  qputenv("QT_SCALE_FACTOR", QByteArray::number(NTB_SCREEN_SCALE));
  int result = 0;
  {
    QApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    result = RUN_ALL_TESTS();
  }
  QFile::remove(screenFile);
  return result;
#endif
}
