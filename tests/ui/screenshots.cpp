// Renders the main states of the desktop app's windows to PNG files, for a
// person to look at: ntb_screenshots OUTPUT_FOLDER [dark] (the scale comes
// from QT_SCALE_FACTOR, the screen from the platform; "dark" renders them in
// a dark palette). Every window is shown at the
// size it opens at on that screen, never resized for the picture; the last
// file, contact-sheet.png, puts all pictures on one page. Runs on the
// in-process simulator, in the system locale's language.

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QAbstractItemView>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <algorithm>
#include <array>
#include <cstdio>
#include <vector>

#include "ntb/canopen/pdo_definitions.h"
#include "ntb/config/offline_setup.h"
#include "ntb/ui/dialogs/about_window.h"
#include "ntb/ui/dialogs/eds_wizard.h"
#include "ntb/ui/viewers/module_viewer.h"
#include "ntb/ui/viewers/object_viewer.h"
#include "ntb/ui/dialogs/offline_window.h"
#include "ntb/ui/viewers/pdo_viewer.h"
#include "ntb/ui/dialogs/timeout_dialog.h"
#include "ntb/ui/texts/translations.h"
#ifdef NTB_SCREENSHOTS_ON_DESKTOPS
#include "desktop.h"
#endif
#include "ui_test_support.h"

namespace {

// Every picture saved, for the contact sheet.
std::vector<std::pair<QString, QPixmap>>& Pictures() {
  static std::vector<std::pair<QString, QPixmap>> pictures;
  return pictures;
}

bool SavePixmap(const QPixmap& picture, const QDir& folder, const QString& name) {
  const QString path = folder.filePath(name + ".png");
  if (!picture.save(path)) {
    std::fprintf(stderr, "ntb_screenshots: cannot write %s\n", qPrintable(path));
    return false;
  }
  std::printf("%s\n", qPrintable(path));
  Pictures().emplace_back(name, picture);
  return true;
}

// On a desktop (X11 with a window manager) the picture is the screen's,
// frame and title bar included, once the window manager has framed the
// window and the window has settled there; elsewhere the window's own.
QPixmap Picture(QWidget& window) {
  QApplication::processEvents();
  if (QGuiApplication::platformName() != QLatin1String("xcb") || !window.isWindow()) return window.grab();
  (void)QTest::qWaitForWindowExposed(&window, 5000);
  (void)QTest::qWaitFor([&window] { return window.frameGeometry().size() != window.geometry().size(); }, 5000);
  QTest::qWait(300);
  const QRect frame = window.frameGeometry();
  return window.screen()->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height());
}

bool Save(QWidget& window, const QDir& folder, const QString& name) { return SavePixmap(Picture(window), folder, name); }

// All pictures on one page, in rows, each under its name, at the pictures' scale.
bool SaveContactSheet(const QDir& folder) {
  const auto& pictures = Pictures();
  if (pictures.empty()) return false;
  const qreal ratio = pictures.front().second.devicePixelRatio();
  QFont font = QApplication::font();
  const QFontMetrics metrics(font);
  const int gap = 12;
  const int caption = metrics.height() + 4;
  const int pageWidth = 2400;
  // Lay out in rows, left to right, in device-independent pixels.
  std::vector<QRect> places;
  int x = gap, y = gap, rowHeight = 0, width = 0;
  for (const auto& [name, picture] : pictures) {
    const QSize size = picture.deviceIndependentSize().toSize();
    if (x > gap && x + size.width() > pageWidth) {
      x = gap;
      y += rowHeight + gap;
      rowHeight = 0;
    }
    places.emplace_back(QPoint(x, y + caption), size);
    x += std::max(size.width(), metrics.horizontalAdvance(name)) + gap;
    width = std::max(width, x);
    rowHeight = std::max(rowHeight, caption + size.height());
  }
  QPixmap sheet(QSize(width, y + rowHeight + gap) * ratio);
  sheet.setDevicePixelRatio(ratio);
  sheet.fill(Qt::white);
  QPainter painter(&sheet);
  painter.setFont(font);
  for (std::size_t i = 0; i < pictures.size(); ++i) {
    const QRect& place = places[i];
    painter.setPen(Qt::black);
    painter.drawText(QPoint(place.left(), place.top() - 4 - metrics.descent()), pictures[i].first);
    painter.drawPixmap(place.topLeft(), pictures[i].second);
    painter.setPen(Qt::gray);
    painter.drawRect(place.adjusted(-1, -1, 0, 0));
  }
  painter.end();
  const QString path = folder.filePath("contact-sheet.png");
  if (!sheet.save(path)) return false;
  std::printf("%s\n", qPrintable(path));
  return true;
}

// The message box the window asked for, as the real message interface draws it.
bool SaveBox(const ntb::ui::test::RecordingMessages::Box& shown, const QDir& folder, const QString& name) {
  const std::unique_ptr<QMessageBox> box = ntb::ui::NewMessageBox(nullptr, shown.kind, shown.title, shown.text);
  box->show();
  return Save(*box, folder, name);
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

// A dark palette, as a dark desktop theme gives the application.
QPalette DarkPalette() {
  QPalette dark;
  dark.setColor(QPalette::Window, QColor(0x2D, 0x2D, 0x30));
  dark.setColor(QPalette::WindowText, QColor(0xE8, 0xE8, 0xE8));
  dark.setColor(QPalette::Base, QColor(0x1E, 0x1E, 0x1E));
  dark.setColor(QPalette::AlternateBase, QColor(0x35, 0x35, 0x38));
  dark.setColor(QPalette::Text, QColor(0xE8, 0xE8, 0xE8));
  dark.setColor(QPalette::Button, QColor(0x3A, 0x3A, 0x3D));
  dark.setColor(QPalette::ButtonText, QColor(0xE8, 0xE8, 0xE8));
  dark.setColor(QPalette::Highlight, QColor(0x3D, 0x7E, 0xC9));
  dark.setColor(QPalette::HighlightedText, Qt::white);
  dark.setColor(QPalette::ToolTipBase, QColor(0x3A, 0x3A, 0x3D));
  dark.setColor(QPalette::ToolTipText, QColor(0xE8, 0xE8, 0xE8));
  dark.setColor(QPalette::Disabled, QPalette::Text, QColor(0x80, 0x80, 0x80));
  dark.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(0x80, 0x80, 0x80));
  dark.setColor(QPalette::Disabled, QPalette::WindowText, QColor(0x80, 0x80, 0x80));
  return dark;
}

int main(int argc, char** argv) {
  // NTB_DESKTOP=WIDTHxHEIGHT: on a desktop of that many pixels (Xvfb, openbox
  // and a panel), the pictures with the window manager's frames.
  const QString desktopSize = qEnvironmentVariable("NTB_DESKTOP");
#ifdef NTB_SCREENSHOTS_ON_DESKTOPS
  ntb::ui::test::Desktop desktop;
  if (!desktopSize.isEmpty()) {
    const QStringList size = desktopSize.split(u'x');
    const auto failed = size.size() == 2 ? desktop.Start(size[0].toInt(), size[1].toInt())
                                         : std::optional<QString>(QStringLiteral("NTB_DESKTOP is WIDTHxHEIGHT"));
    if (failed) {
      std::fprintf(stderr, "ntb_screenshots: no desktop: %s\n", qPrintable(*failed));
      return 1;
    }
  }
#else
  if (!desktopSize.isEmpty()) {
    std::fprintf(stderr, "ntb_screenshots: no desktops on this system\n");
    return 1;
  }
#endif
  QApplication qt(argc, argv);
  QApplication::setApplicationDisplayName(QStringLiteral("NTB-3x60 Configurator"));
#ifdef NTB_SCREENSHOTS_ON_DESKTOPS
  if (!desktopSize.isEmpty()) {
    if (const auto failed = desktop.AddPanel()) {
      std::fprintf(stderr, "ntb_screenshots: no panel: %s\n", qPrintable(*failed));
      return 1;
    }
  }
#endif
  if (argc != 2 && !(argc == 3 && QByteArray(argv[2]) == "dark")) {
    std::fprintf(stderr, "usage: ntb_screenshots OUTPUT_FOLDER [dark]\n");
    return 2;
  }
  if (argc == 3) QApplication::setPalette(DarkPalette());
  // In the system locale's language, as the app starts (LANGUAGE=de renders the German windows).
  const ntb::ui::Translations translations(QLocale::system());
  const QDir folder(QString::fromLocal8Bit(argv[1]));
  if (!folder.mkpath(".")) return 1;
  using ntb::ui::test::AppUnderTest;
  bool ok = true;
  {
    AppUnderTest app;
    ntb::ui::CentreOnScreen(app.window());
    ok &= Save(app.window(), folder, "main-start");
    app.ConnectAndWait();
    app.PressSlot(1);
    ok &= Save(app.window(), folder, "main-connected-slot-selected");
    app.PressSlot(1);
    app.PressSlot(0);
    ok &= Save(app.window(), folder, "main-connected-4012H");
    QTest::mouseClick(app.Find<QPushButton>("WriteEDS"), Qt::LeftButton);
    if (ntb::ui::EdsWizard* wizard = app.window().wizard()) {
      const QTemporaryDir edsFolder;
      wizard->SetEdsFolder(edsFolder.path().toStdString());
      (void)QTest::qWaitForWindowExposed(wizard);
      ok &= Save(*wizard, folder, "wizard");
      // During the download: the picture is taken as a progress report
      // arrives, after the wizard has shown it, however fast the device answers.
      auto* progress = wizard->findChild<QProgressBar*>("LinkProgress");
      bool taken = false;
      const QMetaObject::Connection during = QObject::connect(
          &app.session().runner, &ntb::ui::LinkRunner::progressed, wizard, [&](const QString&, int percent) {
            if (taken || percent <= 0 || !progress || !progress->isVisible()) return;
            taken = true;  // before the picture, which lets events through on a desktop
            // The window's own picture: waiting for the desktop here would let the download run on.
            ok &= SavePixmap(wizard->grab(), folder, "wizard-downloading");
          });
      QTest::mouseClick(wizard->findChild<QPushButton*>("FinishButton"), Qt::LeftButton);
      while (app.session().busy()) QApplication::processEvents(QEventLoop::AllEvents, 5);
      QApplication::processEvents();
      QObject::disconnect(during);
      if (!taken) {
        std::fprintf(stderr, "no progress showed during the download; no wizard-downloading picture\n");
        ok = false;
      }
      app.WaitUntilIdle();
      QApplication::processEvents();
    } else {
      ok = false;
    }
    // Again, with "Write DCF file" checked: the boot-up parameters of the DCF.
    QTest::mouseClick(app.Find<QPushButton>("WriteEDS"), Qt::LeftButton);
    if (ntb::ui::EdsWizard* wizard = app.window().wizard()) {
      const QTemporaryDir edsFolder;
      wizard->SetEdsFolder(edsFolder.path().toStdString());
      (void)QTest::qWaitForWindowExposed(wizard);
      wizard->findChild<QCheckBox*>("WriteDcfFile")->setChecked(true);
      ok &= Save(*wizard, folder, "wizard-dcf");
      wizard->close();
      QApplication::processEvents();
    } else {
      ok = false;
    }
  }
  {
    // The longest channel list items: a 43103 module's lists.
    ntbsim::DeviceDescription description = ntb::ui::test::FourSlotMixed();
    description.slots[1] = ntb::ui::test::Serial("43103");
    description.slots[3] = ntb::ui::test::Serial("43106Z");
    AppUnderTest app(description);
    ntb::ui::CentreOnScreen(app.window());
    app.ConnectAndWait();
    app.PressSlot(1);
    ok &= Save(app.window(), folder, "main-connected-43103");
    // The longest list, open.
    auto* list = app.Find<QComboBox>("ChannelValue_0");
    list->showPopup();
    QApplication::processEvents();
    ok &= SavePixmap(list->view()->window()->grab(), folder, "main-43103-list-open");
    list->hidePopup();
    // The longest items, on ten channels.
    app.PressSlot(1);
    app.PressSlot(3);
    const int longest = app.Find<QComboBox>("ChannelValue_9")->findText("19:", Qt::MatchStartsWith);
    if (longest >= 0) app.Choose(9, longest);
    ok &= Save(app.window(), folder, "main-connected-43106Z");
    // Sixteen lists in two columns (the choice above not Set is discarded).
    app.messages.pendingEditsAnswers = {ntb::ui::PendingEditsAnswer::Discard};
    app.PressSlot(3);
    app.PressSlot(0);
    auto* singleEnded = app.Find<QRadioButton>("SingleEnded_1");
    QTest::mouseClick(singleEnded, Qt::LeftButton, {}, QPoint(6, singleEnded->height() / 2));
    ok &= Save(app.window(), folder, "main-connected-4012H-single-ended");
    // A Set not downloaded: the slot's mark and the status bar's line.
    app.Choose(2, app.Find<QComboBox>("ChannelValue_2")->currentIndex() == 0 ? 1 : 0);
    QTest::mouseClick(app.Find<QPushButton>("SettingParameter"), Qt::LeftButton);
    ok &= Save(app.window(), folder, "main-connected-changes-not-downloaded");
  }
  {
    AppUnderTest app;
    ntb::ui::CentreOnScreen(app.window());
    app.Find<QComboBox>("ComPort")->setEditText("/dev/ttyNOPE");
    app.ConnectAndWait();
    if (!app.messages.shown.empty()) ok &= SaveBox(app.messages.shown.front(), folder, "message-port-missing");
  }
  {
    ntbsim::Options silent;
    silent.faults.stopAfterCommands = 0;
    AppUnderTest app(ntb::ui::test::FourSlotMixed(), silent);
    ntb::ui::CentreOnScreen(app.window());
    app.ConnectAndWait();
    ok &= Save(app.window(), folder, "main-timeout-failure");
    ok &= SaveBox(app.messages.shown.front(), folder, "message-timeout");
  }
  {
    AppUnderTest app;
    ntb::ui::CentreOnScreen(app.window());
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
    ntb::ui::CentreOnScreen(dialog);
    ok &= Save(dialog, folder, "timeout-dialog");
    ntb::ui::AboutWindow about;
    about.show();
    ntb::ui::CentreOnScreen(about);
    ok &= Save(about, folder, "about");
    ntb::ui::SplashWindow splash;
    splash.show();
    ok &= Save(splash, folder, "splash");
  }
  {
    const ntb::DeviceModel model = RichFourSlotModel();
    auto* pdo = new ntb::ui::PdoViewer(ntb::RebuildPdoTables(model));
    pdo->show();
    ntb::ui::CentreOnScreen(*pdo);
    ok &= SaveTabs(*pdo, "PDOParaTableTag", folder, "pdo-viewer");
    pdo->close();
    auto* objects = new ntb::ui::ObjectViewer(model);
    objects->show();
    ntb::ui::CentreOnScreen(*objects);
    ok &= SaveTabs(*objects, "DeviceObjectTab", folder, "object-viewer");
    objects->close();
    auto* modules = new ntb::ui::ModuleViewer(model);
    modules->show();
    ntb::ui::CentreOnScreen(*modules);
    ok &= Save(*modules, folder, "module-viewer");
    modules->close();
  }
  {
    const ntb::DeviceModel model = AnalogFourSlotModel();
    auto* pdo = new ntb::ui::PdoViewer(ntb::RebuildPdoTables(model));
    pdo->show();
    ntb::ui::CentreOnScreen(*pdo);
    ok &= SaveTabs(*pdo, "PDOParaTableTag", folder, "pdo-viewer-analog");
    pdo->close();
    auto* objects = new ntb::ui::ObjectViewer(model);
    objects->show();
    ntb::ui::CentreOnScreen(*objects);
    ok &= SaveTabs(*objects, "DeviceObjectTab", folder, "object-viewer-analog");
    objects->close();
  }
  ok &= SaveContactSheet(folder);
#ifdef NTB_SCREENSHOTS_ON_DESKTOPS
  desktop.RemovePanel();
#endif
  return ok ? 0 : 1;
}
