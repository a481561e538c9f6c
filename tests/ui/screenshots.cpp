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
#include <QTabBar>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <array>
#include <cstdio>

#include "ntb/canopen/pdo_definitions.h"
#include "ntb/config/offline_setup.h"
#include "ntb/ui/about_window.h"
#include "ntb/ui/comm_wizard.h"
#include "ntb/ui/module_viewer.h"
#include "ntb/ui/object_viewer.h"
#include "ntb/ui/offline_window.h"
#include "ntb/ui/pdo_viewer.h"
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

// A rich four-slot configuration for the viewers: digital in and out, the mixed
// 43104 with an analog output error value, counters and pulse outputs.
ntb::DeviceModel RichFourSlotModel() {
  ntb::DeviceModel model;
  model.ResetSlots(4);
  const char* names[] = {"4022", "43104", "4044", "4047"};
  for (std::size_t i = 0; i < 4; ++i) ntb::SetUpRecordFromModelName(model.slots[i], names[i]);
  ntb::SaveOfflineSetting(model, 32, 5);
  model.slots[1].aoErrorValue[0] = 2000;
  return model;
}

// An analog-heavy configuration: more sub-indices than the window shows at once.
ntb::DeviceModel AnalogFourSlotModel() {
  ntb::DeviceModel model;
  model.ResetSlots(4);
  const char* names[] = {"4012H16", "4013", "43111C", "43109"};
  for (std::size_t i = 0; i < 4; ++i) ntb::SetUpRecordFromModelName(model.slots[i], names[i]);
  ntb::SaveOfflineSetting(model, 32, 5);
  model.slots[1].aoErrorValue[0] = 0x8000;
  model.slots[1].aoErrorValue[1] = 0x4000;
  model.slots[2].aoErrorValue[0] = 0x800;
  return model;
}

// Saves each tab of a viewer's tab strip.
bool SaveTabs(QWidget& window, const char* tabStrip, const QDir& folder, const QString& name) {
  bool ok = true;
  auto* tabs = window.findChild<QTabBar*>(tabStrip);
  for (int t = 0; tabs && t < tabs->count(); ++t) {
    tabs->setCurrentIndex(t);
    ok &= Save(window, folder, name + "-" + QString::number(t + 1));
  }
  return ok;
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
    QTest::mouseClick(app.Find<QPushButton>("WriteEDS"), Qt::LeftButton);
    if (ntb::ui::CommWizard* wizard = app.window().wizard()) {
      wizard->SetEdsFolder("/home/user/Documents");
      wizard->show();
      ok &= Save(*wizard, folder, "wizard");
      wizard->close();
    } else {
      ok = false;
    }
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
  {
    const ntb::DeviceModel model = RichFourSlotModel();
    auto* pdo = new ntb::ui::PdoViewer(ntb::RebuildPdoTables(model));
    pdo->show();
    ok &= SaveTabs(*pdo, "PDOParaTableTag", folder, "pdo-viewer");
    pdo->close();
    auto* objects = new ntb::ui::ObjectViewer(model);
    objects->show();
    ok &= SaveTabs(*objects, "DeviceObjectTab", folder, "object-viewer");
    objects->close();
    auto* modules = new ntb::ui::ModuleViewer(model);
    modules->show();
    ok &= Save(*modules, folder, "module-viewer");
    modules->close();
  }
  {
    const ntb::DeviceModel model = AnalogFourSlotModel();
    auto* pdo = new ntb::ui::PdoViewer(ntb::RebuildPdoTables(model));
    pdo->show();
    ok &= SaveTabs(*pdo, "PDOParaTableTag", folder, "pdo-viewer-analog");
    pdo->close();
    auto* objects = new ntb::ui::ObjectViewer(model);
    objects->show();
    objects->findChild<QTabBar*>("DeviceObjectTab")->setCurrentIndex(1);
    ok &= Save(*objects, folder, "object-viewer-analog-2");
    objects->close();
  }
  return ok ? 0 : 1;
}
