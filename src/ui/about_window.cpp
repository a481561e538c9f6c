#include "ntb/ui/about_window.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include "ntb/ui/device_view.h"
#include "ntb/ui/ui_texts.h"

namespace ntb::ui {

void CentreOnScreen(QWidget& window) {
  const QScreen* screen = window.screen() ? window.screen() : QGuiApplication::primaryScreen();
  if (!screen) return;
  window.adjustSize();
  const QRect area = screen->availableGeometry();
  window.move(area.left() + (area.width() - window.frameGeometry().width()) / 2,
              area.top() + (area.height() - window.frameGeometry().height()) / 2);
}

AboutWindow::AboutWindow(QWidget* parent) : QWidget(parent, Qt::Window) {
  setObjectName("AboutForm");
  setWindowTitle("About");
  setAttribute(Qt::WA_DeleteOnClose);
  auto* picture = new DevicePicture(4, this);
  picture->setMinimumSize(picture->minimumSizeHint());
  auto* title = new QLabel(ToQString(kProgramTitle), this);
  title->setObjectName("ProgramTitle");
  QFont big = title->font();
  big.setPointSizeF(big.pointSizeF() * 1.4);
  big.setBold(true);
  title->setFont(big);
  auto* family = new QLabel(ToQString(kFamilyName), this);
  family->setObjectName("FamilyName");
  auto* version = new QLabel(ToQString(kVersionText), this);
  version->setObjectName("VersionText");
  auto* date = new QLabel(ToQString(kVersionDateText), this);
  date->setObjectName("VersionDate");
  auto* ok = new QPushButton("OK", this);
  ok->setObjectName("OKButton");
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, &QWidget::close);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(picture, 1);
  for (QLabel* label : {title, family, version, date}) {
    label->setAlignment(Qt::AlignCenter);
    layout->addWidget(label);
  }
  layout->addWidget(ok, 0, Qt::AlignHCenter);
}

SplashWindow::SplashWindow(QWidget* parent) : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint) {
  setObjectName("Logo");
  setWindowTitle(ToQString(kProgramTitle));
  setAttribute(Qt::WA_DeleteOnClose);
  auto* picture = new DevicePicture(4, this);
  picture->setMinimumSize(picture->minimumSizeHint());
  auto* title = new QLabel(ToQString(kProgramTitle), this);
  QFont big = title->font();
  big.setPointSizeF(big.pointSizeF() * 1.4);
  big.setBold(true);
  title->setFont(big);
  auto* revision = new QLabel(ToQString(kSplashRevisionText), this);
  revision->setObjectName("Revision");
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(picture, 1);
  for (QLabel* label : {title, revision}) {
    label->setAlignment(Qt::AlignCenter);
    layout->addWidget(label);
  }
  setAutoFillBackground(true);
}

}  // namespace ntb::ui
