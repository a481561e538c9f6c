#include "ntb/ui/drawing/device_view.h"

#include <QApplication>
#include <algorithm>
#include <cmath>

#include <QEvent>
#include <QFocusEvent>
#include <QStyle>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>

#include "drawing/change_mark.h"
#include "ntb/config/offline_setup.h"
#include "ntb/model/device_model.h"

namespace ntb::ui {
namespace {

// The drawing's text colour on its light housing.
const QColor kDrawingTextColour(0x20, 0x28, 0x30);

// Proportions of the drawing, in units of the slot bay width.
constexpr double kBayWidth = 1.0;
constexpr double kBayGap = 0.22;
constexpr double kSideWidth = 1.4;  // the controller part left of the bays
constexpr double kBodyHeight = 2.6;
constexpr double kMargin = 0.12;
constexpr double kPitch = kBayWidth + kBayGap;
// Vertical places within the body, from its top.
constexpr double kFaceTop = 0.55;
constexpr double kFaceHeight = 1.5;
constexpr double kBayRim = 0.07;
constexpr double kMarkerTop = kFaceTop + kFaceHeight + kBayRim + 0.02;
constexpr double kMarkerHeight = 0.06;
constexpr double kSlotTextTop = kMarkerTop + kMarkerHeight + 0.02;
constexpr double kSlotTextHeight = 0.3;
// Room for the module name over a slot: the band above the bay.
constexpr double kNameBandHeight = kFaceTop - kBayRim - 0.06;

double BodyUnits(int slotCount) { return kSideWidth + slotCount * kPitch + kBayGap; }

QString ProductText(int slotCount) {
  const auto product = ProductName(static_cast<std::uint8_t>(slotCount));
  return product ? QString::fromUtf8(product->data(), static_cast<qsizetype>(product->size())) : QString();
}

// `font` at `pixels` pixels (never below one).
QFont AtPixels(QFont font, double pixels) {
  font.setPixelSize(std::max(1, static_cast<int>(pixels)));
  return font;
}

QFont Bold(QFont font) {
  font.setBold(true);
  return font;
}

// The box a line of `text` takes, centred in `area`.
QRectF TextBox(const QFont& font, const QString& text, const QRectF& area) {
  const QFontMetricsF metrics(font);
  const QSizeF size(metrics.horizontalAdvance(text), metrics.height());
  return {area.center().x() - size.width() / 2, area.center().y() - size.height() / 2, size.width(), size.height()};
}

// A slot reached with the keyboard shows it with a dashed frame, as native
// controls show their focus after Tab but not after a click.
constexpr const char* kKeyboardFocus = "keyboardFocus";

// The selected slot carries a mark the pointer's preview does not draw: a
// deeper face with a double frame. The module name on a face takes the
// drawing's text colour, in any theme.
QString FaceStyle(bool highlighted) {
  return highlighted ? QStringLiteral("QToolButton { background-color: #fff6c8; border: 2px solid #2a6ebb;"
                                      " color: #202830; }"
                                      "QToolButton:checked { background-color: #ffe38a; border: 4px double #17457a; }"
                                      "QToolButton[keyboardFocus=\"true\"] { border: 3px dashed #1d4f8a; }")
                     : QStringLiteral("QToolButton { background-color: #c0c0c0; border: 1px solid #6e6e6e;"
                                      " color: #202830; }"
                                      "QToolButton:checked { background-color: #ffe38a; border: 4px double #17457a; }"
                                      "QToolButton[keyboardFocus=\"true\"] { border: 2px dashed #1b1b1b; }");
}

// The widest border a face draws (the selected slot's double frame), on each
// side, and the room a name leaves on its face.
constexpr int kFaceBorder = 4;
constexpr int kFaceNameMargin = 2 * kFaceBorder + 2;

// `name` as it fits a face `width` pixels wide: in `font` when it fits, else
// in the smallest size down to three quarters of it that fits, else elided at
// that size. A name never runs over its face into the neighbour slot.
std::pair<QFont, QString> FittedName(const QFont& font, const QString& name, int width) {
  const int pixels = QFontInfo(font).pixelSize();
  const int smallest = std::max(1, pixels * 3 / 4);
  QFont fitted = font;
  for (int size = pixels; size >= smallest; --size) {
    fitted.setPixelSize(size);
    if (QFontMetrics(fitted).horizontalAdvance(name) <= width) return {fitted, name};
  }
  return {fitted, QFontMetrics(fitted).elidedText(name, Qt::ElideRight, width)};
}

void ShowKeyboardFocus(QWidget& button, bool shown) {
  if (button.property(kKeyboardFocus).toBool() == shown) return;
  button.setProperty(kKeyboardFocus, shown);
  button.style()->unpolish(&button);
  button.style()->polish(&button);
  button.update();
}

}  // namespace

QFont SmallFont(const QFont& font) {
  QFont small = font;
  if (font.pointSizeF() > 0)
    small.setPointSizeF(std::max(1.0, font.pointSizeF() - 1));
  else
    small.setPixelSize(std::max(1, font.pixelSize() - 1));
  return small;
}

QStringList DevicePicture::ModuleNames() {
  QStringList names;
  for (const std::string_view name : OfflineModuleList()) names << QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
  return names;
}

DevicePicture::DevicePicture(int slotCount, QWidget* parent) : QWidget(parent), slotCount_(slotCount) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

double DevicePicture::MinimumUnit() const {
  // The unit at which every text fits its place in the small font.
  const QFont small = SmallFont(font());
  const QFontMetricsF plain(small);
  const QFontMetricsF bold(Bold(small));
  double productWidth = 0;
  for (const int count : {1, 2, 4}) productWidth = std::max(productWidth, bold.horizontalAdvance(ProductText(count)));
  double nameWidth = 0;
  for (const QString& name : ModuleNames()) nameWidth = std::max(nameWidth, bold.horizontalAdvance(name));
  // A face shows its module's name whole, shrunk at most to three quarters.
  QFont smallestName = Bold(small);
  smallestName.setPixelSize(std::max(1, QFontInfo(smallestName).pixelSize() * 3 / 4));
  double faceNameWidth = 0;
  for (const QString& name : ModuleNames())
    faceNameWidth = std::max(faceNameWidth, QFontMetricsF(smallestName).horizontalAdvance(name));
  const double needs[] = {
      productWidth / (kSideWidth - 0.3),
      plain.horizontalAdvance(QStringLiteral("CAN")) / (kSideWidth - 0.5),
      plain.horizontalAdvance(QStringLiteral("Slot 0")) / kBayWidth,
      nameWidth / (kPitch - 0.04),
      (faceNameWidth + kFaceNameMargin) / kBayWidth,
      plain.height() / kSlotTextHeight,
      bold.height() / 0.36,
      (bold.height() + 2) / kNameBandHeight,
  };
  // A little room for the rounding of scaled fonts.
  return std::ceil(*std::max_element(std::begin(needs), std::end(needs)) * 1.06);
}

// As small as its texts allow: the drawing grows into the room a screen has.
QSize DevicePicture::sizeHint() const { return minimumSizeHint(); }

QSize DevicePicture::minimumSizeHint() const {
  const double unit = MinimumUnit();
  return {static_cast<int>(std::ceil((BodyUnits(4) + 2 * kMargin) * unit)),
          static_cast<int>(std::ceil((kBodyHeight + 2 * kMargin) * unit))};
}

DevicePicture::Layout DevicePicture::ComputeLayout() const {
  Layout layout;
  // The body keeps its proportions and is centred; a 1-slot device is drawn
  // at the scale of the 4-slot one so the slots look alike.
  const double unitByWidth = width() / (BodyUnits(4) + 2 * kMargin);
  const double unitByHeight = height() / (kBodyHeight + 2 * kMargin);
  const double unit = std::min(unitByWidth, unitByHeight);
  layout.unit = unit;
  const double w = BodyUnits(slotCount_) * unit;
  const double h = kBodyHeight * unit;
  layout.body = QRectF((width() - w) / 2, (height() - h) / 2, w, h);
  const QRectF& body = layout.body;

  // Texts grow with the drawing from the small font at the minimum size, and
  // shrink with it only below that size.
  const double scale = unit / MinimumUnit();
  const double smallPixels = QFontInfo(SmallFont(font())).pixelSize();
  layout.textFont = AtPixels(SmallFont(font()), smallPixels * scale);
  layout.nameFont = Bold(layout.textFont);

  layout.controller = QRectF(body.left() + unit * 0.1, body.top() + unit * 0.1, (kSideWidth - 0.05) * unit,
                             body.height() - unit * 0.2);
  const QRectF& side = layout.controller;
  layout.productText = TextBox(layout.nameFont, ProductText(slotCount_),
                               QRectF(side.left(), side.top() + unit * 0.05, side.width(), unit * 0.4));
  layout.canConnector = QRectF(side.left() + unit * 0.25, side.top() + unit * 1.0, side.width() - unit * 0.5, unit * 0.7);
  layout.canText = TextBox(layout.textFont, QStringLiteral("CAN"),
                           QRectF(side.left(), layout.canConnector.bottom() + unit * 0.05, side.width(), unit * 0.3));
  for (int slot = 0; slot < slotCount_; ++slot) {
    const auto i = static_cast<std::size_t>(slot);
    const double left = body.left() + (kSideWidth + kBayGap + slot * kPitch) * unit;
    layout.faces[i] = QRectF(left, body.top() + kFaceTop * unit, kBayWidth * unit, kFaceHeight * unit);
    layout.bays[i] = layout.faces[i].adjusted(-unit * kBayRim, -unit * kBayRim, unit * kBayRim, unit * kBayRim);
    layout.markers[i] = QRectF(layout.faces[i].left(), body.top() + kMarkerTop * unit, layout.faces[i].width(),
                               std::max(3.0, kMarkerHeight * unit));
    layout.slotTexts[i] = TextBox(layout.textFont, QStringLiteral("Slot %1").arg(slot),
                                  QRectF(layout.bays[i].left(), body.top() + kSlotTextTop * unit, layout.bays[i].width(),
                                         kSlotTextHeight * unit));
    // The name over a slot may use the slot's share of the gaps, no more.
    layout.names[i] = QRectF(layout.faces[i].center().x() - (kPitch - 0.02) * unit / 2, body.top() + unit * 0.04,
                             (kPitch - 0.02) * unit, kNameBandHeight * unit);
  }
  return layout;
}

QRect DevicePicture::SlotRect(int slot) const {
  return ComputeLayout().faces.at(static_cast<std::size_t>(std::clamp(slot, 0, slotCount_ - 1))).toRect();
}

void DevicePicture::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const Layout layout = ComputeLayout();
  const QRectF& body = layout.body;
  const double unit = layout.unit;

  // Housing.
  p.setPen(QPen(QColor(0x40, 0x48, 0x50), std::max(1.0, unit * 0.03)));
  p.setBrush(QColor(0xE4, 0xE8, 0xEC));
  p.drawRoundedRect(body, unit * 0.08, unit * 0.08);
  // DIN rail clip.
  p.setBrush(QColor(0x9A, 0xA2, 0xAA));
  p.drawRect(QRectF(body.left() + unit * 0.1, body.bottom() - unit * 0.02, body.width() - unit * 0.2, unit * 0.1));

  // Controller part: product name, CAN connector, LEDs.
  const QRectF& side = layout.controller;
  p.setBrush(QColor(0x2F, 0x3B, 0x48));
  p.drawRoundedRect(side, unit * 0.05, unit * 0.05);
  p.setFont(layout.nameFont);
  p.setPen(Qt::white);
  const QString product = ProductText(slotCount_);
  p.drawText(layout.productText, Qt::AlignCenter,
             QFontMetrics(layout.nameFont).elidedText(product, Qt::ElideRight, static_cast<int>(side.width())));
  // LEDs: power, run, error.
  const std::array<QColor, 3> leds = {QColor(0x3C, 0xC8, 0x50), QColor(0x3C, 0xC8, 0x50), QColor(0xD0, 0x40, 0x30)};
  for (std::size_t i = 0; i < leds.size(); ++i) {
    p.setBrush(leds[i]);
    p.setPen(Qt::NoPen);
    p.drawEllipse(QPointF(side.center().x() + unit * 0.3 * (static_cast<double>(i) - 1), side.top() + unit * 0.6),
                  unit * 0.07, unit * 0.07);
  }
  // CAN connector.
  const QRectF& can = layout.canConnector;
  p.setBrush(QColor(0x1B, 0x6F, 0x3A));
  p.setPen(QPen(Qt::black, 1));
  p.drawRoundedRect(can, unit * 0.04, unit * 0.04);
  p.setBrush(QColor(0x60, 0x60, 0x60));
  for (int pin = 0; pin < 5; ++pin)
    p.drawEllipse(QPointF(can.left() + can.width() * (pin + 0.5) / 5, can.center().y()), unit * 0.05, unit * 0.05);
  p.setFont(layout.textFont);
  p.setPen(Qt::white);
  p.drawText(layout.canText, Qt::AlignCenter, QStringLiteral("CAN"));

  // Slot bays with their numbers.
  for (int slot = 0; slot < slotCount_; ++slot) {
    const auto i = static_cast<std::size_t>(slot);
    p.setPen(QPen(QColor(0x50, 0x58, 0x60), 1));
    p.setBrush(QColor(0x6A, 0x74, 0x7E));
    p.drawRoundedRect(layout.bays[i], unit * 0.04, unit * 0.04);
    p.setPen(kDrawingTextColour);
    p.drawText(layout.slotTexts[i], Qt::AlignCenter, QStringLiteral("Slot %1").arg(slot));
  }
}

DeviceView::DeviceView(QWidget* parent) : QWidget(parent) {
  setMouseTracking(true);
  const std::array<int, 3> counts = {4, 2, 1};
  for (std::size_t i = 0; i < counts.size(); ++i) {
    pictures_[i] = new DevicePicture(counts[i], this);
    pictures_[i]->setObjectName(QStringLiteral("T4000_%1").arg(i + 1));
    pictures_[i]->hide();
  }
  marker_ = new QFrame(this);
  marker_->setObjectName("Shape1");
  marker_->setFrameShape(QFrame::NoFrame);
  marker_->setAutoFillBackground(true);
  QPalette markerPalette = marker_->palette();
  markerPalette.setColor(QPalette::Window, QColor(0x2A, 0x6E, 0xBB));
  marker_->setPalette(markerPalette);
  marker_->hide();
  for (int slot = 0; slot < kSlotButtons; ++slot) {
    auto* button = new QToolButton(this);
    button->setObjectName(QStringLiteral("Slot_%1").arg(slot));
    button->setAccessibleName(tr("Slot %1").arg(slot));
    button->setCheckable(true);
    button->setFocusPolicy(Qt::StrongFocus);
    button->setStyleSheet(FaceStyle(false));
    button->installEventFilter(this);
    button->hide();
    buttons_[static_cast<std::size_t>(slot)] = button;

    auto* label = new QLabel(QStringLiteral("Label1"), this);
    label->setObjectName(QStringLiteral("MousePoint_%1").arg(slot));
    label->setAlignment(Qt::AlignCenter);
    // The name stands on the drawing's light housing: it takes the drawing's
    // text colour, not the theme's (white in a dark theme).
    QPalette labelPalette = label->palette();
    labelPalette.setColor(QPalette::WindowText, kDrawingTextColour);
    label->setPalette(labelPalette);
    label->hide();
    labels_[static_cast<std::size_t>(slot)] = label;
    changeMarks_[static_cast<std::size_t>(slot)] = new ChangeMark(this);
    changeMarks_[static_cast<std::size_t>(slot)]->setObjectName(QStringLiteral("ChangeMark_%1").arg(slot));
  }
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

QSize DeviceView::sizeHint() const { return pictures_[0]->sizeHint(); }

QSize DeviceView::minimumSizeHint() const { return pictures_[0]->minimumSizeHint(); }

DevicePicture* DeviceView::ShownPicture() const {
  for (DevicePicture* picture : pictures_)
    if (picture->slotCount() == shownSlots_) return picture;
  return pictures_[0];  // controls are placed over the 4-slot drawing while none is shown
}

void DeviceView::ShowPicture(int slotCount) {
  shownSlots_ = (slotCount == 1 || slotCount == 2 || slotCount == 4) ? slotCount : 0;
  for (DevicePicture* picture : pictures_) picture->setVisible(picture->slotCount() == shownSlots_);
  PlaceSlotControls();
}

void DeviceView::SetHighlighted(int slot, bool highlighted) {
  slotButton(slot)->setStyleSheet(FaceStyle(highlighted));
}

void DeviceView::SetChangeMarked(int slot, bool marked) { changeMarks_.at(static_cast<std::size_t>(slot))->setVisible(marked); }

QWidget* DeviceView::changeMark(int slot) const { return changeMarks_.at(static_cast<std::size_t>(slot)); }

void DeviceView::MoveMarkerTo(int slot) {
  markerSlot_ = slot;
  PlaceSlotControls();
}

void DeviceView::resizeEvent(QResizeEvent*) { PlaceSlotControls(); }

void DeviceView::PlaceSlotControls() {
  for (DevicePicture* picture : pictures_) picture->setGeometry(rect());
  const DevicePicture* picture = ShownPicture();
  const DevicePicture::Layout layout = picture->ComputeLayout();
  const auto place = [&](int slot) { return static_cast<std::size_t>(std::clamp(slot, 0, picture->slotCount() - 1)); };
  for (int slot = 0; slot < kSlotButtons; ++slot) {
    slotButton(slot)->setGeometry(layout.faces[place(slot)].toRect());
    FitModuleName(slot, layout.nameFont);
    // The module name in the band above its slot.
    QLabel* label = modelLabel(slot);
    label->setFont(layout.nameFont);
    label->setGeometry(layout.names[place(slot)].toRect());
    changeMarks_[static_cast<std::size_t>(slot)]->PlaceOn(layout.faces[place(slot)], layout.unit);
  }
  // The marker lies on the drawing, under the slot's face.
  marker_->setGeometry(layout.markers[place(markerSlot_)].toRect());
}

void DeviceView::SetModuleName(int slot, const QString& name) {
  QString& shown = moduleNames_.at(static_cast<std::size_t>(slot));
  if (shown == name) return;
  shown = name;
  FitModuleName(slot, ShownPicture()->ComputeLayout().nameFont);
}

void DeviceView::FitModuleName(int slot, const QFont& font) {
  QToolButton* button = slotButton(slot);
  const QString& name = moduleNames_.at(static_cast<std::size_t>(slot));
  const auto [fitted, text] = FittedName(font, name, button->width() - kFaceNameMargin);
  button->setFont(fitted);
  button->setText(text);
}

bool DeviceView::eventFilter(QObject* watched, QEvent* event) {
  const auto it = std::find(buttons_.begin(), buttons_.end(), watched);
  if (it == buttons_.end()) return QWidget::eventFilter(watched, event);
  const int slot = static_cast<int>(it - buttons_.begin());
  switch (event->type()) {
    case QEvent::Enter:
    case QEvent::MouseMove:
    case QEvent::HoverMove:
      Q_EMIT slotHovered(slot);
      return false;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: {
      const auto* mouse = static_cast<QMouseEvent*>(event);
      const int button = mouse->button() == Qt::LeftButton ? 1 : 2;
      // Platforms deliver the second click of a double-click as a double-click
      // event, or as a press followed by one: either way it is no new click.
      const bool second = event->type() == QEvent::MouseButtonDblClick ||
                          (slot == lastPress_.slot && button == lastPress_.button &&
                           mouse->timestamp() - lastPress_.timestamp <
                               static_cast<quint64>(QApplication::doubleClickInterval()));
      if (event->type() == QEvent::MouseButtonPress) lastPress_ = {slot, button, mouse->timestamp()};
      if (second)
        Q_EMIT slotDoubleClicked(slot, button);
      else
        Q_EMIT slotPressed(slot, button);
      return true;  // the window decides what the button shows
    }
    case QEvent::MouseButtonRelease:
      return true;
    case QEvent::FocusIn: {
      const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
      ShowKeyboardFocus(*buttons_[static_cast<std::size_t>(slot)],
                        reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason ||
                            reason == Qt::ShortcutFocusReason);
      return false;
    }
    case QEvent::FocusOut:
      ShowKeyboardFocus(*buttons_[static_cast<std::size_t>(slot)], false);
      return false;
    case QEvent::KeyPress: {
      const auto* key = static_cast<QKeyEvent*>(event);
      if (key->key() == Qt::Key_Space || key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
        if (!key->isAutoRepeat()) Q_EMIT slotPressed(slot, 1);
        return true;
      }
      return false;
    }
    case QEvent::KeyRelease: {
      const auto* key = static_cast<QKeyEvent*>(event);
      return key->key() == Qt::Key_Space || key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
    }
    default:
      return false;
  }
}

void DeviceView::mouseMoveEvent(QMouseEvent* event) {
  Q_EMIT backgroundHovered();
  QWidget::mouseMoveEvent(event);
}

}  // namespace ntb::ui
