/*
 * Tests a console link that sends one command over a serial line and then does one of three
 * things: waits for expected text and keeps what came before it, reads a number that follows a
 * key, or settles at any prompt. Every test runs on a ScriptedPort that feeds queued replies in
 * pieces of a chosen size, optionally paced per character on a simulated clock, so time-out checks
 * need no real waiting. The parameterised suites repeat each expectation over several piece sizes
 * and paces, so results must not depend on how a reply is cut or timed.
 */
#include "case_name.h"
#include "ntb/link/console_link.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>

#include "sim_port.h"

namespace ntb {
namespace {

using test::PieceLine;
using test::ScriptedPort;

// A link on a scripted line, with a short time-out for the silent cases.
struct ScriptedLink {
  // Piece size, pace and port name are set before open(). The response time-out is then lowered
  // from its starting 300 ms to 40 ms, so cases that wait it out end quickly on the simulated
  // clock.
  explicit ScriptedLink(std::deque<std::string> replies, std::size_t pieceSize = 5,
                        std::chrono::nanoseconds characterTime = {})
      : port(std::move(replies)) {
    port.setPieceSize(pieceSize);
    port.setCharacterTime(characterTime);
    port.setPortName(PieceLine::kPortName);
    port.open();
    link.SetResponseTimeout(40);
  }
  ScriptedPort port;
  // Declared after port, so by the language's member order the port is built before the link is
  // given it and its clock.
  ConsoleLink link{port, port.clock()};
};

TEST(ConsoleLinkTest, command_has_blanks_removed_at_both_ends_only) {
  ScriptedLink s({"[COM0:]", "t4KCAN>"});
  ASSERT_TRUE(s.link.SendAndExpect("/slot " + std::string(" 2"), "[COM0:]"));
  ASSERT_TRUE(s.link.SendAndExpect("  exit  ", "t4KCAN"));
  // Only the ends are trimmed: the two blanks joined inside "/slot  2" reach the line as written,
  // while "  exit  " goes out as "exit".
  EXPECT_EQ(s.port.commands(), (std::vector<std::string>{"/slot  2", "exit"}));
}

// One reply fed in pieces of pieceSize characters; responseBuffer is what the link must keep once
// expected is found.
struct BufferCase {
  std::string name;
  std::size_t pieceSize;
  std::string reply;
  std::string expected;
  std::string responseBuffer;
};
void PrintTo(const BufferCase& c, std::ostream* os) { ::ntb::test::PrintCase(c, os); }

class ResponseBufferTest : public testing::TestWithParam<BufferCase> {};

TEST_P(ResponseBufferTest, holds_the_text_before_the_expected_text) {
  const BufferCase& c = GetParam();
  // Unpaced, and paced so that the link sleeps through characters still to come.
  for (const auto pace : {std::chrono::nanoseconds(0), std::chrono::nanoseconds(2000)}) {
    ScriptedLink s({c.reply}, c.pieceSize, pace);
    ASSERT_TRUE(s.link.SendAndExpect("inp 0x3a0", c.expected)) << "pace " << pace.count();
    EXPECT_EQ(s.link.ResponseBuffer(), c.responseBuffer) << "pace " << pace.count();
  }
}

// For piece_edges_lose_blanks, pieces "a  ", "b  ", "[EE", "PRO", "M:]" trim to "a", "b", "[EE",
// "PRO", "M:]" and join to "ab[EEPROM:]", leaving "ab". For blank_only_pieces_add_nothing, pieces
// of 4 trim to "x", "", "y[CO", "M0:]", and the expected " [COM0:] " still matches, so it is
// trimmed too.
INSTANTIATE_TEST_SUITE_P(
    Cases, ResponseBufferTest,
    testing::Values(
        BufferCase{"first_occurrence", 64, "data=12 t4KCAN> data=34 t4KCAN>", "t4KCAN", "data=12 "},
        // Pieces of 3: "a  ", "b  ", "[EE", ... lose their edge blanks.
        BufferCase{"piece_edges_lose_blanks", 3, "a  b  [EEPROM:]", "[EEPROM:]", "ab"},
        BufferCase{"blanks_inside_a_piece_stay", 64, "a  b  [EEPROM:]", "[EEPROM:]", "a  b  "},
        BufferCase{"blank_only_pieces_add_nothing", 4, "x       y[COM0:]", " [COM0:] ", "xy"},
        BufferCase{"prompt_split_over_pieces", 2, "data=DF\r\nt4KCAN>", "t4KCAN", "data=DF\r\n"},
        BufferCase{"search_is_case_sensitive", 64, "T4KCAN t4KCAN", "t4KCAN", "T4KCAN "}),
    [](const testing::TestParamInfo<BufferCase>& param) { return param.param.name; });

// Expected text of blanks only trims to nothing and fails the exchange, yet the whole reply,
// prompt included, stays in the response buffer.
TEST(ConsoleLinkTest, empty_expected_text_never_matches) {
  ScriptedLink s({"t4KCAN> anything"});
  EXPECT_FALSE(s.link.SendAndExpect("exit", "  "));
  EXPECT_EQ(s.link.ResponseBuffer(), "t4KCAN> anything");
}

TEST(ConsoleLinkTest, time_out_keeps_all_text_received) {
  // The reply holds no "[EEPROM:]" at all, so the link can only wait out the time-out.
  ScriptedLink s({"exit\r\nBad command\r\n"}, 4);
  EXPECT_FALSE(s.link.SendAndExpect("exit", "[EEPROM:]"));
  EXPECT_EQ(s.link.ResponseBuffer(), "exit\r\nBad command\r\n");
  // The wait ran its full time (on the line's simulated clock): grace period and time-out.
  EXPECT_GE(s.port.clock().elapsed(), ConsoleLink::kReplyGracePeriod + std::chrono::milliseconds(40));
}

// Once the transmit side is stuck, neither an expect nor a value read succeeds, and the buffer
// still holds the "data=01 " of the last good exchange.
TEST(ConsoleLinkTest, full_transmit_buffer_fails_and_keeps_the_response_buffer) {
  ScriptedLink s({"data=01 t4KCAN>", "t4KCAN>"});
  ASSERT_TRUE(s.link.SendAndExpect("inp 0x3a0", "t4KCAN"));
  s.port.setStuckTransmit(true);
  EXPECT_FALSE(s.link.SendAndExpect("exit", "t4KCAN"));
  EXPECT_FALSE(s.link.SendAndReadValue("el 0", "Long(0)="));
  EXPECT_EQ(s.link.ResponseBuffer(), "data=01 ");
}

// Text already waiting before the send must not reach the buffer: the result is "data=01 " from
// the scripted reply, not "data=99 ".
TEST(ConsoleLinkTest, late_text_of_an_earlier_reply_is_dropped_before_sending) {
  ScriptedLink s({"data=01 t4KCAN>"});
  s.port.arriveNow("data=99 t4KCAN>");
  ASSERT_TRUE(s.link.SendAndExpect("inp 0x3c0", "t4KCAN"));
  EXPECT_EQ(s.link.ResponseBuffer(), "data=01 ");
}

TEST(ConsoleLinkTest, closed_port_fails_without_sending) {
  ScriptedLink s({"t4KCAN>"});
  s.port.close();
  EXPECT_FALSE(s.link.SendAndExpect("exit", "t4KCAN"));
  EXPECT_TRUE(s.port.commands().empty());
}

struct ValueCase {
  std::string name;
  std::string reply;
  std::string key;
  std::optional<double> value;
};
void PrintTo(const ValueCase& c, std::ostream* os) { ::ntb::test::PrintCase(c, os); }

class ReadValueTest : public testing::TestWithParam<ValueCase> {};

TEST_P(ReadValueTest, reads_the_number_between_key_and_prompt) {
  const ValueCase& c = GetParam();
  // Pieces of 1 split the key, the number and "-->" at every character, while 100 delivers these
  // replies whole; each size runs unpaced and paced.
  for (std::size_t pieceSize : {1u, 3u, 100u}) {
    for (const auto pace : {std::chrono::nanoseconds(0), std::chrono::nanoseconds(2000)}) {
      ScriptedLink s({c.reply}, pieceSize, pace);
      EXPECT_EQ(s.link.SendAndReadValue("el 4", c.key), c.value) << "piece size " << pieceSize << ", pace " << pace.count();
    }
  }
}

// Blanks and a line feed after the key are skipped, a carriage return ends the number before any
// digit so 0 is read, non-numeric text gives 0 rather than failure, and only the first key counts.
// Reading fails when the key is empty after trimming, absent, found only after the prompt, or runs
// into the prompt as "=-->" does, or when no "-->" arrives in time.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReadValueTest,
    testing::Values(
        ValueCase{"blanks_before_digits", "el 4\r\nLong(4)=  2009 -->", "Long(4)=", 2009},
        ValueCase{"negative", "Long(0)=-12 -->", "Long(0)=", -12},
        ValueCase{"padded_like_the_device", "Long(252)=         -1 -->", "Long(252)=", -1},
        ValueCase{"key_blanks_removed", "Long(8)=7-->", "  Long(8)=  ", 7},
        ValueCase{"decimal_point", "Long(8)=2.5 -->", "Long(8)=", 2.5},
        ValueCase{"line_feed_skipped", "Long(8)=\n 42 -->", "Long(8)=", 42},
        ValueCase{"carriage_return_ends_the_number", "Long(8)=\r42 -->", "Long(8)=", 0},
        ValueCase{"no_number_gives_zero", "Long(8)=abc -->", "Long(8)=", 0},
        ValueCase{"key_right_before_prompt", "Long(8)=-->", "Long(8)=", 0},
        ValueCase{"first_key_counts", "Long(8)=1 Long(8)=2 -->", "Long(8)=", 1},
        ValueCase{"empty_key_fails", "Long(8)=5 -->", "", std::nullopt},
        ValueCase{"missing_key_fails", "Long(12)=5 -->", "Long(8)=", std::nullopt},
        ValueCase{"key_after_prompt_fails", "5 --> Long(8)=6", "Long(8)=", std::nullopt},
        ValueCase{"key_overlapping_prompt_fails", "Long(8)=--> -", "=-->", std::nullopt},
        ValueCase{"no_prompt_times_out", "Long(8)=5", "Long(8)=", std::nullopt}),
    [](const testing::TestParamInfo<ValueCase>& param) { return param.param.name; });

TEST(ConsoleLinkTest, value_replies_of_other_lengths_than_the_last_are_read_alike) {
  // The link expects each value reply as long as the one before; shorter and
  // longer ones must read the same.
  ScriptedLink s({"el 0\r\nLong(0)=                    7 -->", "1\r\nLong(4)=2 -->", "22\r\nLong(8)=    33 -->",
                  "x\r\nLong(12)=-4-->"},
                 4, std::chrono::nanoseconds(1000));
  // Pieces of 4 paced at 1 µs a character; the first reply is padded with a long run of blanks,
  // the second is far shorter and the third longer again, yet each reads its own number.
  EXPECT_EQ(s.link.SendAndReadValue("el 0", "Long(0)="), 7);
  EXPECT_EQ(s.link.SendAndReadValue("7", "Long(4)="), 2);
  EXPECT_EQ(s.link.SendAndReadValue("2", "Long(8)="), 33);
  EXPECT_EQ(s.link.SendAndReadValue("33", "Long(12)="), -4);
}

struct SettleCase {
  std::string name;
  std::string reply;
  std::string responseBuffer;
};
void PrintTo(const SettleCase& c, std::ostream* os) { ::ntb::test::PrintCase(c, os); }

class SettleTest : public testing::TestWithParam<SettleCase> {};

// An exchange whose result is ignored ends at the first prompt of any mode,
// long before the time-out.
TEST_P(SettleTest, ends_at_any_prompt_without_waiting_out_the_time_out) {
  const SettleCase& c = GetParam();
  // Pieces of 3, unpaced, so every prompt arrives split and the exchange must still end early.
  ScriptedLink s({c.reply}, 3);
  ASSERT_TRUE(s.link.SendAndSettle("."));
  EXPECT_EQ(s.link.ResponseBuffer(), c.responseBuffer);
  EXPECT_LT(s.port.clock().elapsed(), std::chrono::milliseconds(40));
}

// Each mode's prompt ends the exchange; with "t4KCAN>[EEPROM:]" the first prompt wins and nothing
// precedes it, so the buffer is empty.
INSTANTIATE_TEST_SUITE_P(
    Prompts, SettleTest,
    testing::Values(SettleCase{"unknown_command_at_the_main_prompt", ".\r\n?\r\nt4KCAN>", ".\r\n?\r\n"},
                    SettleCase{"eeprom_prompt", ".\r\n[EEPROM:]", ".\r\n"},
                    SettleCase{"pass_through_prompt", "?\r\n[COM0:]", "?\r\n"},
                    SettleCase{"value_prompt", "Long(40)=5 -->", "Long(40)=5 "},
                    SettleCase{"first_of_two_prompts", "t4KCAN>[EEPROM:]", ""}),
    [](const testing::TestParamInfo<SettleCase>& param) { return param.param.name; });

TEST(ConsoleLinkTest, settle_on_a_silent_device_waits_out_the_time_out_and_fails) {
  // "t4KCAN" without its ">" is no prompt yet.
  ScriptedLink s({".\r\nt4KCAN"});
  EXPECT_FALSE(s.link.SendAndSettle("."));
  EXPECT_GE(s.port.clock().elapsed(), std::chrono::milliseconds(40));
  EXPECT_EQ(s.link.ResponseBuffer(), ".\r\nt4KCAN");
}

TEST(ConsoleLinkTest, value_reply_length_is_not_taken_to_include_an_echo_the_device_does_not_send) {
  // No echo: a long command must not make the link sleep through characters
  // that never come. At 1 ms a character, the reply of the second exchange
  // (arriving in one piece) is 23 characters long, so the link must be back
  // within 23 ms.
  const std::string reply = "Long(4)=          7 -->";
  ScriptedLink s({"Long(0)=          7 -->", reply}, 64, std::chrono::milliseconds(1));
  ASSERT_EQ(s.link.SendAndReadValue("el 0", "Long(0)="), 7);
  const auto before = s.port.clock().elapsed();
  // This command is 11 characters, far longer than "el 0"; the bound below would fail if the link
  // also waited for that many echoed characters.
  ASSERT_EQ(s.link.SendAndReadValue("-2147483648", "Long(4)="), 7);
  EXPECT_LE(s.port.clock().elapsed() - before, std::chrono::milliseconds(reply.size()));
}

// The result is the awaited length minus the longest start of it that ends the text: "exit\r\nt4K"
// ends with "t4K", so 6 − 3 = 3 characters of "t4KCAN" remain. Text equal to the awaited string
// still gives its full length, 6.
TEST(CharactersStillNeededTest, counts_what_the_awaited_text_still_lacks) {
  struct Case {
    std::string text, awaited;
    std::size_t needed;
  };
  const Case cases[] = {{"", "[EEPROM:]", 9},      {"exit\r\n", "t4KCAN", 6}, {"exit\r\nt4K", "t4KCAN", 3},
                        {"Long(8)=  5 -", "-->", 2}, {"5 --", "-->", 1},         {"abc", "", 0},
                        {"t4KCAN", "t4KCAN", 6},    {"[EEPROM", "[EEPROM:]", 2}};
  for (const Case& c : cases) EXPECT_EQ(CharactersStillNeeded(c.text, c.awaited), c.needed) << c.text;
}

TEST(ConsoleLinkTest, read_value_leaves_the_response_buffer_alone) {
  ScriptedLink s({"data=01 t4KCAN>", "Long(0)=5 -->"});
  ASSERT_TRUE(s.link.SendAndExpect("inp 0x3a0", "t4KCAN"));
  ASSERT_EQ(s.link.SendAndReadValue("el 0", "Long(0)="), 5);
  EXPECT_EQ(s.link.ResponseBuffer(), "data=01 ");
}

TEST(ConsoleLinkTest, response_timeout_starts_at_300_ms) {
  test::ScriptedPort port({});
  ConsoleLink link(port);
  EXPECT_EQ(link.ResponseTimeout(), 300);
  link.SetResponseTimeout(1500);
  EXPECT_EQ(link.ResponseTimeout(), 1500);
}

// Guards work by scope: while the first holds the link it reports busy and a second guard fails to
// acquire; leaving the block frees it for a third.
TEST(ConsoleLinkTest, link_busy_keeps_a_second_operation_out) {
  test::ScriptedPort port({});
  ConsoleLink link(port);
  {
    LinkBusyGuard first(link);
    ASSERT_TRUE(first.acquired());
    EXPECT_TRUE(link.LinkBusy());
    LinkBusyGuard second(link);
    EXPECT_FALSE(second.acquired());
  }
  EXPECT_FALSE(link.LinkBusy());
  LinkBusyGuard third(link);
  EXPECT_TRUE(third.acquired());
}

struct HexCase {
  std::string text;
  double value;
};

// Digits of either case are read as base 16 and other characters are skipped: "0x1F" reads as
// "01F", 31, and "G1" as 1.
TEST(HexTextToNumberTest, reads_upper_and_lower_case_and_ignores_other_characters) {
  const HexCase cases[] = {{"3a", 58}, {"3A", 58}, {"03A", 58}, {"ff", 255}, {"FF", 255}, {"", 0},
                           {"0x1F", 31}, {"G1", 1}, {"DF", 223}, {"100", 256}, {"180", 384}};
  for (const HexCase& c : cases) EXPECT_EQ(HexTextToNumber(c.text), c.value) << c.text;
}

// Negative inputs get 2^32 added, so -12 becomes 4294967284 and -2^31 becomes 2^31; zero and
// positive inputs pass unchanged.
TEST(ToUnsigned32Test, maps_negative_values_above_two_to_the_31) {
  EXPECT_EQ(ToUnsigned32(-12), 4294967296.0 - 12);
  EXPECT_EQ(ToUnsigned32(-1), 4294967295.0);
  EXPECT_EQ(ToUnsigned32(-2147483648.0), 2147483648.0);
  EXPECT_EQ(ToUnsigned32(0), 0);
  EXPECT_EQ(ToUnsigned32(2147483647.0), 2147483647.0);
}

}  // namespace
}  // namespace ntb
