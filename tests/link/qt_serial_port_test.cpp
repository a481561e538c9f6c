/*
 * Runs QtSerialPort against the real system in three setups: a device path that does not exist, a
 * pseudo-terminal already held by another QtSerialPort, and a pseudo-terminal whose master side
 * the test reads and writes itself. Every port is made and used inside RunOnLinkThread. The two
 * connect cases go through ConsoleLink and ConnectDevice, so they check the LinkFailure a user
 * would see, not just the port's open result.
 */
#include "ntb/link/qt_serial_port.h"

#include <gtest/gtest.h>
#include <pty.h>
#include <unistd.h>

#include <string>

#include "ntb/link/connect.h"

namespace ntb {
namespace {

// A pseudo-terminal whose far end the test holds; nothing answers on it.
struct PseudoTerminal {
  // openpty creates a master/slave pair and writes the slave's path into `name`. The port under
  // test opens that path while the test talks on the master descriptor.
  PseudoTerminal() {
    char name[256] = {};
    EXPECT_EQ(openpty(&master, &slave, name, nullptr, nullptr), 0);
    path = name;
  }
  ~PseudoTerminal() {
    ::close(master);
    ::close(slave);
  }
  int master = -1;
  int slave = -1;
  std::string path;
};

TEST(QtSerialPortTest, port_that_does_not_exist_cannot_be_opened) {
  RunOnLinkThread([] {
    QtSerialPort port;
    ConsoleLink link(port);
    link.SelectPort("/dev/ttyNTB-does-not-exist");
    DeviceModel model;
    DeviceImage image;
    const auto report = ConnectDevice(link, model, image);
    ASSERT_FALSE(report.has_value());
    // For a missing port the message adds the system's reason in brackets after the plain "Can't
    // open" text, and there is no status text.
    EXPECT_EQ(report.error(), (LinkFailure{LinkOutcome::CannotOpen, "Can't open /dev/ttyNTB-does-not-exist! (No such file or directory)",
                                           std::nullopt, true}));
  });
}

TEST(QtSerialPortTest, port_held_by_another_program_is_occupied) {
  PseudoTerminal pty;
  RunOnLinkThread([&pty] {
    QtSerialPort holder;
    holder.setPortName(pty.path);
    // The holder keeps the terminal open, so the second open of the same path must end as
    // Occupied, with the same text as both message and status text.
    ASSERT_EQ(holder.open(), PortOpenResult::Opened);
    QtSerialPort port;
    ConsoleLink link(port);
    link.SelectPort(pty.path);
    DeviceModel model;
    DeviceImage image;
    const auto report = ConnectDevice(link, model, image);
    ASSERT_FALSE(report.has_value());
    const std::string text = pty.path + " has been occupied";
    EXPECT_EQ(report.error(), (LinkFailure{LinkOutcome::Occupied, text, text, false}));
  });
}

TEST(QtSerialPortTest, carries_bytes_both_ways_and_wakes_when_they_arrive) {
  PseudoTerminal pty;
  RunOnLinkThread([&pty] {
    QtSerialPort port;
    port.setPortName(pty.path);
    ASSERT_EQ(port.open(), PortOpenResult::Opened);
    ASSERT_TRUE(port.write("exit\r"));
    // bytesToSend is 0 right after write returns, so the five bytes must already have been handed
    // to the terminal.
    EXPECT_EQ(port.bytesToSend(), 0u);
    char received[16] = {};
    ASSERT_EQ(::read(pty.master, received, sizeof received), 5);
    EXPECT_EQ(std::string(received, 5), "exit\r");
    // Nothing has been written on the master yet, so a short 20 ms wait must return false rather
    // than report stale data.
    EXPECT_FALSE(port.waitForData(std::chrono::milliseconds(20)));
    ASSERT_EQ(::write(pty.master, "t4KCAN>", 7), 7);
    ASSERT_TRUE(port.waitForData(std::chrono::seconds(10)));
    std::string text;
    while (text.size() < 7 && port.waitForData(std::chrono::seconds(10))) text += port.readAll();
    EXPECT_EQ(text, "t4KCAN>");
    EXPECT_EQ(port.bytesWaiting(), 0u);
    port.close();
    EXPECT_FALSE(port.isOpen());
  });
}

TEST(QtSerialPortTest, lists_ports_as_paths) {
  // With no serial ports on the machine, the loop body never runs and the test passes.
  for (const std::string& path : ListSerialPorts()) EXPECT_TRUE(path.starts_with("/dev/")) << path;
}

}  // namespace
}  // namespace ntb
