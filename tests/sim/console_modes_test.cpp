/*
 * Drives the simulated device console through its main, EEPROM, EEPROM edit and pass-through
 * modes. send submits one command line and returns the reply; the lower-level device.receive takes
 * raw character chunks and takeOutput drains what the device wrote. Parameterised cases start from
 * each mode and run the reset sequences "/q, exit, ., exit" and "exit, ., exit", which must end at
 * the main prompt without changing the EEPROM image. Further tests cover CR, LF and CRLF line
 * endings, commands split across chunks, echo with backspace, and output that can be taken only
 * once.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "case_name.h"
#include "sim_console.h"

namespace ntbsim::test {
namespace {

TEST(ConsoleModes, MainModeAnswersQuitAndExitWithTheMainPrompt) {
  SimConsole console;
  // Neither "/q" nor "exit" leaves the main mode; each just prints the main prompt again.
  EXPECT_EQ(console.send("/q"), "t4KCAN>");
  EXPECT_EQ(console.send("exit"), "t4KCAN>");
  EXPECT_EQ(console.device.mode(), ConsoleMode::kMain);
}

TEST(ConsoleModes, UseEepromEntersTheEepromModeAndExitLeavesIt) {
  SimConsole console;
  EXPECT_EQ(console.send("use eeprom"), "[EEPROM:]");
  EXPECT_EQ(console.device.mode(), ConsoleMode::kEeprom);
  EXPECT_EQ(console.send("exit"), "t4KCAN>");
  EXPECT_EQ(console.device.mode(), ConsoleMode::kMain);
}

// "." in the main mode reopens the EEPROM editor with the block chosen earlier, here 5, still
// selected.
TEST(ConsoleModes, DotInMainModeReturnsToTheEepromEditorOnTheSameBlock) {
  SimConsole console;
  console.send("use eeprom");
  console.send("block 5");
  console.send("exit");
  EXPECT_EQ(console.send("."), "[EEPROM:]");
  EXPECT_EQ(console.device.mode(), ConsoleMode::kEeprom);
  EXPECT_EQ(console.device.selectedBlock(), 5);
}

// Quiet options with dotUnknownAtMainPrompt turn the main-mode "." into an unknown command,
// answered with "?" and the prompt.
TEST(ConsoleModes, DotInMainModeCanBeAnUnknownCommandThatLeavesTheModeAlone) {
  Options options = Quiet();
  options.dotUnknownAtMainPrompt = true;
  SimConsole console(DefaultDescription(), options);
  EXPECT_EQ(console.send("."), "?\r\nt4KCAN>");
  EXPECT_EQ(console.device.mode(), ConsoleMode::kMain);
  // Only the main mode's "." changes: in the EEPROM mode it still does nothing.
  console.send("use eeprom");
  EXPECT_EQ(console.send("."), "[EEPROM:]");
  EXPECT_EQ(console.device.mode(), ConsoleMode::kEeprom);
}

TEST(ConsoleModes, UseCom0EntersPassThroughAndQuitLeavesIt) {
  SimConsole console;
  EXPECT_EQ(console.send("use com0"), "[COM0:]");
  EXPECT_EQ(console.device.mode(), ConsoleMode::kPassThrough);
  EXPECT_EQ(console.send("/q"), "t4KCAN>");
  EXPECT_EQ(console.device.mode(), ConsoleMode::kMain);
}

// The error line comes first, then CRLF and the prompt of the mode that is current; a refused
// command in pass-through does not leave that mode.
TEST(ConsoleModes, UnknownCommandsGiveAnErrorAndTheCurrentPrompt) {
  SimConsole console;
  EXPECT_EQ(console.send("hello"), "Bad command\r\nt4KCAN>");
  EXPECT_EQ(console.send("use usb"), "Unknown device\r\nt4KCAN>");
  console.send("use eeprom");
  EXPECT_EQ(console.send("inp 0x3a0"), "Bad command\r\n[EEPROM:]");
  console.send("exit");
  console.send("use com0");
  EXPECT_EQ(console.send("/reset"), "Bad command\r\n[COM0:]");
  EXPECT_EQ(console.device.mode(), ConsoleMode::kPassThrough);
}

// A blank or whitespace-only line reprints the prompt and does not count as a command.
TEST(ConsoleModes, AnEmptyLineShowsThePromptAgain) {
  SimConsole console;
  EXPECT_EQ(console.send(""), "t4KCAN>");
  EXPECT_EQ(console.send("   "), "t4KCAN>");
  EXPECT_EQ(console.device.commandCount(), 0u);
}

// Puts a fresh device into one of the console's states.
struct StartState {
  const char* name;
  std::vector<const char*> commands;
  ConsoleMode mode;
};
void PrintTo(const StartState& c, std::ostream* os) { ::ntb::test::PrintCase(c, os); }

// "edit_at_last_word" opens the editor at word 252 so the reset also starts at the end of a block.
const StartState kStartStates[] = {
    {"main", {}, ConsoleMode::kMain},
    {"eeprom", {"use eeprom", "block 4"}, ConsoleMode::kEeprom},
    {"edit", {"use eeprom", "el 40"}, ConsoleMode::kEepromEdit},
    {"edit_at_last_word", {"use eeprom", "el 252"}, ConsoleMode::kEepromEdit},
    {"pass_through", {"use com0", "/slot 1"}, ConsoleMode::kPassThrough},
};

class ConsoleReset : public ::testing::TestWithParam<StartState> {};

// Whatever the start state, "/q" and the following commands must not be stored as EEPROM values;
// the image is compared byte for byte with the snapshot.
TEST_P(ConsoleReset, ConnectSequenceEndsAtTheMainPromptWithoutStoringAnything) {
  SimConsole console;
  for (const char* command : GetParam().commands) console.send(command);
  ASSERT_EQ(console.device.mode(), GetParam().mode);
  // Copied into a vector so the later comparison sees the bytes as they were, not the live image.
  const std::vector<std::uint8_t> before(console.store.image().begin(), console.store.image().end());

  console.send("/q");
  console.send("exit");
  EXPECT_EQ(console.send("."), "[EEPROM:]");
  EXPECT_EQ(console.send("exit"), "t4KCAN>");
  EXPECT_EQ(console.device.mode(), ConsoleMode::kMain);
  EXPECT_EQ(std::vector<std::uint8_t>(console.store.image().begin(), console.store.image().end()), before);
}

// The download sequence has no leading "/q", yet the reply to "." is still checked exactly.
TEST_P(ConsoleReset, DownloadSequenceEndsAtTheMainPrompt) {
  SimConsole console;
  for (const char* command : GetParam().commands) console.send(command);

  console.send("exit");
  EXPECT_EQ(console.send("."), "[EEPROM:]");
  EXPECT_EQ(console.send("exit"), "t4KCAN>");
  EXPECT_EQ(console.device.mode(), ConsoleMode::kMain);
}

TEST_P(ConsoleReset, EveryConnectStepFindsItsExpectedText) {
  // From the main prompt on, no step of the reset has to wait for a time-out.
  SimConsole console;
  for (const char* command : GetParam().commands) console.send(command);
  console.send("/q");
  // Only the presence of the prompt text is checked, so a reply with an error line before it still
  // counts.
  EXPECT_NE(console.send("exit").find("t4KCAN"), std::string::npos);
  EXPECT_NE(console.send(".").find("[EEPROM:]"), std::string::npos);
  EXPECT_NE(console.send("exit").find("t4KCAN"), std::string::npos);
}

// The start state's name becomes the test name.
INSTANTIATE_TEST_SUITE_P(FromEveryMode, ConsoleReset, ::testing::ValuesIn(kStartStates),
                         [](const auto& test) { return std::string(test.param.name); });

// With "\r\n" the "\n" must not start a second empty command; otherwise a third prompt would
// appear between or after the two.
TEST(LineEndings, CarriageReturnLineFeedAndBothEndACommandOnce) {
  for (const char* ending : {"\r", "\n", "\r\n"}) {
    SimConsole console;
    console.device.receive(std::string("use eeprom") + ending + "block 2" + ending);
    EXPECT_EQ(console.device.takeOutput(), "[EEPROM:][EEPROM:]") << "ending " << testing::PrintToString(ending);
    EXPECT_EQ(console.device.selectedBlock(), 2);
  }
}

// The device has to remember that the last chunk ended with CR for the LF arriving in the next
// chunk to be dropped.
TEST(LineEndings, LineFeedAfterCarriageReturnIsIgnoredEvenInTheNextChunk) {
  SimConsole console;
  console.device.receive("exit\r");
  console.device.receive("\n");
  EXPECT_EQ(console.device.takeOutput(), "t4KCAN>");
  // Two line feeds are two lines: the second is an empty command.
  console.device.receive("exit\n\n");
  EXPECT_EQ(console.device.takeOutput(), "t4KCAN>t4KCAN>");
}

// Partial lines are buffered until a line ending arrives, so two commands yield exactly two
// prompts, and nothing remains after takeOutput.
TEST(LineEndings, CommandsSplitAcrossChunksAreAssembled) {
  SimConsole console;
  for (const char* chunk : {"us", "e ee", "prom", "\r", "bl", "ock 7\r"}) console.device.receive(chunk);
  EXPECT_EQ(console.device.takeOutput(), "[EEPROM:][EEPROM:]");
  EXPECT_EQ(console.device.selectedBlock(), 7);
  EXPECT_FALSE(console.device.hasOutput());
}

// The typed line is echoed, and its CR is echoed as "\r\n" before the reply.
TEST(Echo, EveryCharacterIsEchoedAndCarriageReturnBecomesALineBreak) {
  Options options;
  options.echo = true;
  SimConsole console(DefaultDescription(), options);
  EXPECT_EQ(console.send("use eeprom"), "use eeprom\r\n[EEPROM:]");
  EXPECT_EQ(console.send("el 40"), "el 40\r\nLong(40)=          0 -->");
}

TEST(Echo, BackspaceRemovesTheLastCharacter) {
  Options options;
  options.echo = true;
  SimConsole console(DefaultDescription(), options);
  // Backspace is echoed as "\b \b" and removes the "q", so the command run is "exit"; 0x7F
  // likewise removes the extra "m".
  console.device.receive("exiq\bt\r");
  EXPECT_EQ(console.device.takeOutput(), "exiq\b \bt\r\nt4KCAN>");
  console.device.receive("use eepromm\x7f\r");
  EXPECT_EQ(console.device.mode(), ConsoleMode::kEeprom);
}

// takeOutput drains the buffer: a second call returns an empty string and hasOutput turns false.
TEST(Output, IsTakenOnce) {
  SimConsole console;
  console.device.receive("exit\r");
  EXPECT_TRUE(console.device.hasOutput());
  EXPECT_EQ(console.device.takeOutput(), "t4KCAN>");
  EXPECT_FALSE(console.device.hasOutput());
  EXPECT_EQ(console.device.takeOutput(), "");
}

}  // namespace
}  // namespace ntbsim::test
