/*
 * Builds the About and splash windows from a device picture over centred text lines, and centres a
 * window on its screen. Both windows delete themselves when closed. CentreOnScreen sizes the
 * window before reading its geometry, so it should be called once the layout is complete.
 */
#include "ntb/ui/about_window.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QShortcut>
#include <QScreen>
#include <QVBoxLayout>

#include "ntb/ui/device_view.h"
#include "ntb/ui/ui_texts.h"

namespace ntb::ui {

void CentreOnScreen(QWidget& window) {
  // Falls back to the primary screen for a window not yet placed; without any screen it does
  // nothing.
  const QScreen* screen = window.screen() ? window.screen() : QGuiApplication::primaryScreen();
  if (!screen) return;
  // Sizes the window to its layout first so the frame geometry used below is the final one.
  window.adjustSize();
  const QRect area = screen->availableGeometry();
  window.move(area.left() + (area.width() - window.frameGeometry().width()) / 2,
              area.top() + (area.height() - window.frameGeometry().height()) / 2);
}

namespace {

// The device picture over centred lines of text, the first one as a title:
// what the About and splash windows show.
void LayOutPictureAndTexts(QWidget& window, std::initializer_list<std::pair<std::string_view, const char*>> lines) {
  auto* layout = new QVBoxLayout(&window);
  auto* picture = new DevicePicture(4, &window);
  // Keeps the picture from shrinking below its hint when the window is laid out.
  picture->setMinimumSize(picture->minimumSizeHint());
  layout->addWidget(picture, 1);
  bool first = true;
  for (const auto& [text, objectName] : lines) {
    auto* label = new QLabel(ToQString(text), &window);
    label->setObjectName(objectName);
    label->setAlignment(Qt::AlignCenter);
    if (first) {
      QFont big = label->font();
      // The title line is 1.4 times the label's font and bold: 10 points become 14.
      big.setPointSizeF(big.pointSizeF() * 1.4);
      big.setBold(true);
      label->setFont(big);
      first = false;
    }
    layout->addWidget(label);
  }
}

}  // namespace

AboutWindow::AboutWindow(QWidget* parent) : QWidget(parent, Qt::Window) {
  setObjectName("AboutForm");
  setWindowTitle("About");
  // The window is freed on close, so it has no parent-held copy to reuse.
  setAttribute(Qt::WA_DeleteOnClose);
  LayOutPictureAndTexts(*this, {{kProgramTitle, "ProgramTitle"},
                                {kFamilyName, "FamilyName"},
                                {kVersionText, "VersionText"},
                                {kVersionDateText, "VersionDate"}});
  auto* ok = new QPushButton("OK", this);
  ok->setObjectName("OKButton");
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, &QWidget::close);
  // Enter presses OK and Escape closes, as in a dialog.
  for (const QKeySequence& keys : {QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)})
    connect(new QShortcut(keys, this), &QShortcut::activated, ok, &QPushButton::click);
  connect(new QShortcut(QKeySequence(Qt::Key_Escape), this), &QShortcut::activated, this, &QWidget::close);
  // LayOutPictureAndTexts installed a QVBoxLayout, so the cast holds; OK goes below the texts.
  static_cast<QVBoxLayout*>(layout())->addWidget(ok, 0, Qt::AlignHCenter);
}

// A frameless splash window with no button; it closes only when its owner closes it.
SplashWindow::SplashWindow(QWidget* parent) : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint) {
  setObjectName("Logo");
  setWindowTitle(ToQString(kProgramTitle));
  setAttribute(Qt::WA_DeleteOnClose);
  LayOutPictureAndTexts(*this, {{kProgramTitle, "ProgramTitle"}, {kSplashRevisionText, "Revision"}});
  setAutoFillBackground(true);
}

}  // namespace ntb::ui
