#include "ntb/ui/dialogs/help_window.h"
#include "ntb/ui/platform/window_placement.h"

#include <QDialogButtonBox>
#include <QEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFragment>
#include <QTextImageFormat>
#include <QImage>
#include <algorithm>
#include <cmath>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

// The guide is a resource of the ui library; a static library's resources
// are registered by hand (Q_INIT_RESOURCE, outside any namespace).
static void RegisterGuide() { Q_INIT_RESOURCE(help); }

namespace ntb::ui {
namespace {

// Each picture of the guide as wide as the text at most, so that no picture
// needs the horizontal scroll bar.
void FitPictures(QTextBrowser& browser) {
  QTextDocument* document = browser.document();
  const double room = std::floor(browser.viewport()->width() - 2 * document->documentMargin() - 16);
  if (room <= 0) return;
  for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
    for (auto it = block.begin(); !it.atEnd(); ++it) {
      const QTextFragment fragment = it.fragment();
      QTextImageFormat picture = fragment.charFormat().toImageFormat();
      if (!picture.isValid()) continue;
      const QUrl url = browser.source().resolved(QUrl(picture.name()));
      const QImage image(QLatin1Char(':') + url.path());
      if (image.isNull()) continue;
      const double width = std::min<double>(image.width(), room);
      picture.setWidth(width);
      picture.setHeight(width * image.height() / image.width());
      QTextCursor cursor(document);
      cursor.setPosition(fragment.position());
      cursor.setPosition(fragment.position() + fragment.length(), QTextCursor::KeepAnchor);
      cursor.setCharFormat(picture);
    }
  }
}

// The widest picture of the guide, in pixels of the text.
int WidestPicture(const QTextBrowser& browser) {
  int widest = 0;
  const QTextDocument* document = browser.document();
  for (QTextBlock block = document->begin(); block.isValid(); block = block.next())
    for (auto it = block.begin(); !it.atEnd(); ++it) {
      const QTextImageFormat picture = it.fragment().charFormat().toImageFormat();
      if (!picture.isValid()) continue;
      const QImage image(QLatin1Char(':') + browser.source().resolved(QUrl(picture.name())).path());
      if (!image.isNull()) widest = std::max(widest, image.width());
    }
  return widest;
}

}  // namespace

HelpWindow::HelpWindow(QWidget* parent) : QDialog(parent), browser_(new QTextBrowser(this)) {
  RegisterGuide();
  setObjectName("HelpWindow");
  setWindowTitle(tr("User Guide"));
  setModal(false);
  browser_->setObjectName("GuideText");
  browser_->setOpenExternalLinks(true);
  browser_->viewport()->installEventFilter(this);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::close);
  auto* layout = new QVBoxLayout(this);
  // The guide has no translation: where the windows speak another language,
  // a note in that language says so above it.
  const QString english = QStringLiteral("The user guide is written in English.");
  if (const QString note = tr("The user guide is written in English."); note != english) {
    auto* label = new QLabel(note, this);
    label->setObjectName("GuideLanguage");
    label->setWordWrap(true);
    layout->addWidget(label);
  }
  layout->addWidget(browser_, 1);
  layout->addWidget(buttons);
  // A page of text: about 90 characters wide, within the screen.
  SizeForText(*this, browser_->font(), 96, 44);
}

void HelpWindow::ShowSection(const QString& heading) {
  const QUrl page(QStringLiteral("qrc:/help/user-guide.md"));
  if (browser_->source() != page) {
    browser_->setSource(page, QTextDocument::MarkdownResource);
    // Wide enough to show the pictures at their size (a window's picture
    // shrunk to a page of text cannot be read), within the screen.
    const int margins = width() - browser_->viewport()->width() +
                        static_cast<int>(2 * browser_->document()->documentMargin()) + 16;
    const int wanted = WidestPicture(*browser_) + margins;
    if (wanted > width()) {
      int most = wanted;
      if (const QScreen* screen = parentWidget() ? parentWidget()->screen() : QGuiApplication::primaryScreen())
        most = screen->availableGeometry().width() * 9 / 10;
      resize(std::min(wanted, most), height());
    }
  }
  FitPictures(*browser_);
  QTextCursor at(browser_->document());
  if (!heading.isEmpty()) {
    const QTextCursor found = browser_->document()->find(heading);
    if (!found.isNull()) at = found;
  }
  // The section's heading at the top of the view.
  browser_->verticalScrollBar()->setValue(browser_->verticalScrollBar()->maximum());
  browser_->setTextCursor(at);
  browser_->ensureCursorVisible();
}

bool HelpWindow::eventFilter(QObject* watched, QEvent* event) {
  if (watched == browser_->viewport() && event->type() == QEvent::Resize) FitPictures(*browser_);
  return QDialog::eventFilter(watched, event);
}

}  // namespace ntb::ui
