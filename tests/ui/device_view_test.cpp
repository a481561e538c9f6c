// The device drawing at its minimum size and larger: texts in at least the
// small font, each inside its place, nothing running over its neighbours, the
// marker on the drawing; and the windows give the drawing its minimum size.

#include <gtest/gtest.h>

#include <QApplication>
#include <QFrame>
#include <QImage>
#include <QLabel>
#include <QRadioButton>
#include <QTest>
#include <algorithm>
#include <cmath>
#include <QToolButton>

#include "case_name.h"
#include "ntb/ui/drawing/device_view.h"
#include "ntb/ui/dialogs/offline_window.h"
#include "ui_test_support.h"

namespace ntb::ui::test {
namespace {

// Keeps the name with the largest horizontal advance in the given font; on a tie the earlier name
// stays, because only a strictly larger advance replaces it.
QString WidestModuleName(const QFont& font) {
  const QFontMetricsF metrics(font);
  QString widest;
  for (const QString& name : DevicePicture::ModuleNames())
    if (metrics.horizontalAdvance(name) > metrics.horizontalAdvance(widest)) widest = name;
  return widest;
}

// geometry() is in the parent's coordinates, so the checks below compare a control with the
// layout's rectangles as placed in the view.
QRect InParent(const QWidget& widget) { return widget.geometry(); }

// The selected face's double frame.
constexpr int kWidestFaceBorder = 4;

// One drawing size to check; the instantiation below uses name as the test name.
struct DrawingCase {
  const char* name;
  int slots;
  double enlarged;  // the view's size over its minimum size
};

// Gives gtest a readable form of the parameter in failure messages.
void PrintTo(const DrawingCase& drawing, std::ostream* out) { ::ntb::test::PrintCase(drawing, out); }

class DrawingTest : public testing::TestWithParam<DrawingCase> {};

TEST_P(DrawingTest, texts_fit_their_places_in_at_least_the_small_font_and_nothing_overlaps) {
  const DrawingCase& c = GetParam();
  DeviceView view;
  view.ShowPicture(c.slots);
  // QSize times a double rounds each side, so 1.0 gives the exact minimum and 1.7 on a 400x200
  // hint gives 680x340.
  view.resize(view.minimumSizeHint() * c.enlarged);
  view.show();
  // Lets the show and the resize take effect before the layout and the controls are read.
  QApplication::processEvents();
  const DevicePicture* picture = view.shownPicture();
  // An assertion, not an expectation: the per-slot indexing below relies on the picture having
  // exactly c.slots slots.
  ASSERT_EQ(picture->slotCount(), c.slots);
  const DevicePicture::Layout layout = picture->ComputeLayout();
  // The small font's pixel size is the floor that both drawn fonts must reach.
  const int small = QFontInfo(SmallFont(view.font())).pixelSize();
  EXPECT_GE(QFontInfo(layout.textFont).pixelSize(), small);
  EXPECT_GE(QFontInfo(layout.nameFont).pixelSize(), small);
  EXPECT_TRUE(layout.controller.contains(layout.productText)) << "the product name runs over the controller";
  EXPECT_TRUE(layout.controller.contains(layout.canText)) << "\"CAN\" runs over the controller";
  EXPECT_FALSE(layout.canText.intersects(layout.canConnector));
  EXPECT_FALSE(layout.productText.intersects(layout.canConnector));
  // The worst case for every name place is the widest module name measured in the name font
  // itself.
  const QString widest = WidestModuleName(layout.nameFont);
  const QFontMetricsF names(layout.nameFont);
  for (int slot = 0; slot < c.slots; ++slot) {
    // The layout's per-slot arrays are indexed by std::size_t.
    const auto i = static_cast<std::size_t>(slot);
    SCOPED_TRACE(testing::Message() << "slot " << slot);
    // "Slot N" under its bay, inside the housing.
    EXPECT_TRUE(layout.body.contains(layout.slotTexts[i]));
    EXPECT_GE(layout.slotTexts[i].left(), layout.bays[i].left());
    EXPECT_LE(layout.slotTexts[i].right(), layout.bays[i].right());
    EXPECT_FALSE(layout.slotTexts[i].intersects(layout.bays[i]));
    // The marker on the drawing, between the face and its number.
    EXPECT_TRUE(layout.body.contains(layout.markers[i]));
    EXPECT_GE(layout.markers[i].top(), layout.faces[i].bottom());
    EXPECT_FALSE(layout.markers[i].intersects(layout.slotTexts[i]));
    // The module name over the slot: inside the housing, clear of the
    // controller, the bays and the neighbours' names, and wide enough for
    // every module name.
    EXPECT_TRUE(layout.body.contains(layout.names[i]));
    EXPECT_FALSE(layout.names[i].intersects(layout.controller));
    EXPECT_FALSE(layout.names[i].intersects(layout.bays[i]));
    // Width in the name font's metrics, so a name place passes only if the longest module name
    // fits in it without eliding.
    EXPECT_LE(names.horizontalAdvance(widest), layout.names[i].width()) << widest.toStdString();
    EXPECT_LE(names.height(), layout.names[i].height());
    // Only neighbouring places are compared. This relies on slots being laid out in order, so slot
    // i can only touch slot i - 1.
    if (slot > 0) {
      EXPECT_FALSE(layout.names[i].intersects(layout.names[i - 1]));
      EXPECT_FALSE(layout.slotTexts[i].intersects(layout.slotTexts[i - 1]));
    }
    // The controls the view places follow the drawing.
    EXPECT_EQ(InParent(*view.slotButton(slot)), layout.faces[i].toRect());
    QLabel* label = view.modelLabel(slot);
    // The label gets the widest name before the marker moves, so the fit and placement checks
    // below see the hardest text.
    label->setText(widest);
    label->show();
    view.MoveMarkerTo(slot);
    EXPECT_TRUE(layout.body.toAlignedRect().contains(InParent(*label)));
    EXPECT_LE(label->fontMetrics().horizontalAdvance(widest), label->contentsRect().width())
        << widest.toStdString() << " is cut";
    EXPECT_TRUE(layout.body.toAlignedRect().contains(InParent(*view.marker())));
    EXPECT_FALSE(InParent(*view.marker()).intersects(InParent(*view.slotButton(slot))));
    // Every module name on the face: whole, in the name font or at least three
    // quarters of it, inside the face's borders.
    // (Text has no size on a platform that draws none.)
    const QToolButton* face = view.slotButton(slot);
    // On a platform that draws no text the list is empty and the loop does not run.
    for (const QString& name : PlatformDrawsText() ? DevicePicture::ModuleNames() : QStringList()) {
      view.SetModuleName(slot, name);
      EXPECT_EQ(face->text(), name);
      // Integer arithmetic: a 13 px name font gives 39 / 4 = 9, so any face font of 9 px or more
      // passes.
      EXPECT_GE(QFontInfo(face->font()).pixelSize(), QFontInfo(layout.nameFont).pixelSize() * 3 / 4)
          << name.toStdString();
      // Measured with the face's own font, which may be smaller than the name font, against the
      // width left inside both borders.
      EXPECT_LE(face->fontMetrics().horizontalAdvance(name), face->width() - 2 * kWidestFaceBorder)
          << name.toStdString() << " runs over its face";
    }
    // Faces are compared with the previous face only, as the names and slot texts are above.
    if (slot > 0) {
      EXPECT_FALSE(InParent(*face).intersects(InParent(*view.slotButton(slot - 1))));
    }
  }
}

// The three 1.0 cases check the exact minimum for 4, 2 and 1 slots. The enlarged cases check that
// the layout still holds when it grows.
INSTANTIATE_TEST_SUITE_P(Sizes, DrawingTest,
                         testing::Values(DrawingCase{"four_slots_at_the_minimum_size", 4, 1.0},
                                         DrawingCase{"two_slots_at_the_minimum_size", 2, 1.0},
                                         DrawingCase{"one_slot_at_the_minimum_size", 1, 1.0},
                                         DrawingCase{"four_slots_enlarged", 4, 1.7},
                                         DrawingCase{"one_slot_enlarged", 1, 2.3}),
                         [](const testing::TestParamInfo<DrawingCase>& drawing) { return drawing.param.name; });

TEST(SlotFocus, a_slot_reached_with_the_keyboard_shows_its_focus_and_a_clicked_one_does_not) {
  DeviceView view;
  view.ShowPicture(4);
  view.resize(view.minimumSizeHint());
  // Focus can only reach a visible button.
  for (int slot = 0; slot < 4; ++slot) view.slotButton(slot)->show();
  view.show();
  view.activateWindow();
  // Focus and its frame show only in the active window, so the test stops here if the window never
  // becomes active.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
  // Runs once with slot 1 plain and once highlighted, so the focus frame must show in both looks.
  for (const bool lit : {false, true}) {
    SCOPED_TRACE(lit ? "lit" : "not lit");
    view.SetHighlighted(1, lit);
    // Moving focus to slot 0 first means the reference image of slot 1 has no focus on it.
    view.slotButton(0)->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
    const QImage without = view.slotButton(1)->grab().toImage();
    view.slotButton(1)->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
    ASSERT_TRUE(view.slotButton(1)->hasFocus());
    // The keyboard-focused image must differ from the unfocused one.
    EXPECT_NE(view.slotButton(1)->grab().toImage(), without);
    // A click gives the focus too, but no frame: the pointer shows where it is.
    view.slotButton(0)->setFocus(Qt::TabFocusReason);
    view.slotButton(1)->setFocus(Qt::MouseFocusReason);
    QApplication::processEvents();
    ASSERT_TRUE(view.slotButton(1)->hasFocus());
    // With mouse focus the button must look exactly as it does without focus.
    EXPECT_EQ(view.slotButton(1)->grab().toImage(), without);
  }
}

TEST(DrawingInWindows, the_main_window_at_its_minimum_size_gives_the_drawing_its_minimum_size) {
  AppUnderTest app;
  app.window().show();
  app.ConnectAndWait();
  // A 1x1 request leaves the window at whatever minimum its layout enforces.
  app.window().resize(1, 1);
  QApplication::processEvents();
  const DeviceView* view = app.window().deviceView();
  // The window's minimum must not squeeze the view below its own minimum size hint.
  EXPECT_GE(view->width(), view->minimumSizeHint().width());
  EXPECT_GE(view->height(), view->minimumSizeHint().height());
}

TEST(DrawingInWindows, the_offline_window_at_its_minimum_size_keeps_the_marker_on_the_drawing) {
  AppUnderTest app;
  app.window().show();
  // Switches the main window to offline mode, which must create the offline window.
  QTest::mouseClick(app.Find<QRadioButton>("OnOffline_1"), Qt::LeftButton);
  OfflineWindow* offline = app.window().offlineWindow();
  ASSERT_NE(offline, nullptr);
  auto* four = offline->findChild<QRadioButton*>("SlotNum_2");
  // Clicks 6 px from the radio button's left edge at mid-height.
  QTest::mouseClick(four, Qt::LeftButton, {}, QPoint(6, four->height() / 2));
  // Selecting the last of the four slots puts the marker there before the window shrinks.
  QTest::mouseClick(offline->deviceView()->slotButton(3), Qt::LeftButton);
  offline->resize(1, 1);
  QApplication::processEvents();
  const DeviceView* view = offline->deviceView();
  EXPECT_GE(view->width(), view->minimumSizeHint().width());
  EXPECT_GE(view->height(), view->minimumSizeHint().height());
  ASSERT_TRUE(view->marker()->isVisible());
  const DevicePicture::Layout layout = view->shownPicture()->ComputeLayout();
  EXPECT_TRUE(layout.body.toAlignedRect().contains(view->marker()->geometry()));
  // The marker stays horizontally centred on the selected slot's face at the minimum size.
  EXPECT_EQ(view->marker()->geometry().center().x(), view->slotButton(3)->geometry().center().x());
}

TEST(SlotMarks, the_selected_slot_carries_a_mark_that_the_pointer_preview_does_not_draw) {
  AppUnderTest app;
  app.ConnectAndWait();
  // The hover preview is grabbed first, so the only change afterwards is the press.
  app.HoverSlot(1);
  QApplication::processEvents();
  ASSERT_EQ(app.window().hoverSlot(), 1);
  const QImage previewed = app.window().deviceView()->slotButton(1)->grab().toImage();
  app.PressSlot(1);
  QApplication::processEvents();
  ASSERT_EQ(app.window().selectedSlot(), 1);
  // The pressed slot must look different from its hover preview.
  EXPECT_NE(app.window().deviceView()->slotButton(1)->grab().toImage(), previewed);
}

// Relative luminance contrast of two colours, as WCAG defines it.
double Contrast(const QColor& a, const QColor& b) {
  // Each channel is linearised from sRGB and weighted, giving a luminance from 0 to 1.
  const auto luminance = [](const QColor& c) {
    const auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
  };
  const double la = luminance(a);
  const double lb = luminance(b);
  // The order of the arguments does not matter. The ratio runs from 1 for equal colours to 21: for
  // white on black, (1 + 0.05) / (0 + 0.05) = 21.
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

TEST(SlotMarks, a_module_name_reads_on_the_drawing_in_a_dark_palette) {
  DeviceView view;
  QPalette dark = view.palette();
  dark.setColor(QPalette::Window, QColor(0x2D, 0x2D, 0x30));
  dark.setColor(QPalette::WindowText, QColor(0xE8, 0xE8, 0xE8));
  // Only the view's own palette is darkened here; the application palette is left alone.
  view.setPalette(dark);
  view.ShowPicture(4);
  view.resize(view.minimumSizeHint());
  view.modelLabel(1)->setText("43105RC");
  view.modelLabel(1)->show();
  view.show();
  QApplication::processEvents();
  // The label stands on the drawing's housing: its colour where the text is not.
  const QImage drawing = view.grab().toImage();
  const QRect label = view.modelLabel(1)->geometry();
  // One pixel in from the label's top-left corner is taken as the housing colour behind the text.
  const QColor housing = drawing.pixelColor(label.left() + 1, label.top() + 1);
  // 4.5 is the lowest ratio the test accepts for the label's text colour against the housing.
  EXPECT_GE(Contrast(view.modelLabel(1)->palette().color(QPalette::WindowText), housing), 4.5);
}

TEST(SlotMarks, a_name_too_long_for_a_narrow_face_is_elided_within_it) {
  if (!PlatformDrawsText()) GTEST_SKIP() << "this platform draws no text: nothing to elide";
  DeviceView view;
  view.ShowPicture(4);
  // 0.7 times the minimum hint makes the faces narrower than the layout is sized for, so the long
  // name cannot fit.
  view.resize(view.minimumSizeHint() * 0.7);
  view.show();
  QApplication::processEvents();
  const QString name = QStringLiteral("43105RC-EXTENDED-RANGE");
  view.SetModuleName(2, name);
  const QToolButton* face = view.slotButton(2);
  EXPECT_NE(face->text(), name);
  // U+2026 is the single-character ellipsis that shows the name was cut.
  EXPECT_TRUE(face->text().endsWith(QChar(0x2026))) << face->text().toStdString();
  EXPECT_LE(face->fontMetrics().horizontalAdvance(face->text()), face->width() - 2 * kWidestFaceBorder);
  // chopped(1) drops the ellipsis, and what remains must be the start of the full name.
  EXPECT_TRUE(name.startsWith(face->text().chopped(1))) << face->text().toStdString();
  // The view keeps the whole name: a resize fits it anew.
  EXPECT_EQ(view.moduleName(2), name);
}

// The colour that stands out most from `background` inside `image`, away from
// its edges (where a face draws its frame).
QColor MostContrasting(const QImage& image, const QColor& background, int edge) {
  // Starting from the background gives a contrast of 1, so a face with no other colour returns the
  // background. If the image is no more than 2 * edge wide or high, the loops do not run and the
  // background is returned.
  QColor most = background;
  for (int y = edge; y < image.height() - edge; ++y)
    for (int x = edge; x < image.width() - edge; ++x)
      if (Contrast(image.pixelColor(x, y), background) > Contrast(most, background)) most = image.pixelColor(x, y);
  return most;
}

// The application's palette for the time of a test, as a dark desktop theme sets it.
class ApplicationPalette {
 public:
  // The current application palette is saved before the dark one replaces it, and the destructor
  // puts it back.
  explicit ApplicationPalette(const QPalette& palette) : was_(QApplication::palette()) {
    QApplication::setPalette(palette);
  }
  ~ApplicationPalette() { QApplication::setPalette(was_); }

 private:
  // The application palette in effect before this object replaced it.
  QPalette was_;
};

TEST(SlotMarks, a_module_name_on_a_face_reads_in_a_dark_palette_lit_or_not) {
  if (!PlatformDrawsText()) GTEST_SKIP() << "this platform draws no text: no name to read";
  QPalette dark = QApplication::palette();
  // The three background roles a face may paint with are set to the same dark grey.
  for (const QPalette::ColorRole role : {QPalette::Window, QPalette::Button, QPalette::Base})
    dark.setColor(role, QColor(0x2D, 0x2D, 0x30));
  // The three text roles get the same light grey, so whichever role a face uses stays light on
  // dark.
  for (const QPalette::ColorRole role : {QPalette::WindowText, QPalette::ButtonText, QPalette::Text})
    dark.setColor(role, QColor(0xE8, 0xE8, 0xE8));
  // Declared before the view, so the view is destroyed before the old palette comes back.
  const ApplicationPalette darkTheme(dark);
  DeviceView view;
  view.ShowPicture(4);
  // 1.5 times the minimum gives the face enough room for the name to be drawn.
  view.resize(view.minimumSizeHint() * 1.5);
  view.slotButton(1)->show();
  view.SetModuleName(1, "43105RC");
  view.show();
  QApplication::processEvents();
  for (const bool lit : {false, true}) {
    SCOPED_TRACE(lit ? "lit" : "not lit");
    view.SetHighlighted(1, lit);
    QApplication::processEvents();
    const QImage face = view.slotButton(1)->grab().toImage();
    // The sample is taken at mid-width, two pixels below the widest border, which is taken as the
    // face's fill and not its frame or text.
    const QColor background = face.pixelColor(face.width() / 2, kWidestFaceBorder + 2);
    // The most contrasting colour inside the border area is assumed to be the name's text, and it
    // must reach 4.5 against the fill.
    EXPECT_GE(Contrast(MostContrasting(face, background, kWidestFaceBorder + 2), background), 4.5);
  }
}

}  // namespace
}  // namespace ntb::ui::test
