// Renders the main states of the desktop app's windows to PNG files, for a
// person to look at: ntb_screenshots OUTPUT_FOLDER (the scale comes from
// QT_SCALE_FACTOR). Runs on the in-process simulator.

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QMessageBox>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <array>
#include <cstdio>

#include "ntb/ui/about_window.h"
#include "ntb/ui/offline_window.h"
#include "ntb/ui/timeout_dialog.h"
#include "ui_test_support.h"

namespace {

bool Save(QWidget& window, const QDir& folder, const QString& name) {
  QApplication::processEvents();
  const QString path = folder.filePath(name + ".png");
  if (!window.grab().save(path)) {
    std::fprintf(stderr, "ntb_screenshots: cannot write %s\n", qPrintable(path));
    return false;
  }
  std::printf("%s\n", qPrintable(path));
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication qt(argc, argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: ntb_screenshots OUTPUT_FOLDER\n");
    return 2;
  }
  const QDir folder(QString::fromLocal8Bit(argv[1]));
  if (!folder.mkpath(".")) return 1;
  using ntb::ui::test::AppUnderTest;
  bool ok = true;
  {
    AppUnderTest app;
    app.window().resize(app.window().sizeHint());
    ok &= Save(app.window(), folder, "main-start");
    app.ConnectAndWait();
    app.PressSlot(1);
    ok &= Save(app.window(), folder, "main-connected-slot-selected");
    app.PressSlot(1);
    app.PressSlot(0);
    ok &= Save(app.window(), folder, "main-connected-4012H");
  }
  {
    ntbsim::Options silent;
    silent.faults.stopAfterCommands = 0;
    AppUnderTest app(ntb::ui::test::FourSlotMixed(), silent);
    app.ConnectAndWait();
    ok &= Save(app.window(), folder, "main-timeout-failure");
    // The box the window showed, as the real message interface draws it.
    const auto& shown = app.messages.shown.front();
    QMessageBox box(QMessageBox::Information, shown.title, shown.text, QMessageBox::Ok);
    box.show();
    ok &= Save(box, folder, "message-timeout");
  }
  {
    AppUnderTest app;
    app.window().resize(app.window().sizeHint());
    QTest::mouseClick(app.Find<QRadioButton>("OnOffline_1"), Qt::LeftButton);
    ntb::ui::OfflineWindow* offline = app.window().offlineWindow();
    (void)QTest::qWaitForWindowExposed(offline);
    auto* four = offline->findChild<QRadioButton*>("SlotNum_2");
    QTest::mouseClick(four, Qt::LeftButton, {}, QPoint(6, four->height() / 2));
    const std::array<const char*, 4> models = {"4012H8", "43105RC", "None", "4045"};
    for (int slot = 0; slot < 4; ++slot) {
      QTest::mouseClick(offline->deviceView()->slotButton(slot), Qt::LeftButton);
      auto* list = offline->findChild<QComboBox*>("ModuleSelect");
      list->setCurrentIndex(list->findText(models[static_cast<std::size_t>(slot)]));
      QTest::mouseClick(offline->findChild<QPushButton*>("SettingParameter"), Qt::LeftButton);
    }
    QTest::mouseClick(offline->deviceView()->slotButton(3), Qt::LeftButton);
    offline->findChild<QLineEdit*>("CANNodeId")->setText("5");
    offline->findChild<QComboBox*>("CANBaudrate")->setCurrentIndex(3);
    ok &= Save(*offline, folder, "offline-window");
    QTest::mouseClick(offline->findChild<QPushButton*>("SetExit"), Qt::LeftButton);
    app.PressSlot(3);
    ok &= Save(app.window(), folder, "main-offline-configuration");
  }
  {
    ntb::ui::test::RecordingMessages messages;
    ntb::ui::TimeOutDialog dialog(300, messages);
    dialog.show();
    ok &= Save(dialog, folder, "timeout-dialog");
    ntb::ui::AboutWindow about;
    about.show();
    ok &= Save(about, folder, "about");
    ntb::ui::SplashWindow splash;
    splash.show();
    ok &= Save(splash, folder, "splash");
  }
  return ok ? 0 : 1;
}
