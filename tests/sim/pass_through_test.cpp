/*
 * Checks the COM0 pass-through mode, in which the console forwards module requests to the slot
 * chosen with /slot and answers with framed module names. The PassThrough fixture enters the mode
 * on the default device before each test. The PassThroughModules tests build their own
 * descriptions to vary the slots. Checksum recomputes each expected frame, and ModuleName parses
 * the name as the tool would.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "sim_console.h"

namespace ntbsim::test {
namespace {

// The module frame ends in the sum of all characters before it, as two
// upper-case hexadecimal digits.
std::string Checksum(std::string_view frame) {
  // Bytes are summed as unsigned chars and only the low byte is kept: for "!00{" that is 33 + 48 +
  // 48 + 123 = 252, giving "FC".
  unsigned sum = 0;
  for (char c : frame) sum += static_cast<unsigned char>(c);
  // Three chars hold the two digits and the terminating NUL.
  char text[3];
  std::snprintf(text, sizeof text, "%02X", sum & 0xFF);
  return text;
}

class PassThrough : public ::testing::Test {
 protected:
  // ASSERT in SetUp stops the test if the mode cannot be entered.
  void SetUp() override { ASSERT_EQ(console.send("use com0"), "[COM0:]"); }
  SimConsole console;  // 4012H, 43105RC, 4030, empty
};

TEST_F(PassThrough, ASerialModuleAnswersWithBangAddressNameBraceAndChecksum) {
  EXPECT_EQ(console.send("/slot 1"), "[COM0:]");
  // The frame is bang, address 00, name, brace and checksum, followed by CR LF and the prompt.
  EXPECT_EQ(console.send("$00M"), "!0043105RC{" + Checksum("!0043105RC{") + "\r\n[COM0:]");
}

TEST_F(PassThrough, TheToolReadsTheNameBetweenBangAndTheLastBrace) {
  console.send("/slot 1");
  const auto reply = console.send("$00M");
  EXPECT_EQ(ModuleName(reply), "43105RC");
}

TEST_F(PassThrough, AnEmptySlotAnswersWithAnEmptyName) {
  console.send("/slot 3");
  const auto reply = console.send("$00M");
  EXPECT_EQ(reply, "!00{" + Checksum("!00{") + "\r\n[COM0:]");
  // An empty slot's name parses as an empty string, which differs from having no name at all.
  EXPECT_EQ(ModuleName(reply), "");
}

TEST_F(PassThrough, AParallelModuleDoesNotAnswer) {
  console.send("/slot 0");
  // A parallel module sends nothing, so only the prompt comes back.
  EXPECT_EQ(console.send("$00M"), "[COM0:]");
  console.send("/slot 2");
  EXPECT_EQ(console.send("$00M"), "[COM0:]");
}

TEST_F(PassThrough, OnlyModuleAddress00AndKnownCommandsAreAnswered) {
  console.send("/slot 1");
  EXPECT_EQ(console.send("$01M"), "[COM0:]");
  EXPECT_EQ(console.send("$00F"), "[COM0:]");
  // Another address, an unknown command letter and arbitrary text all get only the prompt.
  EXPECT_EQ(console.send("hello"), "[COM0:]");
}

TEST_F(PassThrough, SlotAcceptsSeveralBlanksBeforeTheNumber) {
  // One, two or three spaces or a tab before the number all select slot 2, and resetting to slot 0
  // each time shows that the selection changed.
  for (const char* command : {"/slot 2", "/slot  2", "/slot   2", "/slot\t2"}) {
    console.send("/slot 0");
    EXPECT_EQ(console.send(command), "[COM0:]") << command;
    EXPECT_EQ(console.device.selectedSlot(), 2) << command;
  }
}

TEST_F(PassThrough, BadSlotNumbersAreRefusedAndKeepTheSelection) {
  console.send("/slot 1");
  // Each is refused in turn: out of range, missing, not a number, negative, and trailing text.
  for (const char* command : {"/slot 4", "/slot", "/slot x", "/slot -1", "/slot 1 2"}) {
    EXPECT_EQ(console.send(command), "Bad slot number\r\n[COM0:]") << command;
  }
  EXPECT_EQ(console.device.selectedSlot(), 1);
}

TEST_F(PassThrough, QuitAndExitReturnToMainModeAndUseCom0StaysInIt) {
  // use com0 sent while already in pass-through keeps the console there.
  EXPECT_EQ(console.send("use com0"), "[COM0:]");
  EXPECT_EQ(console.device.mode(), ConsoleMode::kPassThrough);
  EXPECT_EQ(console.send("exit"), "t4KCAN>");
  EXPECT_EQ(console.device.mode(), ConsoleMode::kMain);
  console.send("use com0");
  EXPECT_EQ(console.send("/q"), "t4KCAN>");
  EXPECT_EQ(console.device.mode(), ConsoleMode::kMain);
}

TEST(PassThroughModules, NamesOfEverySerialModuleAsTheConnectAsksForThem) {
  auto description = DefaultDescription();
  description.slots = {
      {.kind = SlotKind::kSerial, .typeCode = 0, .modeRegister = 0, .name = "43101", .nameReply = {}},
      {.kind = SlotKind::kSerial, .typeCode = 0, .modeRegister = 0, .name = "43118P", .nameReply = {}},
      {.kind = SlotKind::kEmpty, .typeCode = 0, .modeRegister = 0, .name = {}, .nameReply = {}},
      {.kind = SlotKind::kSerial, .typeCode = 0, .modeRegister = 0, .name = "43131", .nameReply = {}},
  };
  SimConsole console(description);
  ASSERT_EQ(console.send("use com0"), "[COM0:]");
  ASSERT_EQ(console.send("/slot 0"), "[COM0:]");
  // This first request goes to a parallel slot, as the connect asks slot 0 before the others.
  ASSERT_TRUE(console.send("$00M").ends_with("[COM0:]"));
  std::vector<std::string> names;
  // The two blanks copy the command the connect sends.
  for (int slot = 0; slot < 4; ++slot) {
    ASSERT_EQ(console.send("/slot  " + std::to_string(slot)), "[COM0:]");
    const auto name = ModuleName(console.send("$00M"));
    ASSERT_TRUE(name) << "slot " << slot;
    names.push_back(*name);
  }
  // The empty slot yields an empty string rather than a missing name.
  EXPECT_EQ(names, (std::vector<std::string>{"43101", "43118P", "", "43131"}));
  EXPECT_EQ(console.send("/q"), "t4KCAN>");
}

TEST(PassThroughModules, ADescribedRawReplyReplacesTheFrame) {
  auto description = DefaultDescription();
  description.slots[1].nameReply = "!0043105RC";  // no brace: the tool keeps FF
  description.slots[3].nameReply = "";            // no answer at all
  SimConsole console(description);
  console.send("use com0");
  console.send("/slot 1");
  const auto reply = console.send("$00M");
  // The raw reply is sent as it stands in place of the frame, with no checksum added.
  EXPECT_EQ(reply, "!0043105RC\r\n[COM0:]");
  EXPECT_FALSE(ModuleName(reply));
  console.send("/slot 3");
  // An empty raw reply produces no answer, leaving only the prompt.
  EXPECT_EQ(console.send("$00M"), "[COM0:]");
}

TEST(PassThroughModules, TheSelectedSlotIsKeptAcrossModes) {
  SimConsole console;
  console.send("use com0");
  console.send("/slot 1");
  console.send("/q");
  console.send("use com0");
  // The slot chosen before /q still applies after pass-through is entered again.
  EXPECT_EQ(ModuleName(console.send("$00M")), "43105RC");
}

}  // namespace
}  // namespace ntbsim::test
