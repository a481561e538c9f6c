// The traced port: its lines, and a port that closed itself (the device or
// its USB adapter went away) told apart from one the link closed.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ntb/link/exchange_trace.h"
#include "sim_port.h"

namespace ntb {
namespace {

using test::PieceLine;
using test::ScriptedPort;

// The trace lines without their times.
std::vector<std::string> Texts(const std::vector<std::string>& lines) {
  std::vector<std::string> texts;
  for (const std::string& line : lines) texts.push_back(line.substr(line.find("] ") + 2));
  return texts;
}

struct TracedLine : testing::Test {
  TracedLine() { line.setPortName(PieceLine::kPortName); }
  ScriptedPort line{{"Long(40)= 0\r\n"}};
  std::vector<std::string> lines;
  TracedPort traced{line, [this](std::string text) { lines.push_back(std::move(text)); }};
};

TEST_F(TracedLine, a_port_that_closes_under_the_link_is_noted_once_and_traced) {
  ASSERT_EQ(traced.open(), PortOpenResult::Opened);
  EXPECT_TRUE(traced.isOpen());
  EXPECT_FALSE(traced.closedByItself());
  line.close();  // the adapter pulled: the port closed, not through the traced port
  EXPECT_FALSE(traced.isOpen());
  EXPECT_FALSE(traced.isOpen());
  EXPECT_TRUE(traced.closedByItself());
  traced.close();
  EXPECT_TRUE(traced.closedByItself()) << "the link's close afterwards changes nothing";
  EXPECT_EQ(Texts(lines), (std::vector<std::string>{"open /dev/ttySIM0", "the port closed"}));

  // Opened again: a fresh start.
  ASSERT_EQ(traced.open(), PortOpenResult::Opened);
  EXPECT_FALSE(traced.closedByItself());
}

TEST_F(TracedLine, a_port_the_link_closes_did_not_close_by_itself) {
  ASSERT_EQ(traced.open(), PortOpenResult::Opened);
  ASSERT_TRUE(traced.write("el 40\r"));
  traced.close();
  EXPECT_FALSE(traced.isOpen());
  EXPECT_FALSE(traced.closedByItself());
  EXPECT_EQ(Texts(lines), (std::vector<std::string>{"open /dev/ttySIM0", "-> el 40", "close"}));
}

TEST_F(TracedLine, a_port_that_never_opened_did_not_close_by_itself) {
  line.refuseOpens(PortOpenResult::Occupied);
  EXPECT_EQ(traced.open(), PortOpenResult::Occupied);
  EXPECT_FALSE(traced.isOpen());
  EXPECT_FALSE(traced.closedByItself());
  EXPECT_EQ(Texts(lines), (std::vector<std::string>{"open /dev/ttySIM0: failed"}));
}

TEST(TracedPortWithoutSink, still_notices_a_port_that_closed_itself) {
  ScriptedPort line({});
  line.setPortName(PieceLine::kPortName);
  TracedPort traced(line, {});
  ASSERT_EQ(traced.open(), PortOpenResult::Opened);
  line.close();
  EXPECT_FALSE(traced.isOpen());
  EXPECT_TRUE(traced.closedByItself());
}

}  // namespace
}  // namespace ntb
