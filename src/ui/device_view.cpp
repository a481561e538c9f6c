/*
 * Draws a CANopen slot device and lays interactive slot controls over the drawing. DevicePicture
 * paints a housing, controller part and bays in proportions based on the bay width, and reports
 * where each bay's face lies. DeviceView holds a 4-, 2- and 1-slot picture, shows at most one of
 * them, and places one checkable button per slot on the shown picture's faces, plus a name label
 * above each and a marker bar below one slot. Mouse and key events on the buttons are turned into
 * slot signals, and the window decides what the buttons show.
 */
#include "ntb/ui/device_view.h"

#include <QApplication>

#include <QEvent>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>

#include "ntb/model/device_model.h"

namespace ntb::ui {
namespace {

// Proportions of the drawing, in units of the slot bay width.
constexpr double kBayWidth = 1.0;
constexpr double kBayGap = 0.22;
constexpr double kSideWidth = 1.15;  // the controller part left of the bays
constexpr double kBodyHeight = 2.6;
constexpr double kMargin = 0.12;

// Body width in bay units: the side part, then each bay with the gap before it, then one closing
// gap; 4 slots give 1.15 + 4 × 1.22 + 0.22 = 6.25.
double BodyUnits(int slotCount) { return kSideWidth + slotCount * (kBayWidth + kBayGap) + kBayGap; }

const QColor kIdleFace(0xC0, 0xC0, 0xC0);

// The highlighted face gets a light fill and a thicker blue border; every other face gets the grey
// one.
QString FaceStyle(bool highlighted) {
  return highlighted ? QStringLiteral("QToolButton { background-color: #fff6c8; border: 2px solid #2a6ebb; }")
                     : QStringLiteral("QToolButton { background-color: #c0c0c0; border: 1px solid #6e6e6e; }");
}

}  // namespace

// Mouse events pass through the picture to the widget under it, so the slot buttons and
// DeviceView's background hover still see them.
DevicePicture::DevicePicture(int slotCount, QWidget* parent) : QWidget(parent), slotCount_(slotCount) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

QSize DevicePicture::sizeHint() const { return minimumSizeHint() * 1.25; }

QSize DevicePicture::minimumSizeHint() const {
  const int unit = fontMetrics().height() * 3;
  return {static_cast<int>(BodyUnits(4) * unit), static_cast<int>((kBodyHeight + 2 * kMargin) * unit)};
}

QRectF DevicePicture::BodyRect() const {
  // The body keeps its proportions and is centred; a 1-slot device is drawn
  // at the scale of the 4-slot one so the slots look alike.
  const double unitByWidth = width() / (BodyUnits(4) + 2 * kMargin);
  const double unitByHeight = height() / (kBodyHeight + 2 * kMargin);
  // The smaller unit wins so the drawing always fits; 649 × 284 pixels gives 100 both ways, and a
  // 1-slot body is then 259 × 260 at x = 195.
  const double unit = std::min(unitByWidth, unitByHeight);
  const double w = BodyUnits(slotCount_) * unit;
  const double h = kBodyHeight * unit;
  return {(width() - w) / 2, (height() - h) / 2, w, h};
}

QRect DevicePicture::SlotRect(int slot) const {
  const QRectF body = BodyRect();
  // Recovering the unit from the body height gives the same scale BodyRect chose.
  const double unit = body.height() / kBodyHeight;
  // Slot 0 starts 1.15 + 0.22 = 1.37 units from the body's left edge, and each later slot 1.22
  // units further.
  const double left = body.left() + (kSideWidth + kBayGap + slot * (kBayWidth + kBayGap)) * unit;
  return QRectF(left, body.top() + 0.55 * unit, kBayWidth * unit, 1.55 * unit).toRect();
}

void DevicePicture::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF body = BodyRect();
  const double unit = body.height() / kBodyHeight;

  // Housing.
  p.setPen(QPen(QColor(0x40, 0x48, 0x50), std::max(1.0, unit * 0.03)));
  p.setBrush(QColor(0xE4, 0xE8, 0xEC));
  p.drawRoundedRect(body, unit * 0.08, unit * 0.08);
  // DIN rail clip.
  p.setBrush(QColor(0x9A, 0xA2, 0xAA));
  p.drawRect(QRectF(body.left() + unit * 0.1, body.bottom() - unit * 0.02, body.width() - unit * 0.2, unit * 0.1));

  // Controller part: product name, CAN connector, LEDs.
  const QRectF side(body.left() + unit * 0.1, body.top() + unit * 0.1, kSideWidth * unit - unit * 0.05,
                    body.height() - unit * 0.2);
  p.setBrush(QColor(0x2F, 0x3B, 0x48));
  p.drawRoundedRect(side, unit * 0.05, unit * 0.05);
  QFont font = p.font();
  font.setBold(true);
  font.setPixelSize(std::max(8, static_cast<int>(unit * 0.16)));
  p.setFont(font);
  p.setPen(Qt::white);
  // A slot count with no product name leaves the caption empty.
  const auto product = ProductName(static_cast<std::uint8_t>(slotCount_));
  p.drawText(QRectF(side.left(), side.top() + unit * 0.08, side.width(), unit * 0.3), Qt::AlignHCenter,
             product ? QString::fromUtf8(product->data(), static_cast<qsizetype>(product->size())) : QString());
  // LEDs: power, run, error.
  const std::array<QColor, 3> leds = {QColor(0x3C, 0xC8, 0x50), QColor(0x3C, 0xC8, 0x50), QColor(0xD0, 0x40, 0x30)};
  for (std::size_t i = 0; i < leds.size(); ++i) {
    p.setBrush(leds[i]);
    p.setPen(Qt::NoPen);
    // Power, run and error LEDs sit 0.3 units apart, starting 0.25 units into the side part.
    p.drawEllipse(QPointF(side.left() + unit * (0.25 + 0.3 * static_cast<double>(i)), side.top() + unit * 0.6),
                  unit * 0.07, unit * 0.07);
  }
  // CAN connector.
  p.setBrush(QColor(0x1B, 0x6F, 0x3A));
  p.setPen(QPen(Qt::black, 1));
  const QRectF can(side.left() + unit * 0.2, side.top() + unit * 1.0, side.width() - unit * 0.4, unit * 0.75);
  p.drawRoundedRect(can, unit * 0.04, unit * 0.04);
  p.setBrush(QColor(0x60, 0x60, 0x60));
  // Five pin dots, each centred in its own fifth of the connector's width.
  for (int pin = 0; pin < 5; ++pin)
    p.drawEllipse(QPointF(can.left() + can.width() * (pin + 0.5) / 5, can.center().y()), unit * 0.05, unit * 0.05);
  font.setBold(false);
  font.setPixelSize(std::max(7, static_cast<int>(unit * 0.13)));
  p.setFont(font);
  p.setPen(Qt::white);
  p.drawText(QRectF(can.left(), can.bottom() + unit * 0.05, can.width(), unit * 0.25), Qt::AlignHCenter,
             QStringLiteral("CAN"));

  // Slot bays with their numbers.
  for (int slot = 0; slot < slotCount_; ++slot) {
    const QRectF face = SlotRect(slot);
    const QRectF bay = face.adjusted(-unit * 0.07, -unit * 0.07, unit * 0.07, unit * 0.07);
    p.setPen(QPen(QColor(0x50, 0x58, 0x60), 1));
    p.setBrush(QColor(0x6A, 0x74, 0x7E));
    p.drawRoundedRect(bay, unit * 0.04, unit * 0.04);
    p.setPen(QColor(0x20, 0x28, 0x30));
    // Captions count slots from 0, as the buttons' object and accessible names do.
    p.drawText(QRectF(bay.left(), bay.bottom() + unit * 0.04, bay.width(), unit * 0.28), Qt::AlignHCenter,
               QStringLiteral("Slot %1").arg(slot));
  }
}

// Builds the three pictures hidden, the marker bar and, for each slot, a button and its name
// label. All start hidden until ShowPicture and the window choose what to show.
DeviceView::DeviceView(QWidget* parent) : QWidget(parent) {
  setMouseTracking(true);
  const std::array<int, 3> counts = {4, 2, 1};
  for (std::size_t i = 0; i < counts.size(); ++i) {
    // Index 0 is the 4-slot picture; sizeHint and ShownPicture's fallback rely on that order.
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
    button->setAccessibleName(QStringLiteral("Slot %1").arg(slot));
    button->setCheckable(true);
    button->setFocusPolicy(Qt::StrongFocus);
    button->setStyleSheet(FaceStyle(false));
    // eventFilter turns this button's mouse and key events into slot signals.
    button->installEventFilter(this);
    button->hide();
    buttons_[static_cast<std::size_t>(slot)] = button;

    auto* label = new QLabel(QStringLiteral("Label1"), this);
    label->setObjectName(QStringLiteral("MousePoint_%1").arg(slot));
    label->setAlignment(Qt::AlignCenter);
    QFont bold = label->font();
    bold.setBold(true);
    label->setFont(bold);
    label->hide();
    labels_[static_cast<std::size_t>(slot)] = label;
  }
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

// The picture plus room for a label line above the slots and the marker below them.
QSize DeviceView::sizeHint() const {
  const QSize picture = pictures_[0]->sizeHint();
  return {picture.width(), picture.height() + 2 * fontMetrics().height()};
}

QSize DeviceView::minimumSizeHint() const {
  const QSize picture = pictures_[0]->minimumSizeHint();
  return {picture.width(), picture.height() + 2 * fontMetrics().height()};
}

DevicePicture* DeviceView::ShownPicture() const {
  for (DevicePicture* picture : pictures_)
    if (picture->slotCount() == shownSlots_) return picture;
  return pictures_[0];  // controls are placed over the 4-slot drawing while none is shown
}

void DeviceView::ShowPicture(int slotCount) {
  // Only 1, 2 or 4 slots have a picture; any other count hides all three and sets shownSlots_ to
  // 0.
  shownSlots_ = (slotCount == 1 || slotCount == 2 || slotCount == 4) ? slotCount : 0;
  for (DevicePicture* picture : pictures_) picture->setVisible(picture->slotCount() == shownSlots_);
  PlaceSlotControls();
}

void DeviceView::SetHighlighted(int slot, bool highlighted) {
  slotButton(slot)->setStyleSheet(FaceStyle(highlighted));
}

void DeviceView::MoveMarkerTo(int slot) {
  markerSlot_ = slot;
  PlaceSlotControls();
}

// Buttons, labels and marker are placed by hand, so every resize places them again.
void DeviceView::resizeEvent(QResizeEvent*) { PlaceSlotControls(); }

void DeviceView::PlaceSlotControls() {
  // One label line is kept free above the picture area for the name labels and one below it for
  // the marker.
  const int labelHeight = fontMetrics().height() + 4;
  const QRect pictureArea(0, labelHeight, width(), height() - 2 * labelHeight);
  // Every picture gets the same area, so switching pictures needs no other geometry.
  for (DevicePicture* picture : pictures_) picture->setGeometry(pictureArea);
  const DevicePicture* picture = ShownPicture();
  for (int slot = 0; slot < kSlotButtons; ++slot) {
    // A button past the shown device's last slot is laid on that last slot's face.
    const QRect face = picture->SlotRect(std::min(slot, picture->slotCount() - 1)).translated(pictureArea.topLeft());
    slotButton(slot)->setGeometry(face);
    // The name label may be wider than the slot: centre it over the slot.
    QLabel* label = modelLabel(slot);
    const int labelWidth = std::max(face.width(), label->sizeHint().width());
    // A label wider than its slot spills evenly to both sides: a 100-pixel face with a 140-pixel
    // label gives width 140, starting 70 left of the face's centre.
    label->setGeometry(face.center().x() - labelWidth / 2, face.top() - labelHeight - face.height() / 12, labelWidth,
                       labelHeight);
  }
  // An out-of-range marker slot is clamped to the nearest existing slot.
  const QRect under = picture->SlotRect(std::clamp(markerSlot_, 0, picture->slotCount() - 1)).translated(pictureArea.topLeft());
  const int markerHeight = std::max(4, labelHeight / 4);
  // With labelHeight 20, the bar is max(4, 5) = 5 pixels high and starts 10 pixels below the
  // picture area.
  marker_->setGeometry(under.left(), pictureArea.bottom() + labelHeight / 2, under.width(), markerHeight);
}

bool DeviceView::eventFilter(QObject* watched, QEvent* event) {
  // Events of anything but a slot button go to the default handling; the slot is the button's
  // index.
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
      // Any button other than the left one is reported as 2.
      const int button = mouse->button() == Qt::LeftButton ? 1 : 2;
      // Platforms deliver the second click of a double-click as a double-click
      // event, or as a press followed by one: either way it is no new click.
      const bool second = event->type() == QEvent::MouseButtonDblClick ||
                          (slot == lastPress_.slot && button == lastPress_.button &&
                           mouse->timestamp() - lastPress_.timestamp <
                               static_cast<quint64>(QApplication::doubleClickInterval()));
      // Only real presses are remembered: presses on slot 3 at 1000 and 1300 ms with a 400 ms
      // interval make the second one a double-click.
      if (event->type() == QEvent::MouseButtonPress) lastPress_ = {slot, button, mouse->timestamp()};
      if (second)
        Q_EMIT slotDoubleClicked(slot, button);
      else
        Q_EMIT slotPressed(slot, button);
      return true;  // the window decides what the button shows
    }
    case QEvent::MouseButtonRelease:
      // Swallowing the release as well as the press keeps QToolButton from clicking or toggling by
      // itself.
      return true;
    case QEvent::KeyPress: {
      const auto* key = static_cast<QKeyEvent*>(event);
      if (key->key() == Qt::Key_Space || key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
        // Space, Return and Enter act as a left press, once per key press and not again on
        // auto-repeat.
        if (!key->isAutoRepeat()) Q_EMIT slotPressed(slot, 1);
        return true;
      }
      return false;
    }
    case QEvent::KeyRelease: {
      const auto* key = static_cast<QKeyEvent*>(event);
      // The matching releases are swallowed too, so the tool button's own key handling never
      // fires; other keys such as Tab pass.
      return key->key() == Qt::Key_Space || key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
    }
    default:
      return false;
  }
}

void DeviceView::mouseMoveEvent(QMouseEvent* event) {
  // With mouse tracking on and the pictures transparent, this fires when the pointer moves over
  // the view where no button takes the event.
  Q_EMIT backgroundHovered();
  QWidget::mouseMoveEvent(event);
}

}  // namespace ntb::ui
