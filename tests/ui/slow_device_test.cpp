// A connect through the real port backend to ntbsim on a pseudo-terminal
// keeps the main window responsive.

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QProgressBar>
#include <QStringList>
#include <QTimer>
#include <algorithm>
#include <vector>

#include "ntb/link/qt_serial_port.h"
#include "ntb/ui/link/link_runner.h"
#include "device_timeout.h"
#include "simulator_process.h"
#include "ui_test_support.h"

namespace ntb::ui::test {
namespace {

// The real port backend against ntbsim on a pseudo-terminal, paced at 115200
// baud with a reply latency: the window keeps processing events while the
// connect runs, and the progress bar moves.
TEST(SlowDeviceTest, window_stays_responsive_and_progress_advances) {
  ntb::test::TemporaryFolder folder;
  ntb::test::SimulatorProcess sim(folder.path() / "eeprom.bin",
                                  {"--device", NTBSIM_DEVICES_DIR "/ntb3460_mixed.json", "--pace", "--latency-ms", "3"});
  QtSerialPort port;
  RecordingMessages messages;
  Session session(port, messages);
  session.responseTimeout = ntb::test::kDeviceTimeoutMs;
  MainWindow window(session);
  window.PreselectPort(QString::fromStdString(sim.pty()));
  window.show();

  int ticks = 0;
  QTimer timer;
  QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
  timer.start(10);
  std::vector<int> percents;
  auto* bar = window.findChild<QProgressBar*>("LinkProgress");
  QObject::connect(bar, &QProgressBar::valueChanged, [&](int value) { percents.push_back(value); });

  window.StartConnect();
  EXPECT_TRUE(bar->isVisible());
  session.runner.WaitUntilIdle();

  for (const RecordingMessages::Box& box : messages.shown)  // a fresh EEPROM stores no configuration
    EXPECT_EQ(box.text, "No configuration stored: defaults apply");
  EXPECT_EQ(window.findChild<QLineEdit*>("CommunicationState")->text(), "Waiting for configuration");
  // The connect takes well over 300 ms on a paced line; a frozen window would not tick.
  EXPECT_GT(ticks, 10);
  ASSERT_GE(percents.size(), 5u);
  EXPECT_TRUE(std::is_sorted(percents.begin(), percents.end()));
  EXPECT_EQ(percents.back(), 100);
}

// Through the real port backend: a port that is not there is told with the
// system's reason; a device that stays silent with the port, the step and
// what to check, as ntbctl tells them.
TEST(RealPortTest, a_missing_port_and_a_silent_device_say_what_happened_and_what_to_check) {
  ntb::test::TemporaryFolder folder;
  ntb::test::SimulatorProcess sim(folder.path() / "eeprom.bin", {"--fault-stop-after", "0"});
  QtSerialPort port;
  RecordingMessages messages;
  Session session(port, messages);
  MainWindow window(session);
  window.PreselectPort(QString::fromStdString((folder.path() / "ttyNTB-none").string()));
  window.show();
  window.StartConnect();
  session.runner.WaitUntilIdle();
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(messages.shown[0].title, "Warning");
  EXPECT_EQ(messages.shown[0].text, QString::fromStdString("Can't open " + (folder.path() / "ttyNTB-none").string() +
                                                           "! (No such file or directory)\n\nCheck the port's name, "
                                                           "and that its adapter is plugged in."));

  messages.shown.clear();
  window.PreselectPort(QString::fromStdString(sim.pty()));
  window.StartConnect();
  session.runner.WaitUntilIdle();
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(messages.shown[0].title, "NTB-3x60 Configurator");
  EXPECT_EQ(messages.shown[0].text,
            QString::fromStdString("Timeout: no answer from " + sim.pty() +
                                   " within 300 ms while connecting; the device's stored configuration was not "
                                   "changed\n\nCheck that the device is powered and its cable is in this port, or "
                                   "give it more time (Parameter > TimeOut)."));
  EXPECT_EQ(window.findChild<QLineEdit*>("CommunicationState")->text(), "Timeout");
}

// Through the real port backend: a device that goes away while the connect
// waits for its first reply (its pseudo-terminal closes, as when a USB
// adapter is pulled) is told as a port that closed, at once, not as a
// device that stayed silent.
TEST(RealPortTest, a_port_that_closes_while_connecting_is_told_as_closed) {
  ntb::test::TemporaryFolder folder;
  // Replies a second late: the connect still waits for the first one when the device goes.
  ntb::test::SimulatorProcess sim(folder.path() / "eeprom.bin", {"--latency-ms", "1000"});
  QtSerialPort port;
  RecordingMessages messages;
  Session session(port, messages);
  session.responseTimeout = 20000;
  MainWindow window(session);
  window.PreselectPort(QString::fromStdString(sim.pty()));
  window.show();
  QStringList trace;
  QObject::connect(&session.runner, &LinkRunner::exchanged, [&](const QString& line) {
    trace << line;
    if (line.endsWith(QStringLiteral("] -> /q"))) sim.Stop();
  });

  window.StartConnect();
  session.runner.WaitUntilIdle();

  ASSERT_EQ(messages.shown.size(), 1u) << trace.join('\n').toStdString();
  EXPECT_EQ(messages.shown[0].title, "NTB-3x60 Configurator");
  EXPECT_EQ(messages.shown[0].text,
            QString::fromStdString("the port " + sim.pty() +
                                   " closed during connecting; the device's stored configuration was not changed"));
  EXPECT_EQ(window.findChild<QLineEdit*>("CommunicationState")->text(), "Port closed");
  EXPECT_TRUE(trace.filter(QStringLiteral("] the port closed")).size() == 1) << trace.join('\n').toStdString();
  EXPECT_FALSE(session.configurationLoaded());
}

}  // namespace
}  // namespace ntb::ui::test
