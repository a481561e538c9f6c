/*
 * Builds the About dialog and the splash window from one layout: the 4-slot device drawing over
 * centred text lines, the first as a larger bold title. The About dialog adds the program's family
 * name, the version text and an OK button that closes it. The splash window is frameless and shows
 * only the title and version. Both delete themselves when closed.
 */
#include "ntb/ui/dialogs/about_window.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include "ntb/ui/drawing/device_view.h"
#include "ntb/ui/texts/ui_texts.h"
#include "ntb/version.h"

namespace ntb::ui {

namespace {

// The device picture over centred lines of text, the first one as a title:
// what the About and splash windows show.
QVBoxLayout* LayOutPictureAndTexts(QWidget& window, std::initializer_list<std::pair<QString, const char*>> lines) {
  auto* layout = new QVBoxLayout(&window);
  auto* picture = new DevicePicture(4, &window);
  // Fixing the minimum to the hint stops the layout from squeezing the drawing below its readable
  // size.
  picture->setMinimumSize(picture->minimumSizeHint());
  // Stretch 1 gives the drawing all spare height, so the text lines keep their natural size.
  layout->addWidget(picture, 1);
  bool first = true;
  for (const auto& [text, objectName] : lines) {
    auto* label = new QLabel(text, &window);
    label->setObjectName(objectName);
    label->setAlignment(Qt::AlignCenter);
    if (first) {
      QFont big = label->font();
      // The title is drawn at 1.4 times the label's point size, in bold.
      big.setPointSizeF(big.pointSizeF() * 1.4);
      big.setBold(true);
      label->setFont(big);
      first = false;
    }
    layout->addWidget(label);
  }
  return layout;
}

}  // namespace

QString ProgramVersionText() { return AboutWindow::tr("Version %1").arg(ToQString(kVersion)); }

AboutWindow::AboutWindow(QWidget* parent) : QDialog(parent) {
  setObjectName("AboutForm");
  setWindowTitle(tr("About"));
  setAttribute(Qt::WA_DeleteOnClose);
  // The content goes into the widget ScrollingContent returns, and the OK button below is added to
  // the same layout.
  QVBoxLayout* layout = LayOutPictureAndTexts(*ScrollingContent(*this), {{ToQString(kProgramTitle), "ProgramTitle"},
                                                                         {ToQString(kFamilyName), "FamilyName"},
                                                                         {ProgramVersionText(), "VersionText"}});
  // Enter presses OK, Escape closes: the dialog's own keys.
  auto* ok = new QPushButton(tr("OK"), this);
  ok->setObjectName("OKButton");
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, &QWidget::close);
  layout->addWidget(ok, 0, Qt::AlignHCenter);
}

SplashWindow::SplashWindow(QWidget* parent) : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint) {
  setObjectName("Logo");
  setWindowTitle(ToQString(kProgramTitle));
  setAttribute(Qt::WA_DeleteOnClose);
  LayOutPictureAndTexts(*this, {{ToQString(kProgramTitle), "ProgramTitle"}, {ProgramVersionText(), "Revision"}});
  // Filling the background keeps a frameless splash window from showing what lies under it.
  setAutoFillBackground(true);
}

}  // namespace ntb::ui
