// The windows on a desktop as users have one: an X screen of a laptop's size
// at the scale the program runs at, a window manager that adds title bars and
// borders (openbox), and a 40-pixel panel along the bottom. Every window
// opens with its frame, title bar and buttons within the screen's work area;
// the main window needs no scrolling where the screen has the room; the
// title the window manager shows reads whole; a viewer keeps its place and
// size as its tabs change. Skips (exit code 77) where Xvfb or openbox is not
// installed (scripts/setup installs both).

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFont>
#include <QFontMetrics>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabBar>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>
#include <QTextFragment>
#include <QTextImageFormat>
#include <QUrl>
#include <QWindow>
#include <QImage>
#include <algorithm>
#include <QTest>
#include <QTimer>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "desktop.h"
#include "ntb/ui/dialogs/eds_wizard.h"
#include "ntb/ui/dialogs/message_boxes.h"
#include "ntb/ui/dialogs/offline_window.h"
#include "ntb/ui/platform/window_placement.h"
#include "ntb/ui/texts/ui_texts.h"
#include "ui_test_support.h"

#if !defined(NTB_SCREEN_NAME) || !defined(NTB_SCREEN_SCALE) || !defined(NTB_SCREEN_WIDTH) || \
    !defined(NTB_SCREEN_HEIGHT) || !defined(NTB_SCREEN_UNSCROLLED)
#error "NTB_SCREEN_NAME, _SCALE, _WIDTH, _HEIGHT and _UNSCROLLED give the screen the tests run on"
#endif
#define NTB_CONCAT_INNER(a, b) a##b
#define NTB_CONCAT(a, b) NTB_CONCAT_INNER(a, b)
#define DESKTOP NTB_CONCAT(Desktop, NTB_SCREEN_NAME)

namespace ntb::ui::test {

// Why there is no desktop to test on, when there is none.
QString& NoDesktop() {
  static QString reason;
  return reason;
}

namespace {

#define SKIP_WITHOUT_DESKTOP() \
  if (!NoDesktop().isEmpty()) GTEST_SKIP() << NoDesktop().toStdString()

// The window with the window manager's frame, as the platform knows it now
// (a widget's own frameGeometry() keeps the frame it saw last until it moves).
QRect Frame(const QWidget& window) {
  return window.windowHandle() ? window.windowHandle()->frameGeometry() : window.frameGeometry();
}

// Waits until the window manager has framed the window and Qt knows the frame.
testing::AssertionResult Framed(QWidget& window) {
  if (!QTest::qWaitForWindowExposed(&window, 10000)) return testing::AssertionFailure() << "not shown";
  const bool framed = QTest::qWaitFor([&window] { return Frame(window).size() != window.geometry().size(); }, 10000);
  // Whatever the window does once its frame is known has happened.
  QTest::qWait(100);
  if (!framed) return testing::AssertionFailure() << "no frame";
  return testing::AssertionSuccess();
}

std::string Name(const QWidget& window) {
  return window.windowTitle().isEmpty() ? window.objectName().toStdString() : window.windowTitle().toStdString();
}

// The window's frame and every button shown in it lie within the work area.
testing::AssertionResult WithinWorkArea(QWidget& window) {
  if (auto framed = Framed(window); !framed) return framed << " (" << Name(window) << ")";
  const QRect area = window.screen()->availableGeometry();
  const QRect frame = Frame(window);
  if (!area.contains(frame))
    return testing::AssertionFailure() << Name(window) << " at " << frame.x() << "," << frame.y() << " is "
                                       << frame.width() << "x" << frame.height() << "; the work area is "
                                       << area.x() << "," << area.y() << " " << area.width() << "x" << area.height();
  for (QAbstractButton* button : window.findChildren<QAbstractButton*>()) {
    if (!button->isVisibleTo(&window) || button->window() != &window) continue;
    // Where the button shows: its rectangle, cut by the scroll areas around it.
    QRect shown(button->mapToGlobal(QPoint(0, 0)), button->size());
    for (QWidget* p = button->parentWidget(); p && p != &window; p = p->parentWidget())
      if (qobject_cast<QAbstractScrollArea*>(p)) {
        auto* viewport = static_cast<QAbstractScrollArea*>(p)->viewport();
        shown &= QRect(viewport->mapToGlobal(QPoint(0, 0)), viewport->size());
      }
    if (!shown.isEmpty() && !area.contains(shown))
      return testing::AssertionFailure() << Name(window) << ": the button \"" << button->text().toStdString()
                                         << "\" lies outside the work area";
  }
  return testing::AssertionSuccess();
}

// The title the window manager shows reads whole in its title bar: the
// title's width in the window manager's font (openbox's default: sans, 8
// points, bold) beside the window icon and three buttons.
testing::AssertionResult TitleReadsWhole(QWidget& window) {
  const QString shown = ShownTitle(window);
  if (shown.isEmpty()) return testing::AssertionFailure() << Name(window) << ": no title on the X server";
  QFont font(QStringLiteral("sans"));
  font.setPointSizeF(8);
  font.setBold(true);
  // Points at the X server's 96 dots per inch, in pixels of the screen.
  font.setPixelSize(static_cast<int>(std::lround(8 * 96.0 / 72.0)));
  const int text = QFontMetrics(font).horizontalAdvance(shown);
  const qreal ratio = window.devicePixelRatio();
  const int titleBar = static_cast<int>(std::lround((window.geometry().top() - Frame(window).top()) * ratio));
  const int width = static_cast<int>(std::lround(Frame(window).width() * ratio));
  const int needed = text + 4 * titleBar + 16;
  if (needed > width)
    return testing::AssertionFailure() << "\"" << shown.toStdString() << "\" needs " << needed
                                       << " pixels; the window is " << width;
  return testing::AssertionSuccess();
}

// Whether the window's content scrolls, and if so, how much room it needs.
testing::AssertionResult Scrolls(const QWidget& window) {
  for (const QScrollArea* area : window.findChildren<QScrollArea*>("WindowScrollArea"))
    if (area->window() == &window &&
        (area->horizontalScrollBar()->isVisible() || area->verticalScrollBar()->isVisible())) {
      const QSize needs = area->widget()->minimumSizeHint().expandedTo(area->widget()->sizeHint());
      return testing::AssertionSuccess() << "its content needs " << needs.width() << "x" << needs.height()
                                         << ", it shows " << area->viewport()->width() << "x"
                                         << area->viewport()->height();
    }
  return testing::AssertionFailure() << "no scroll bars";
}

// A window that must scroll scrolls one way only: up and down, not sideways too.
testing::AssertionResult ScrollsOneWayAtMost(const QWidget& window) {
  for (const QScrollArea* area : window.findChildren<QScrollArea*>("WindowScrollArea"))
    if (area->window() == &window && area->horizontalScrollBar()->isVisible())
      return testing::AssertionFailure() << Name(window) << " scrolls sideways: its content needs "
                                         << area->widget()->minimumSizeHint().width() << " of "
                                         << area->viewport()->width();
  return testing::AssertionSuccess();
}

// Opens the window as the app does: shown, then sized and centred on its screen.
void OpenAsTheAppDoes(QWidget& window) {
  window.show();
  CentreOnScreen(window);
}

void ExpectTheMainWindowFits(MainWindow& window, const std::string& when) {
  EXPECT_TRUE(WithinWorkArea(window)) << when;
  EXPECT_TRUE(TitleReadsWhole(window)) << when;
  EXPECT_TRUE(ScrollsOneWayAtMost(window)) << when;
  if (NTB_SCREEN_UNSCROLLED) {
    EXPECT_FALSE(Scrolls(window)) << when << ": the main window scrolls";
  } else if (const testing::AssertionResult scrolls = Scrolls(window)) {
    // Where the screen is too small the window scrolls up and down (checked
    // above); how far it is from fitting is said for whoever makes it fit.
    std::printf("not yet unscrolled on this screen, %s: %s\n", when.c_str(), scrolls.message());
  }
}

TEST(DESKTOP, the_main_window_fits_the_work_area_before_and_after_a_connect) {
  SKIP_WITHOUT_DESKTOP();
  ntbsim::DeviceDescription description = FourSlotMixed();
  AppUnderTest app(description);
  OpenAsTheAppDoes(app.window());
  ExpectTheMainWindowFits(app.window(), "before a connect");
  const QSize opened = app.window().size();
  app.ConnectAndWait();
  // Every slot's module in turn (each with its own lists and their widths).
  for (int slot = 0; slot < 4; ++slot) {
    app.PressSlot(slot);
    QApplication::processEvents();
    ExpectTheMainWindowFits(app.window(), "connected, slot " + std::to_string(slot) + " chosen");
    app.PressSlot(slot);
  }
  app.PressSlot(0);
  auto* singleEnded = app.Find<QRadioButton>("SingleEnded_1");
  QTest::mouseClick(singleEnded, Qt::LeftButton, {}, QPoint(6, singleEnded->height() / 2));
  QApplication::processEvents();
  ASSERT_TRUE(app.Find<QComboBox>("ChannelValue_15")->isVisible());
  ExpectTheMainWindowFits(app.window(), "connected, 4012H single-ended, sixteen lists");
  EXPECT_EQ(app.window().size(), opened) << "the main window changed its size with its content";
}

// The guide's picture of the main window shows at its own size where the
// screen has the room (nine tenths of it), not shrunk to a page of text.
void ExpectThePictureReadable(QWidget& guide) {
  auto* text = guide.findChild<QTextBrowser*>("GuideText");
  ASSERT_NE(text, nullptr);
  int pictures = 0;
  for (QTextBlock block = text->document()->begin(); block.isValid(); block = block.next())
    for (auto it = block.begin(); !it.atEnd(); ++it) {
      const QTextImageFormat picture = it.fragment().charFormat().toImageFormat();
      if (!picture.isValid()) continue;
      const QImage image(QLatin1Char(':') + text->source().resolved(QUrl(picture.name())).path());
      ASSERT_FALSE(image.isNull()) << picture.name().toStdString();
      ++pictures;
      const int room = guide.screen()->availableGeometry().width() * 9 / 10 - 80;
      EXPECT_GE(picture.width(), std::min(image.width(), room)) << picture.name().toStdString();
    }
  EXPECT_GT(pictures, 0);
}

void CloseAllBut(const QWidget& kept) {
  for (QWidget* window : QApplication::topLevelWidgets())
    if (window != &kept && window->isVisible() && IsApplicationWindow(*window)) window->close();
  QApplication::processEvents();
}

// The app opened as it opens, connected, and its wizard shown.
EdsWizard* OpenWizardConnected(AppUnderTest& app) {
  OpenAsTheAppDoes(app.window());
  app.ConnectAndWait();
  QTest::mouseClick(app.Find<QPushButton>("WriteEDS"), Qt::LeftButton);
  return app.window().wizard();
}

QWidget* Shown(const char* className) {
  for (QWidget* window : QApplication::topLevelWidgets())
    if (window->isVisible() && window->inherits(className)) return window;
  return nullptr;
}

TEST(DESKTOP, the_wizard_its_viewers_and_the_other_windows_fit_the_work_area_with_their_titles) {
  SKIP_WITHOUT_DESKTOP();
  AppUnderTest app;
  EdsWizard* wizard = OpenWizardConnected(app);
  ASSERT_NE(wizard, nullptr);
  EXPECT_TRUE(WithinWorkArea(*wizard));
  EXPECT_TRUE(TitleReadsWhole(*wizard));
  EXPECT_TRUE(ScrollsOneWayAtMost(*wizard));
  for (const char* viewer : {"ShowSettingResult", "ShowObjDictionary", "ShowVsio"}) {
    QTest::mouseClick(wizard->findChild<QPushButton*>(viewer), Qt::LeftButton);
    QApplication::processEvents();
    for (QWidget* top : QApplication::topLevelWidgets())
      if (top->isVisible() && top != wizard && top != &app.window() && IsApplicationWindow(*top)) {
        EXPECT_TRUE(WithinWorkArea(*top)) << viewer;
        EXPECT_TRUE(TitleReadsWhole(*top)) << viewer;
      }
  }
  wizard->close();
  QApplication::processEvents();
  CloseAllBut(app.window());

  const std::vector<std::pair<const char*, std::function<QWidget*()>>> windows = {
      {"TimeOut", [&] {
         app.Find<QAction>("TimeOutSetting")->trigger();
         return Shown("ntb::ui::TimeOutDialog");
       }},
      {"About", [&] {
         app.Find<QAction>("About")->trigger();
         return Shown("ntb::ui::AboutWindow");
       }},
      {"User Guide", [&] {
         app.Find<QAction>("UserGuide")->trigger();
         return Shown("ntb::ui::HelpWindow");
       }},
      {"Off-line Setting", [&] {
         QTest::mouseClick(app.Find<QRadioButton>("OnOffline_1"), Qt::LeftButton);
         return static_cast<QWidget*>(app.window().offlineWindow());
       }},
  };
  for (const auto& [name, openWindow] : windows) {
    QWidget* window = openWindow();
    ASSERT_NE(window, nullptr) << name;
    EXPECT_TRUE(WithinWorkArea(*window)) << name;
    EXPECT_TRUE(TitleReadsWhole(*window)) << name;
    EXPECT_TRUE(ScrollsOneWayAtMost(*window)) << name;
    if (std::string(name) == "User Guide") ExpectThePictureReadable(*window);
    CloseAllBut(app.window());
  }
}

TEST(DESKTOP, the_object_viewer_keeps_its_place_and_size_on_every_tab) {
  SKIP_WITHOUT_DESKTOP();
  AppUnderTest app;
  EdsWizard* wizard = OpenWizardConnected(app);
  ASSERT_NE(wizard, nullptr);
  QTest::mouseClick(wizard->findChild<QPushButton*>("ShowObjDictionary"), Qt::LeftButton);
  auto* objects = qobject_cast<QWidget*>(wizard->objectViewer());
  ASSERT_NE(objects, nullptr);
  ASSERT_TRUE(WithinWorkArea(*objects));
  const QRect opened = objects->frameGeometry();
  auto* tabs = objects->findChild<QTabBar*>("DeviceObjectTab");
  for (int tab : {1, 2, 3, 0, 3, 1}) {
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(tab).center());
    QTest::qWait(50);
    EXPECT_EQ(objects->frameGeometry(), opened) << "tab " << tab;
  }
}

// Every kind of message box, the short titles too: the box, its title bar
// and its buttons within the work area, the title whole.
TEST(DESKTOP, message_boxes_fit_the_work_area_and_show_their_whole_title) {
  SKIP_WITHOUT_DESKTOP();
  QWidget parent;
  OpenAsTheAppDoes(parent);
  ASSERT_TRUE(Framed(parent));
  QtMessageBoxes boxes;
  const QString program = ToQString(kProgramTitle);
  const std::vector<std::function<void()>> kinds = {
      [&] { boxes.Show(&parent, MessageKind::Information, program, "OK"); },
      [&] { boxes.Show(&parent, MessageKind::Warning, QStringLiteral("Warning"), "The module setting is locked."); },
      [&] { boxes.Show(&parent, MessageKind::Critical, program, "Timeout"); },
      [&] { (void)boxes.Ask(&parent, ToQString(kExitQueryTitle), "Exit?", QuestionButtons::YesNo); }};
  for (const auto& openBox : kinds) {
    bool seen = false;
    // The box opens on the X server a little later than the call: looked for until it is there.
    QTimer look;
    int looks = 0;
    QObject::connect(&look, &QTimer::timeout, [&] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (!box) {
        if (++looks > 500)
          for (QWidget* window : QApplication::topLevelWidgets())
            if (auto* other = qobject_cast<QMessageBox*>(window); other && other->isVisible()) other->reject();
        return;
      }
      look.stop();
      seen = true;
      EXPECT_TRUE(WithinWorkArea(*box));
      EXPECT_TRUE(TitleReadsWhole(*box));
      box->defaultButton()->click();
    });
    look.start(20);
    openBox();
    // Some boxes wait for their answer, some do not.
    EXPECT_TRUE(QTest::qWaitFor([&seen] { return seen; }, 12000));
  }
}

}  // namespace
}  // namespace ntb::ui::test

// A desktop of NTB_SCREEN_WIDTH x NTB_SCREEN_HEIGHT pixels at the program's
// scale. Where none can be made here, every test skips and says why (the
// offscreen platform stands in, for the listing of the tests).
int main(int argc, char** argv) {
  ntb::ui::test::Desktop desktop;
  bool listing = false;
  for (int i = 1; i < argc; ++i) listing |= QByteArray(argv[i]) == "--gtest_list_tests";
  if (listing) {
    ntb::ui::test::NoDesktop() = QStringLiteral("listing only");
  } else if (const auto failed = desktop.Start(NTB_SCREEN_WIDTH, NTB_SCREEN_HEIGHT)) {
    ntb::ui::test::NoDesktop() = QStringLiteral("no desktop to test on (") + *failed +
                                 QStringLiteral("); scripts/setup installs xvfb, openbox and x11-utils");
  }
  if (!ntb::ui::test::NoDesktop().isEmpty()) qputenv("QT_QPA_PLATFORM", "offscreen");
  qputenv("QT_SCALE_FACTOR", QByteArray::number(NTB_SCREEN_SCALE));
  QApplication app(argc, argv);
  QApplication::setApplicationDisplayName(QStringLiteral("NTB-3x60 Configurator"));
  if (ntb::ui::test::NoDesktop().isEmpty()) {
    if (const auto failed = desktop.AddPanel()) {
      std::fprintf(stderr, "no panel on the desktop: %s\n", qPrintable(*failed));
      return 1;
    }
  }
  testing::InitGoogleTest(&argc, argv);
  const int result = RUN_ALL_TESTS();
  desktop.RemovePanel();
  return result;
}
