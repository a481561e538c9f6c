/*
 * Drives a simulated console with each injectable fault switched on, then checks both what the
 * tool would read and what ends up in the EEPROM store. Faults travel in the Options given to
 * SimConsole, and one test changes them through device.options() while the device runs.
 * ReadBackBlock and ConnectReplies replay the traffic of a configurator connect. They show that a
 * fault strikes at the intended step and that junk characters leave every parsed value unchanged.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sim_console.h"

namespace ntbsim::test {
namespace {

// Echo is off by default, so replies hold only what the device answers and the expected strings
// stay short.
Options WithFaults(const Faults& faults, bool echo = false) {
  Options options;
  options.echo = echo;
  options.faults = faults;
  return options;
}

// Reads a region the way a connect does: every word stored back unchanged.
void ReadBackBlock(SimConsole& console, int block, int words) {
  console.send("block " + std::to_string(block));
  auto reply = console.send("el 0");
  // Each reply shows the word at the current offset, and sending its value back stores it and
  // moves on. After word k-1 the reply therefore shows Long(4*k): with words = 2 the loop reads
  // Long(0) and Long(4) and stores both unchanged.
  for (int k = 1; k <= words; ++k) {
    const auto value = ValueAfter(reply, "Long(" + std::to_string(4 * (k - 1)) + ")=");
    // Without a value nothing valid can be sent back, so the helper stops at the first reply that
    // lacks one.
    ASSERT_TRUE(value) << "block " << block << " word " << k - 1 << ": " << reply;
    reply = console.send(std::to_string(*value));
  }
  // "." ends the edit, leaving the console at the EEPROM prompt for the next block.
  console.send(".");
}

TEST(StopAfterCommands, AnswersNCommandsThenNothingAtAllNotEvenEcho) {
  Faults faults;
  faults.stopAfterCommands = 3;
  SimConsole console(DefaultDescription(), WithFaults(faults, /*echo=*/true));
  // With stopAfterCommands = 3, the first three non-empty lines get full answers, and the device
  // turns silent right after the third.
  EXPECT_EQ(console.send("exit"), "exit\r\nt4KCAN>");
  EXPECT_EQ(console.send("use eeprom"), "use eeprom\r\n[EEPROM:]");
  EXPECT_FALSE(console.device.isSilent());
  EXPECT_EQ(console.send("block 2"), "block 2\r\n[EEPROM:]");
  EXPECT_TRUE(console.device.isSilent());
  EXPECT_EQ(console.send("exit"), "");
  EXPECT_EQ(console.send(""), "");
  // The ignored exit never took effect, so the console is still in EEPROM mode.
  EXPECT_EQ(console.device.mode(), ConsoleMode::kEeprom);
}

TEST(StopAfterCommands, EmptyLinesDoNotCount) {
  Faults faults;
  faults.stopAfterCommands = 1;
  SimConsole console(DefaultDescription(), WithFaults(faults));
  // Empty lines get the prompt without using up the one allowed command.
  EXPECT_EQ(console.send(""), "t4KCAN>");
  EXPECT_EQ(console.send(""), "t4KCAN>");
  EXPECT_EQ(console.send("use eeprom"), "[EEPROM:]");
  EXPECT_EQ(console.send("exit"), "");
}

TEST(DropWrite, TheWordAnswersAsUsualButKeepsItsOldValue) {
  Faults faults;
  // The pair names block 3 and byte offset 4, so only the store to that one word is lost.
  faults.dropWrite = std::pair{3, 4};
  SimConsole console(DefaultDescription(), WithFaults(faults));
  console.send("use eeprom");
  console.send("block 3");
  EXPECT_EQ(console.send("el 0"), "Long(0)=          0 -->");
  EXPECT_EQ(console.send("7"), "Long(4)=          0 -->");
  // The 9 sent at offset 4 is acknowledged like any store, with the prompt moving to offset 8, yet
  // the value is dropped.
  EXPECT_EQ(console.send("9"), "Long(8)=          0 -->");
  console.send(".");
  EXPECT_EQ(console.store.word(3, 0), 7u);
  EXPECT_EQ(console.store.word(3, 4), 0u);  // dropped
  EXPECT_FALSE(console.device.isSilent());
}

TEST(StopAfterCommands, ZeroIsSilentFromTheStart) {
  Faults faults;
  // A limit of zero leaves no command to answer, so even the echo of the first one is withheld.
  faults.stopAfterCommands = 0;
  SimConsole console(DefaultDescription(), WithFaults(faults, /*echo=*/true));
  EXPECT_EQ(console.send("exit"), "");
  EXPECT_TRUE(console.device.isSilent());
}

TEST(StopOnBlock, StoresTheFirstWordOfTheBlockThenFallsSilent) {
  Faults faults;
  faults.stopOnBlock = 4;
  SimConsole console(DefaultDescription(), WithFaults(faults));
  console.send("use eeprom");
  ReadBackBlock(console, 0, 2);
  ReadBackBlock(console, 3, 4);  // stores into other blocks pass
  ASSERT_FALSE(console.device.isSilent());

  EXPECT_EQ(console.send("block 4"), "[EEPROM:]");
  EXPECT_EQ(console.send("el 0"), "Long(0)=          0 -->");  // editing alone stores nothing
  // The first value stored in block 4 is kept, but the reply to it is already empty.
  EXPECT_EQ(console.send("11"), "");
  EXPECT_TRUE(console.device.isSilent());
  EXPECT_EQ(console.store.word(4, 0), 11u);
  EXPECT_EQ(console.send("12"), "");
  // Once silent the device stores nothing more, so offset 4 keeps its formatted zero.
  EXPECT_EQ(console.store.word(4, 4), 0u);
}

TEST(StopOnBlock, LaterEditsCanBeChosenSoThatAConnectPasses) {
  Faults faults;
  faults.stopOnBlock = 4;
  // With stopOnBlockEdit = 2 the first edit of block 4, the full read-back of 16 words, passes,
  // and the fault strikes on the first store of the second edit.
  faults.stopOnBlockEdit = 2;
  SimConsole console(DefaultDescription(), WithFaults(faults));
  console.send("use eeprom");
  ReadBackBlock(console, 4, 16);  // the connect's read of the settings
  ASSERT_FALSE(console.device.isSilent());
  EXPECT_EQ(console.send("exit"), "t4KCAN>");

  // The download: block 4 is written partly.
  console.send("use eeprom");
  console.send("block 4");
  // Only that word 0 is offered for editing is checked here.
  EXPECT_TRUE(ValueAfter(console.send("el 0"), "Long(0)="));
  EXPECT_EQ(console.send("5"), "");
  EXPECT_TRUE(console.device.isSilent());
  EXPECT_EQ(console.store.word(4, 0), 5u);
}

TEST(StopOnBlock, CanBeArmedWhileTheDeviceRuns) {
  SimConsole console;
  console.send("use eeprom");
  ReadBackBlock(console, 5, 32);
  // options() gives write access to the running device's options, so the fault armed here applies
  // to the very next store.
  console.device.options().faults.stopOnBlock = 5;
  // Block 5 stays selected after the read-back's ".", so this edits offset 124 of block 5.
  console.send("el 124");
  EXPECT_EQ(console.send("-3"), "");
  // -3 is kept as 0xFFFFFFFD, so the store that triggers the fault still lands.
  EXPECT_EQ(console.store.word(5, 124), static_cast<std::uint32_t>(-3));
}

TEST(NoFirstName, TheFirstNameRequestGetsNoAnswerAtAll) {
  Faults faults;
  faults.noFirstName = true;
  SimConsole console(DefaultDescription(), WithFaults(faults));
  console.send("use com0");
  console.send("/slot 1");
  // Not even the prompt comes back, yet unlike the stop faults the device does not turn silent.
  EXPECT_EQ(console.send("$00M"), "");
  EXPECT_FALSE(console.device.isSilent());
  // The connect's recovery: enter the pass-through again, then ask per slot.
  EXPECT_EQ(console.send("use com0"), "[COM0:]");
  EXPECT_EQ(console.send("/slot 1"), "[COM0:]");
  EXPECT_EQ(ModuleName(console.send("$00M")), "43105RC");
}

TEST(NoFirstName, AlsoWhenTheFirstRequestGoesToAParallelSlot) {
  Faults faults;
  faults.noFirstName = true;
  SimConsole console(DefaultDescription(), WithFaults(faults));
  console.send("use com0");
  console.send("/slot 0");
  EXPECT_EQ(console.send("$00M"), "");
  // Only the first request is lost; the second gets the usual bare prompt of a parallel slot.
  EXPECT_EQ(console.send("$00M"), "[COM0:]");
}

TEST(NoFirstName, WithoutTheFaultTheFirstRequestIsAnswered) {
  SimConsole console;
  console.send("use com0");
  console.send("/slot 0");
  EXPECT_EQ(console.send("$00M"), "[COM0:]");
}

// Everything the configurator sends during a connect of the default device,
// with the reply it looks for.
std::vector<std::string> ConnectReplies(SimConsole& console) {
  std::vector<std::string> replies;
  // These commands leave any mode, enter EEPROM mode and open block 0 for editing, so replies 6
  // and 7 carry Long(0) and Long(4).
  for (const char* command : {"/q", "exit", ".", "exit", "use eeprom", "block 0", "el 0"}) {
    replies.push_back(console.send(command));
  }
  // 261 and 131662863 are the default device's first two words, and sending them back stores them
  // unchanged, as a connect does.
  for (const char* value : {"261", "131662863"}) replies.push_back(console.send(value));
  // Next the edit ends, five inp reads follow, and names are asked for slots 0, 1 and 3 before /q
  // leaves pass-through: 24 replies in all.
  for (const char* command : {".", "exit", "inp 0x3a0", "inp 0x3c0", "inp 0x0100", "inp 0x0180", "inp 0x0103",
                              "use com0", "/slot 0", "$00M", "/slot  1", "$00M", "/slot  3", "$00M", "/q"}) {
    replies.push_back(console.send(command));
  }
  return replies;
}

std::string WithoutJunk(std::string text) {
  // These are the characters counted as junk here; stripping them must give back the clean reply
  // exactly.
  std::erase_if(text, [](char c) { return std::string_view("~#%&^|`").find(c) != std::string_view::npos; });
  return text;
}

TEST(Junk, NeverChangesWhatTheToolReads) {
  Faults faults;
  // A junk rate of 1.0 makes junk appear, and the fixed seed keeps the run repeatable.
  faults.junkRate = 1.0;
  faults.seed = 7;
  SimConsole junky(DefaultDescription(), WithFaults(faults));
  SimConsole clean;
  const auto withJunk = ConnectReplies(junky);
  const auto expected = ConnectReplies(clean);
  ASSERT_EQ(withJunk.size(), expected.size());
  bool sawJunk = false;
  for (std::size_t i = 0; i < expected.size(); ++i) {
    sawJunk = sawJunk || withJunk[i] != expected[i];
    EXPECT_EQ(WithoutJunk(withJunk[i]), expected[i]) << "reply " << i;
    EXPECT_EQ(DataDigits(withJunk[i]), DataDigits(expected[i])) << "reply " << i;
    EXPECT_EQ(ModuleName(withJunk[i]), ModuleName(expected[i])) << "reply " << i;
  }
  // At least one reply must differ from the clean run, or the comparisons above would pass without
  // any junk present.
  EXPECT_TRUE(sawJunk);
  EXPECT_EQ(ValueAfter(withJunk[6], "Long(0)="), 261);
  EXPECT_EQ(ValueAfter(withJunk[7], "Long(4)="), 131662863);
  // Each prompt must still appear whole in some reply, since the tool waits for it.
  for (const char* prompt : {"t4KCAN>", "[EEPROM:]", "[COM0:]"}) {
    std::size_t count = 0;
    for (const auto& reply : withJunk) count += reply.find(prompt) != std::string::npos ? 1 : 0;
    EXPECT_GT(count, 0u) << prompt;
  }
}

TEST(Junk, IsTheSameForTheSameSeedAndDiffersForAnother) {
  Faults faults;
  faults.junkRate = 0.5;
  faults.seed = 11;
  SimConsole first(DefaultDescription(), WithFaults(faults));
  SimConsole second(DefaultDescription(), WithFaults(faults));
  faults.seed = 12;
  SimConsole third(DefaultDescription(), WithFaults(faults));
  const auto a = ConnectReplies(first);
  // Equal seeds give identical replies, while a different seed must change at least one of them.
  EXPECT_EQ(a, ConnectReplies(second));
  EXPECT_NE(a, ConnectReplies(third));
}

TEST(Junk, RateZeroAddsNothing) {
  Faults faults;
  faults.junkRate = 0.0;
  SimConsole console(DefaultDescription(), WithFaults(faults));
  SimConsole clean;
  EXPECT_EQ(ConnectReplies(console), ConnectReplies(clean));
}

}  // namespace
}  // namespace ntbsim::test
