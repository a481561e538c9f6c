/*
 * Shows the program's message boxes and file-name prompts through MessageBoxes, which counts open
 * boxes in openBoxes_ and keeps queued steps in waiting_ until none is open. Each public Show or
 * Ask method raises the count, calls a box method, then calls Closed to lower the count and run
 * the steps that waited. The QtMessageBoxes box methods here open modal QMessageBox-based dialogs
 * or file dialogs. The private MessageBox class widens each box to fit its title and redraws its
 * icon at the screen's pixel ratio. Link failures are turned into text with advice and shown as
 * warning or critical boxes.
 */
#include "ntb/ui/dialogs/message_boxes.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <array>
#include <QFileInfo>
#include <QFontMetrics>
#include <QGridLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QPushButton>
#include <QSpacerItem>
#include <QStyle>
#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>

#include "ntb/ui/texts/ui_texts.h"
#include "ntb/ui/platform/file_dialogs.h"
#include "ntb/ui/platform/window_placement.h"

namespace ntb::ui {

void MessageBoxes::Show(QWidget* parent, MessageKind kind, const QString& title, const QString& text) {
  // A Show that comes while another box is open is queued and replayed once all boxes have closed;
  // the parent is held as a QPointer, so a widget deleted in the meantime reads as null rather
  // than dangling.
  if (anyOpen()) {
    WhenNoneOpen([this, parent = QPointer<QWidget>(parent), kind, title, text] { Show(parent, kind, title, text); });
    return;
  }
  ++openBoxes_;
  ShowBox(parent, kind, title, text);
  Closed();
}

bool MessageBoxes::Ask(QWidget* parent, const QString& title, const QString& text, QuestionButtons buttons) {
  // Questions are never queued: the caller needs the answer as the return value, so they open even
  // over another box and only count themselves as open.
  ++openBoxes_;
  const bool answer = AskBox(parent, title, text, buttons);
  Closed();
  return answer;
}

PendingEditsAnswer MessageBoxes::AskAboutPendingEdits(QWidget* parent, const QString& title, const QString& text) {
  ++openBoxes_;
  const PendingEditsAnswer answer = AskPendingEditsBox(parent, title, text);
  Closed();
  return answer;
}

SaveAnswer MessageBoxes::AskToSave(QWidget* parent, const QString& title, const QString& text) {
  ++openBoxes_;
  const SaveAnswer answer = AskSaveBox(parent, title, text);
  Closed();
  return answer;
}

QString MessageBoxes::AskSaveFileName(QWidget* parent, const QString& title, const QString& proposed) {
  ++openBoxes_;
  QString name = SaveFileNameBox(parent, title, proposed);
  Closed();
  return name;
}

QString MessageBoxes::AskExportFileName(QWidget* parent, const QString& title, const QString& proposed,
                                        const QString& filters) {
  ++openBoxes_;
  QString name = ExportFileNameBox(parent, title, proposed, filters);
  Closed();
  return name;
}

// Runs the step at once when no box is open; otherwise it waits, first in first out, until Closed
// sees the count reach zero.
void MessageBoxes::WhenNoneOpen(std::function<void()> step) {
  if (!anyOpen()) {
    step();
    return;
  }
  waiting_.push_back(std::move(step));
}

void MessageBoxes::Closed() {
  // Every box method pairs one increment with this decrement, so the count returns to zero only
  // when the outermost box has closed.
  --openBoxes_;
  // A step may open a box of its own; the rest wait for it.
  while (!anyOpen() && !waiting_.empty()) {
    // The step is moved out and popped before it runs, so a step that queues another or reenters
    // Closed finds the queue already consistent.
    std::function<void()> step = std::move(waiting_.front());
    waiting_.pop_front();
    step();
  }
}

namespace {

// The icon of a message kind drawn at `size` logical pixels for a screen of
// `ratio` device pixels per pixel, in the colours and shapes every desktop
// uses: a blue disc with "i" or "?", an amber triangle with "!", a red disc
// with a cross.
QPixmap DrawnMessageIcon(QMessageBox::Icon kind, int size, qreal ratio) {
  // The bitmap holds size × ratio device pixels but reports size logical pixels; e.g. size 32 at
  // ratio 1.5 gives a 48×48 bitmap painted in 32-pixel coordinates.
  QPixmap pixmap(QSize(size, size) * ratio);
  pixmap.setDevicePixelRatio(ratio);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  // Every shape below is placed as a fraction of s, so one drawing serves any size.
  const qreal s = size;
  // The disc leaves 5% of s on each side, more than half the outline pen's width of 4% of s, so
  // the outline is not clipped.
  const QRectF disc(s * 0.05, s * 0.05, s * 0.9, s * 0.9);
  const auto bar = [&](QPointF from, QPointF to, qreal width, const QColor& colour) {
    painter.setPen(QPen(colour, width, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(from, to);
  };
  const auto dot = [&](QPointF at, qreal radius, const QColor& colour) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    painter.drawEllipse(at, radius, radius);
  };
  switch (kind) {
    case QMessageBox::Information:
    case QMessageBox::Question:
      painter.setPen(QPen(QColor(0x1c, 0x4f, 0xa0), s * 0.04));
      painter.setBrush(QColor(0x2f, 0x6f, 0xd0));
      painter.drawEllipse(disc);
      if (kind == QMessageBox::Information) {
        dot({s * 0.5, s * 0.28}, s * 0.075, Qt::white);
        bar({s * 0.5, s * 0.45}, {s * 0.5, s * 0.74}, s * 0.13, Qt::white);
      } else {
        QFont font = QApplication::font();
        font.setBold(true);
        // The glyph is 70% of s tall but at least one pixel, so very small icons still get a valid
        // font size.
        font.setPixelSize(std::max(1, static_cast<int>(s * 0.7)));
        painter.setFont(font);
        painter.setPen(Qt::white);
        painter.drawText(QRectF(0, 0, s, s), Qt::AlignCenter, QStringLiteral("?"));
      }
      break;
    case QMessageBox::Warning: {
      QPainterPath triangle;
      triangle.moveTo(s * 0.5, s * 0.06);
      triangle.lineTo(s * 0.97, s * 0.92);
      triangle.lineTo(s * 0.03, s * 0.92);
      triangle.closeSubpath();
      painter.setPen(QPen(QColor(0xa8, 0x70, 0x00), s * 0.04, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
      painter.setBrush(QColor(0xf5, 0xb8, 0x00));
      painter.drawPath(triangle);
      bar({s * 0.5, s * 0.36}, {s * 0.5, s * 0.62}, s * 0.11, QColor(0x20, 0x20, 0x20));
      dot({s * 0.5, s * 0.77}, s * 0.065, QColor(0x20, 0x20, 0x20));
      break;
    }
    case QMessageBox::Critical:
      painter.setPen(QPen(QColor(0x9a, 0x1b, 0x1b), s * 0.04));
      painter.setBrush(QColor(0xd3, 0x2f, 0x2f));
      painter.drawEllipse(disc);
      bar({s * 0.33, s * 0.33}, {s * 0.67, s * 0.67}, s * 0.12, Qt::white);
      bar({s * 0.67, s * 0.33}, {s * 0.33, s * 0.67}, s * 0.12, Qt::white);
      break;
    // NoIcon leaves the bitmap fully transparent.
    case QMessageBox::NoIcon:
      break;
  }
  painter.end();
  return pixmap;
}

// A message box whose width fits its whole title beside the window frame's
// buttons, and whose icon is drawn at the screen's pixel ratio (the style's
// icon at scale 2 is taken at 64 device pixels, not a 32-pixel one doubled).
// The box keeps its icon kind (icon()), which screen readers announce.
class MessageBox final : public QMessageBox {
 public:
  MessageBox(QWidget* parent, Icon icon, const QString& title, const QString& text, StandardButtons buttons)
      : QMessageBox(icon, title, text, buttons, parent) {
    // SharpenIcon runs here and again in showEvent and on style changes, after QMessageBox has set
    // up its own icon.
    SharpenIcon();
    // The title bar holds the window icon and about three buttons besides the
    // title as the platform shows it (with the program's name after it), in
    // the bold face title bars use.
    const int titleBar = style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, this);
    QFont titleFont = QApplication::font("QMdiSubWindowTitleBar");
    titleFont.setBold(true);
    // E.g. a title 300 pixels wide with a 30-pixel title bar and 11-pixel margins needs 300 + 4 ×
    // 30 + 2 × 11 = 442 pixels.
    const int titleWidth = QFontMetrics(titleFont).horizontalAdvance(TitleAsShown(title)) + 4 * titleBar +
                           2 * style()->pixelMetric(QStyle::PM_LayoutLeftMargin, nullptr, this);
    // QMessageBox sizes itself from its layout's minimum size when it is shown.
    if (auto* grid = qobject_cast<QGridLayout*>(layout()))
      grid->addItem(new QSpacerItem(titleWidth, 0, QSizePolicy::Minimum, QSizePolicy::Minimum), grid->rowCount(), 0,
                    1, grid->columnCount());
  }

 protected:
  void showEvent(QShowEvent* event) override {
    QMessageBox::showEvent(event);
    SharpenIcon();
  }
  void changeEvent(QEvent* event) override {
    QMessageBox::changeEvent(event);
    if (event->type() == QEvent::StyleChange) SharpenIcon();
  }

 private:
  void SharpenIcon() {
    // The icon label is found by the object name QMessageBox gives it; without that label, or for
    // NoIcon, the icon is left as it is.
    auto* label = findChild<QLabel*>("qt_msgboxex_icon_label");
    const std::optional<QStyle::StandardPixmap> standard = StandardPixmapOf(icon());
    if (!label || !standard) return;
    // The size the box laid its icon out at, in logical pixels.
    const QPixmap laidOut = label->pixmap();
    // Uses the style's message-box icon size while the label has no pixmap; otherwise it rounds
    // the laid-out pixmap's logical width.
    const int size = laidOut.isNull() ? style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this)
                                      : static_cast<int>(std::lround(laidOut.deviceIndependentSize().width()));
    const qreal ratio = devicePixelRatio();
    // E.g. size 32 at ratio 1.25 asks for 40 device pixels.
    const int devicePixels = static_cast<int>(std::lround(size * ratio));
    const QIcon styled = style()->standardIcon(*standard, nullptr, this);
    // A style with pictures of the size (the system's icons on Windows, an
    // icon theme) gives its own; the others have 32-pixel bitmaps only, which
    // would be enlarged: the icon is drawn at the screen's pixels instead.
    if (styled.actualSize(QSize(devicePixels, devicePixels)).width() >= devicePixels)
      label->setPixmap(styled.pixmap(QSize(size, size), ratio));
    else
      label->setPixmap(DrawnMessageIcon(icon(), size, ratio));
  }
  static std::optional<QStyle::StandardPixmap> StandardPixmapOf(Icon icon) {
    switch (icon) {
      case Information: return QStyle::SP_MessageBoxInformation;
      case Warning: return QStyle::SP_MessageBoxWarning;
      case Critical: return QStyle::SP_MessageBoxCritical;
      case Question: return QStyle::SP_MessageBoxQuestion;
      case NoIcon: return std::nullopt;
    }
    // Reached only with a value outside the enum.
    return std::nullopt;
  }
};

QMessageBox::Icon IconOf(MessageKind kind) {
  switch (kind) {
    case MessageKind::Information: return QMessageBox::Information;
    case MessageKind::Warning: return QMessageBox::Warning;
    case MessageKind::Critical: return QMessageBox::Critical;
  }
  // A value outside the enum falls back to Critical.
  return QMessageBox::Critical;
}

// True when the failure's message contains `what` as a plain, case-sensitive substring.
bool Names(const LinkFailure& failure, std::string_view what) { return failure.message.find(what) != std::string::npos; }

}  // namespace

std::unique_ptr<QMessageBox> NewMessageBox(QWidget* parent, MessageKind kind, const QString& title,
                                          const QString& text) {
  auto box = std::make_unique<MessageBox>(parent, IconOf(kind), title, text, QMessageBox::Ok);
  // OK is the only button and the one Enter takes.
  box->setDefaultButton(QMessageBox::Ok);
  return box;
}

void QtMessageBoxes::ShowBox(QWidget* parent, MessageKind kind, const QString& title, const QString& text) {
  // exec blocks in a modal loop until the box closes; the box is deleted when the temporary
  // unique_ptr goes.
  NewMessageBox(parent, kind, title, text)->exec();
}

bool QtMessageBoxes::AskBox(QWidget* parent, const QString& title, const QString& text, QuestionButtons buttons) {
  // Only YesNo gives Yes and No; any other value gives OK and Cancel.
  const bool yesNo = buttons == QuestionButtons::YesNo;
  const QMessageBox::StandardButton yes = yesNo ? QMessageBox::Yes : QMessageBox::Ok;
  const QMessageBox::StandardButton no = yesNo ? QMessageBox::No : QMessageBox::Cancel;
  MessageBox box(parent, QMessageBox::Question, title, text, yes | no);
  // The negative button is the default, so pressing Enter alone never confirms.
  box.setDefaultButton(no);
  // Any close other than the positive button, Escape included, answers false.
  return box.exec() == yes;
}

QString LinkFailureText(const LinkFailure& failure) {
  // The composed text is preferred when CoreText gives a value for it; otherwise, or when there is
  // none, the raw message is used.
  QString text = failure.composed ? CoreText(*failure.composed).value_or(CoreText(failure.message))
                                  : CoreText(failure.message);
  switch (failure.kind) {
    case LinkOutcome::CannotOpen:
      text += "\n\n" + QCoreApplication::translate("ntb::ui::MessageBoxes",
                                                   "Check the port's name, and that its adapter is plugged in.");
      break;
    // A timeout gets advice only when its message contains "Timeout"; other timeout messages are
    // shown unchanged.
    case LinkOutcome::Timeout:
      // A port that closed itself is told as that: the device or its adapter went away.
      if (Names(failure, "Timeout"))
        text += "\n\n" + QCoreApplication::translate(
                             "ntb::ui::MessageBoxes",
                             "Check that the device is powered and its cable is in this port, or give it more time "
                             "(Parameter > TimeOut).");
      break;
    // Other outcomes get no added advice.
    default:
      break;
  }
  return text;
}

void ShowLinkFailure(MessageBoxes& messages, QWidget* parent, const LinkFailure& failure) {
  // warningTitle chooses both kind and title: a warning under the warning title, else a critical
  // box under the program's title.
  messages.Show(parent, failure.warningTitle ? MessageKind::Warning : MessageKind::Critical,
                failure.warningTitle ? UiText(kWarningTitle) : ToQString(kProgramTitle), LinkFailureText(failure));
}

}  // namespace ntb::ui

namespace ntb::ui {

namespace {

// The platform's captions of Save, Discard and Cancel carry no Alt key: ours do.
void GiveAltKeys(QMessageBox& box) {
  // QT_TRANSLATE_NOOP only marks the captions for translation tools; they are translated when set
  // below.
  const std::array<std::pair<QMessageBox::StandardButton, const char*>, 3> captions = {
      {{QMessageBox::Save, QT_TRANSLATE_NOOP("ntb::ui::MessageBoxes", "&Save")},
       {QMessageBox::Discard, QT_TRANSLATE_NOOP("ntb::ui::MessageBoxes", "&Discard")},
       {QMessageBox::Cancel, QT_TRANSLATE_NOOP("ntb::ui::MessageBoxes", "&Cancel")}}};
  // A box lacking one of these buttons is skipped for that caption.
  for (const auto& [which, caption] : captions)
    if (QAbstractButton* button = box.button(which))
      button->setText(QCoreApplication::translate("ntb::ui::MessageBoxes", caption));
}

}  // namespace

PendingEditsAnswer QtMessageBoxes::AskPendingEditsBox(QWidget* parent, const QString& title, const QString& text) {
  MessageBox box(parent, QMessageBox::Question, title, text, QMessageBox::NoButton);
  // Set is a custom button in the accept role; Discard and Cancel are standard buttons, which
  // GiveAltKeys then recaptions.
  QPushButton* set = box.addButton(QCoreApplication::translate("ntb::ui::MessageBoxes", "&Set"), QMessageBox::AcceptRole);
  QPushButton* discard = box.addButton(QMessageBox::Discard);
  QPushButton* cancel = box.addButton(QMessageBox::Cancel);
  GiveAltKeys(box);
  box.setDefaultButton(set);
  // Escape or closing the window clicks Cancel.
  box.setEscapeButton(cancel);
  box.exec();
  // Answers are read from the clicked button; anything but Set or Discard answers Cancel.
  if (box.clickedButton() == set) return PendingEditsAnswer::Set;
  if (box.clickedButton() == discard) return PendingEditsAnswer::Discard;
  return PendingEditsAnswer::Cancel;
}

}  // namespace ntb::ui

namespace ntb::ui {

SaveAnswer QtMessageBoxes::AskSaveBox(QWidget* parent, const QString& title, const QString& text) {
  MessageBox box(parent, QMessageBox::Question, title, text, QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel);
  GiveAltKeys(box);
  box.setDefaultButton(QMessageBox::Save);
  box.setEscapeButton(QMessageBox::Cancel);
  // exec returns the standard button pressed; Cancel, Escape or any other result answers Cancel.
  switch (box.exec()) {
    case QMessageBox::Save:
      return SaveAnswer::Save;
    case QMessageBox::Discard:
      return SaveAnswer::Discard;
    default:
      return SaveAnswer::Cancel;
  }
}

QString QtMessageBoxes::SaveFileNameBox(QWidget* parent, const QString& title, const QString& proposed) {
  QString path = ::ntb::ui::AskSaveFileName(
      parent, title, proposed,
      QCoreApplication::translate("ntb::ui::MainWindow", "Configuration files (*.json);;All files (*)"));
  // A file name with no dot anywhere gets ".json"; e.g. "plant" becomes "plant.json", while
  // "plant.v2" is kept as typed.
  if (!path.isEmpty() && !QFileInfo(path).fileName().contains('.')) path += QStringLiteral(".json");
  return path;
}

QString QtMessageBoxes::ExportFileNameBox(QWidget* parent, const QString& title, const QString& proposed,
                                          const QString& filters) {
  QString chosenFilter;
  QString path = ::ntb::ui::AskSaveFileName(parent, title, proposed, filters, &chosenFilter);
  // "HTML pages (*.html)" gives ".html" to a name without one.
  if (!path.isEmpty() && !QFileInfo(path).fileName().contains('.')) {
    // For "HTML pages (*.html)" the text between "(*" and ")" is ".html", whose first
    // space-separated word is added; for "All files (*)" it is empty and the name stays as typed.
    const qsizetype star = chosenFilter.indexOf(QStringLiteral("(*"));
    const qsizetype end = chosenFilter.indexOf(u')', star);
    if (star >= 0 && end > star) path += chosenFilter.mid(star + 2, end - star - 2).section(u' ', 0, 0);
  }
  return path;
}

}  // namespace ntb::ui
