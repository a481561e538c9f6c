#include "ntb/ui/platform/window_placement.h"

#include <QDir>
#include <QEvent>
#include <QFontMetrics>
#include <QLockFile>
#include <QApplication>
#include <QGuiApplication>
#include <QStyle>
#include <QLayout>
#include <QMainWindow>
#include <QPointer>
#include <QTimer>
#include <QScreen>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QWindow>
#include <algorithm>

namespace ntb::ui {
namespace {

// `window` at the size `wanted`, at most its screen's available area less
// the window manager's frame (its margins, known once the window is shown),
// wide enough for its whole title as the title bar shows it, moved first to
// where that size fits, so no platform trims it.
void PlaceOnScreen(QWidget& window, QSize wanted) {
  const QScreen* screen = window.screen() ? window.screen() : QGuiApplication::primaryScreen();
  if (!screen) return;
  const QRect area = screen->availableGeometry();
  const QMargins margins = window.windowHandle() ? window.windowHandle()->frameMargins() : QMargins();
  const QSize frame(margins.left() + margins.right(), margins.top() + margins.bottom());
  // A window with no layout has no size hint: it keeps its size (an empty
  // one would be taken off the screen and never shown).
  if (wanted.width() <= 0) wanted.setWidth(window.width());
  if (wanted.height() <= 0) wanted.setHeight(window.height());
  if (!(window.windowFlags() & Qt::FramelessWindowHint) && !window.windowTitle().isEmpty()) {
    QFont titleFont = QApplication::font("QMdiSubWindowTitleBar");
    titleFont.setBold(true);
    const int titleBar = window.style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, &window);
    wanted.setWidth(std::max(wanted.width(),
                             QFontMetrics(titleFont).horizontalAdvance(TitleAsShown(window.windowTitle())) + 4 * titleBar));
  }
  const QSize size = wanted.boundedTo(area.size() - frame).expandedTo(window.minimumSize());
  const QPoint at = window.frameGeometry().topLeft();
  window.move(std::clamp(at.x(), area.left(), std::max(area.left(), area.right() + 1 - size.width() - frame.width())),
              std::clamp(at.y(), area.top(), std::max(area.top(), area.bottom() + 1 - size.height() - frame.height())));
  window.resize(size);
}

// A scroll area that asks for its whole content (QScrollArea asks for at most
// 36 by 24 lines of text), so a window is as large as its content until the
// screen is smaller. When the content comes to need more room than it has
// (a panel shown after a connect, a progress bar), the window grows to it
// within its screen, as it would have opened with that content.
class FittingScrollArea final : public QScrollArea {
 public:
  explicit FittingScrollArea(QWidget* parent) : QScrollArea(parent) {
    setObjectName("WindowScrollArea");
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    // The controls inside take the focus; the area shows the focused one.
    setFocusPolicy(Qt::NoFocus);
  }
  QSize sizeHint() const override {
    const QWidget* content = widget();
    if (!content) return QScrollArea::sizeHint();
    const int frame = 2 * frameWidth();
    return content->sizeHint().expandedTo(content->minimumSizeHint()).expandedTo(content->minimumSize()) +
           QSize(frame, frame);
  }
  void Watch(QWidget& content) { content.installEventFilter(this); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    // The content's layout is recomputed after this event: looked at once it is.
    if (watched == widget() && event->type() == QEvent::LayoutRequest && !growPending_) {
      growPending_ = true;
      QTimer::singleShot(0, this, [this] {
        growPending_ = false;
        GrowToContent();
      });
    }
    return QScrollArea::eventFilter(watched, event);
  }

 private:
  // Only a need that has grown moves the window, and only in the direction it
  // grew: a window the user made smaller stays so while its content asks for
  // what it did. It grows towards the size it would open at now (as
  // FitOnScreen sizes it), never shrinks.
  void GrowToContent() {
    const QSize wanted = sizeHint();
    const bool wider = wanted.width() > wanted_.width();
    const bool taller = wanted.height() > wanted_.height();
    wanted_ = wanted;
    QWidget* shown = window();
    if (!(wider || taller) || !shown->isVisible() || shown->isMaximized() || shown->isFullScreen()) return;
    updateGeometry();
    if (QLayout* layout = shown->layout()) layout->invalidate();
    const QSize hint = shown->sizeHint().expandedTo(shown->minimumSizeHint());
    QSize grown = shown->size();
    if (wider) grown.setWidth(std::max(grown.width(), hint.width()));
    if (taller) grown.setHeight(std::max(grown.height(), hint.height()));
    if (grown == shown->size()) return;
    PlaceOnScreen(*shown, grown);
  }

  QSize wanted_;
  bool growPending_ = false;
};

// A window manager adds its frame (title bar, borders) some time after the
// window is shown: until then Qt knows no frame, and a window sized to the
// whole available area would stand out by its title bar. This watcher fits
// the window again, once, when the frame has arrived (and centres it again
// when it had been centred).
class FrameWatcher final : public QObject {
 public:
  FrameWatcher(QWidget& window, bool centre) : QObject(&window), window_(window), centre_(centre) {
    setObjectName("FrameWatcher");
    // The frame comes with no event of its own: looked for a few times a
    // second, for a few seconds.
    connect(&look_, &QTimer::timeout, this, &FrameWatcher::Look);
    look_.start(50);
  }
  void Centre(bool centre) { centre_ = centre; }

 private:
  void Look() {
    if (!FrameKnown() && ++looks_ < 100) return;
    look_.stop();
    deleteLater();
    if (!FrameKnown()) return;
    if (centre_)
      CentreOnScreen(window_);
    else
      FitOnScreen(window_);
  }
  bool FrameKnown() const { return window_.windowHandle() && !window_.windowHandle()->frameMargins().isNull(); }
  QWidget& window_;
  bool centre_;
  QTimer look_;
  int looks_ = 0;
};

// Whether the window is shown by a platform whose window manager adds a frame
// that is not known yet.
bool FrameToCome(const QWidget& window) {
  if (!window.isVisible() || window.isFullScreen() || (window.windowFlags() & Qt::FramelessWindowHint)) return false;
  if (window.windowHandle() && !window.windowHandle()->frameMargins().isNull()) return false;
  return QGuiApplication::platformName() == QLatin1String("xcb");
}

void WatchForFrame(QWidget& window, bool centre) {
  if (!FrameToCome(window)) return;
  if (auto* watcher = window.findChild<FrameWatcher*>("FrameWatcher", Qt::FindDirectChildrenOnly)) {
    watcher->Centre(centre);
    return;
  }
  new FrameWatcher(window, centre);
}

QWidget* NewContent(FittingScrollArea& area) {
  auto* content = new QWidget;
  content->setObjectName("WindowContent");
  area.setWidget(content);
  area.Watch(*content);
  return content;
}

}  // namespace

QWidget* ScrollingContent(QWidget& window) {
  auto* area = new FittingScrollArea(&window);
  auto* layout = new QVBoxLayout(&window);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(area);
  return NewContent(*area);
}

QWidget* ScrollingCentralWidget(QMainWindow& window) {
  auto* area = new FittingScrollArea(&window);
  window.setCentralWidget(area);
  return NewContent(*area);
}

void FitOnScreen(QWidget& window) {
  // Sizes from the content as it is now (a viewer's tab has just changed):
  // every layout and every widget's cached size hint is recomputed, which Qt
  // would do only later, level by level, and never past the scroll area.
  for (QWidget* widget : window.findChildren<QWidget*>()) widget->updateGeometry();
  for (QLayout* layout : window.findChildren<QLayout*>()) layout->invalidate();
  if (QLayout* layout = window.layout()) layout->activate();
  PlaceOnScreen(window, window.sizeHint().expandedTo(window.minimumSizeHint()));
  WatchForFrame(window, false);
}

void CentreOnScreen(QWidget& window) {
  FitOnScreen(window);
  WatchForFrame(window, true);
  const QScreen* screen = window.screen() ? window.screen() : QGuiApplication::primaryScreen();
  if (!screen) return;
  const QRect area = screen->availableGeometry();
  window.move(area.left() + std::max(0, (area.width() - window.frameGeometry().width()) / 2),
              area.top() + std::max(0, (area.height() - window.frameGeometry().height()) / 2));
}

RunningCopy::RunningCopy(const QString& name) {
  // Per user: the temporary folder is the user's own on Windows, shared on Linux.
  const QString user = qEnvironmentVariable("USERNAME", qEnvironmentVariable("USER"));
  constexpr int kNumbers = 10;
  for (number_ = 0; number_ < kNumbers; ++number_) {
    auto lock = std::make_unique<QLockFile>(
        QDir(QDir::tempPath()).filePath(QStringLiteral("%1-%2-copy%3.lock").arg(name, user).arg(number_)));
    if (lock->tryLock(0)) {
      lock_ = std::move(lock);
      return;
    }
  }
}

RunningCopy::~RunningCopy() = default;

void StepAside(QWidget& window, int steps) {
  const QScreen* screen = window.screen() ? window.screen() : QGuiApplication::primaryScreen();
  if (steps <= 0 || !screen) return;
  const QRect area = screen->availableGeometry();
  const QRect frame = window.frameGeometry();
  const int titleBar = window.geometry().top() - frame.top();
  const int step = titleBar > 0 ? titleBar : 30;
  const int right = std::max(area.left(), area.right() + 1 - frame.width());
  const int bottom = std::max(area.top(), area.bottom() + 1 - frame.height());
  QPoint at = frame.topLeft() + QPoint(step, step) * steps;
  if (at.x() > right || at.y() > bottom) at = frame.topLeft() - QPoint(step, step) * steps;
  window.move(std::clamp(at.x(), area.left(), right), std::clamp(at.y(), area.top(), bottom));
}

QString TitleAsShown(const QString& title) {
  const QString program = QGuiApplication::applicationDisplayName();
  if (program.isEmpty() || title.isEmpty() || title == program || title.endsWith(program)) return title;
  return title + QStringLiteral(" \u2014 ") + program;
}

void SizeForText(QWidget& window, const QFont& font, int columns, int lines) {
  const QFontMetrics metrics(font);
  QSize size(metrics.horizontalAdvance(QString(columns, QLatin1Char('x'))), metrics.lineSpacing() * lines);
  const QWidget* parent = window.parentWidget();
  if (const QScreen* screen = parent ? parent->screen() : QGuiApplication::primaryScreen())
    size = size.boundedTo(screen->availableGeometry().size() * 9 / 10);
  window.resize(size);
}

}  // namespace ntb::ui
