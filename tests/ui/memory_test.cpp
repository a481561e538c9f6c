// What the app remembers between runs: a second start with the same settings
// file finds the last port, the time-out, the EDS folder, the recent
// configuration files and the window's place.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSettings>
#include <QTest>
#include <filesystem>
#include <fstream>

#include "ntb/ui/platform/app_memory.h"
#include "ntb/ui/dialogs/timeout_dialog.h"
#include "simulator_process.h"
#include "ui_test_support.h"

namespace ntb::ui::test {
namespace {

namespace fs = std::filesystem;

QString Q(const fs::path& path) { return QString::fromStdString(path.string()); }

class MemoryTest : public testing::Test {
 protected:
  // A run of the app with the settings file; what it remembers is written
  // when the run ends.
  std::unique_ptr<AppUnderTest> Start() {
    settings = std::make_unique<QSettings>(Q(folder.path() / "ntbconfig.ini"), QSettings::IniFormat);
    memory = std::make_unique<AppMemory>(*settings);
    auto app = std::make_unique<AppUnderTest>();
    app->session().memory = memory.get();
    app->window().RestoreMemory();
    return app;
  }
  fs::path WriteConfiguration(const std::string& name) {
    const fs::path path = folder.path() / name;
    std::ofstream(path) << R"({"slotCount": 1, "nodeId": 7, "baudRate": 125, "modules": ["4030"]})";
    return path;
  }

  ntb::test::TemporaryFolder folder;
  std::unique_ptr<QSettings> settings;
  std::unique_ptr<AppMemory> memory;
};

TEST_F(MemoryTest, a_second_start_shows_the_last_port_time_out_and_recent_files) {
  const fs::path first = WriteConfiguration("first.json");
  const fs::path second = WriteConfiguration("second.json");
  QString port;
  {
    auto app = Start();
    port = app->Find<QComboBox>("ComPort")->currentText();
    app->ConnectAndWait();
    ASSERT_TRUE(app->session().model.configurationLoaded);
    app->Find<QAction>("TimeOutSetting")->trigger();
    TimeOutDialog* dialog = app->window().timeOutDialog();
    ASSERT_NE(dialog, nullptr);
    dialog->valueBox()->setText("1200");
    QTest::mouseClick(dialog->findChild<QPushButton*>("OKButton"), Qt::LeftButton);
    ASSERT_TRUE(app->window().OpenConfiguration(Q(first)));
    ASSERT_TRUE(app->window().OpenConfiguration(Q(second)));
  }
  settings.reset();
  fs::remove(first);  // a file that has gone is not offered
  const fs::path third = WriteConfiguration("third.json");
  auto app = Start();
  EXPECT_EQ(app->Find<QComboBox>("ComPort")->currentText(), port);
  EXPECT_EQ(app->session().responseTimeout, 1200);
  auto* recent = app->Find<QMenu>("RecentConfigurations");
  ASSERT_NE(recent, nullptr);
  ASSERT_EQ(recent->actions().size(), 1);
  EXPECT_EQ(recent->actions()[0]->text(), "&1 second.json");
  // Opening one from the menu opens it, and puts it first.
  ASSERT_TRUE(app->window().OpenConfiguration(Q(third)));
  ASSERT_EQ(recent->actions().size(), 2);
  EXPECT_EQ(recent->actions()[0]->text(), "&1 third.json");
  recent->actions()[1]->trigger();
  EXPECT_EQ(app->session().model.nodeId, 7);
  EXPECT_EQ(recent->actions()[0]->text(), "&1 second.json");
}

// A port the user typed (one no scan finds, such as a pseudo-terminal) is
// as much the last used one as a listed port: first in the list, and chosen.
TEST_F(MemoryTest, a_typed_port_used_last_comes_first_and_chosen_at_the_next_start) {
  {
    auto app = Start();
    memory->RememberPort(QStringLiteral("/dev/pts/typed-port"));
  }
  settings.reset();
  auto app = Start();
  auto* ports = app->Find<QComboBox>("ComPort");
  ASSERT_GT(ports->count(), 0);
  EXPECT_EQ(ports->itemData(0).toString(), "/dev/pts/typed-port");
  EXPECT_EQ(ports->currentIndex(), 0);
  EXPECT_EQ(ports->findData(QStringLiteral("/dev/pts/typed-port")), 0) << "listed twice";
  int times = 0;
  for (int i = 0; i < ports->count(); ++i) times += ports->itemData(i).toString() == "/dev/pts/typed-port";
  EXPECT_EQ(times, 1);
}

TEST_F(MemoryTest, recent_files_keep_the_newest_eight_and_a_bad_time_out_is_not_taken) {
  QSettings file(Q(folder.path() / "ntbconfig.ini"), QSettings::IniFormat);
  AppMemory kept(file);
  for (int i = 0; i < 10; ++i) kept.RememberConfiguration(Q(WriteConfiguration("c" + std::to_string(i) + ".json")));
  kept.RememberConfiguration(Q(folder.path() / "c3.json"));
  const QStringList recent = kept.recentConfigurations();
  ASSERT_EQ(recent.size(), AppMemory::kRecentFiles);
  EXPECT_TRUE(recent[0].endsWith("/c3.json"));
  EXPECT_TRUE(recent[1].endsWith("/c9.json"));
  EXPECT_TRUE(recent[7].endsWith("/c2.json"));  // c0 and c1 fell out
  EXPECT_EQ(kept.configurationFolder(), QFileInfo(Q(folder.path())).absoluteFilePath());
  file.setValue("link/responseTimeoutMs", 0);
  EXPECT_EQ(kept.responseTimeout(), std::nullopt);
  file.setValue("link/responseTimeoutMs", "many");
  EXPECT_EQ(kept.responseTimeout(), std::nullopt);
}

}  // namespace
}  // namespace ntb::ui::test
