/*
 * Tests connecting to a simulated serial device. Each SimDevice bundles a link, a recording port
 * with a simulated clock, an EEPROM and the model and image that ConnectDevice fills in place.
 * Parameterised suites cover slot layouts, the two answers the console may give to the reset's
 * ".", failure endings and cancellation at given progress steps. Single tests cover node ID and
 * baud decoding, the lock word and the stored settings. Many first connect and download to put a
 * configuration into the EEPROM, then connect again with a fresh model and image to see what comes
 * back. Because the port records every command and keeps simulated time, tests check command order
 * and elapsed time without real waiting.
 */
#include "case_name.h"
#include "ntb/link/connect.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <stop_token>

#include "ntb/link/download.h"
#include "ntb/link/eeprom_reset.h"
#include "sim_fixture.h"

namespace ntb {
namespace {

using test::Describe;
using test::Empty;
using test::Parallel;
using test::Serial;
using test::SimDevice;

// Gives the slot model names in slot order; a slot with nothing recognised contributes an empty
// string, as in the four-slot layout.
std::vector<std::string> ModelNames(const DeviceModel& model) {
  std::vector<std::string> names;
  for (const SlotRecord& rec : model.slots) names.push_back(rec.modelName);
  return names;
}

// Keeps only register reads (commands starting "inp "), so a test compares the switch and module
// probes without the rest of the console traffic.
std::vector<std::string> RegisterReads(const std::vector<std::string>& commands) {
  std::vector<std::string> reads;
  // copy_if keeps the sent order, which the expected lists depend on.
  std::ranges::copy_if(commands, std::back_inserter(reads), [](const std::string& c) { return c.starts_with("inp "); });
  return reads;
}

// One slot layout and what connect must report for it: model names per slot, decoded node ID, baud
// text and the exact register reads in order.
struct SlotCountCase {
  std::string name;
  ntbsim::DeviceDescription description;
  std::vector<std::string> modelNames;
  std::uint8_t nodeId;
  std::string baudText;
  std::vector<std::string> registerReads;
};
void PrintTo(const SlotCountCase& c, std::ostream* os) { ::ntb::test::PrintCase(c, os); }


class ConnectSlotCountTest : public testing::TestWithParam<SlotCountCase> {};

TEST_P(ConnectSlotCountTest, identifies_every_module_and_reads_the_switches) {
  const SlotCountCase& c = GetParam();
  SimDevice sim(c.description);
  // ConnectDevice fills sim.model and sim.image in place and returns either a report or a
  // LinkFailure.
  const auto report = ConnectDevice(*sim.link, sim.model, sim.image);
  ASSERT_TRUE(report.has_value()) << report.error().message;
  // slotCount must equal the number of described slots, an empty slot included.
  EXPECT_EQ(sim.model.slotCount, c.modelNames.size());
  EXPECT_EQ(ModelNames(sim.model), c.modelNames);
  EXPECT_EQ(report->nodeId, c.nodeId);
  EXPECT_EQ(report->baudText, c.baudText);
  EXPECT_EQ(report->firmwareText, "1.05---2009/04/15");
  EXPECT_EQ(RegisterReads(sim.port->commands()), c.registerReads);
  EXPECT_TRUE(sim.model.configurationLoaded);
  EXPECT_TRUE(sim.image.readFromDevice);
  // A successful connect closes the port and frees the link again.
  EXPECT_FALSE(sim.port->isOpen());
  EXPECT_FALSE(sim.link->LinkBusy());
  // A fresh EEPROM holds no configuration: defaults.
  EXPECT_EQ(report->storedSettings, StoredSettings::NothingStored);
}

// The register reads differ by layout. The four-slot layout probes 0x0100, 0x0180, 0x0200 and
// 0x0280, one read per slot 0x80 apart, then 0x0103. The one-slot layout reads 0x00, and the
// two-slot layout reads 0x00, 0x0100 and 0x03. Each list pins both the registers read and their
// order.
INSTANTIATE_TEST_SUITE_P(
    SlotCounts, ConnectSlotCountTest,
    testing::Values(
        SlotCountCase{"one_slot", Describe({Parallel(16)}, 9, 6), {"4032"}, 1, "  125   Kbps", {"inp 0x3a0", "inp 0x3c0", "inp 0x00"}},
        SlotCountCase{"two_slots",
                      Describe({Parallel(8, 1), Serial("43118P")}),
                      {"4011H16", "43118"},
                      1,
                      "  125   Kbps",
                      {"inp 0x3a0", "inp 0x3c0", "inp 0x00", "inp 0x0100", "inp 0x03"}},
        SlotCountCase{"four_slots",
                      Describe({Parallel(3), Serial("43105RC"), Parallel(20), Empty()}, 32, 9),
                      {"4012H8", "43105RC", "4030", ""},
                      32,
                      "Initial Mode",
                      {"inp 0x3a0", "inp 0x3c0", "inp 0x0100", "inp 0x0180", "inp 0x0200", "inp 0x0280", "inp 0x0103"}}),
    [](const testing::TestParamInfo<SlotCountCase>& param) { return param.param.name; });

// The first eight commands are the console reset and the start of the EEPROM read, in a fixed
// order.
TEST(ConnectTest, sequence_starts_with_the_console_reset_and_reads_the_blocks_in_order) {
  SimDevice sim(test::FourSlotMixed());
  ASSERT_TRUE(ConnectDevice(*sim.link, sim.model, sim.image).has_value());
  const auto& sent = sim.port->commands();
  // Ten or more commands guarantees that begin() + 8 stays inside the vector for the slice below.
  ASSERT_GE(sent.size(), 10u);
  EXPECT_EQ((std::vector<std::string>(sent.begin(), sent.begin() + 8)),
            (std::vector<std::string>{"/q", "exit", ".", "exit", "use eeprom", "block 0", "el 0", "261"}));
  std::vector<std::string> blocks;
  std::ranges::copy_if(sent, std::back_inserter(blocks), [](const std::string& c) { return c.starts_with("block"); });
  // Blocks are read in the order 0, 3, 4, 1, 5, and block 0 is selected once more at the end.
  EXPECT_EQ(blocks, (std::vector<std::string>{"block 0", "block 3", "block 4", "block 1", "block 5", "block 0"}));
  EXPECT_NE(std::ranges::find(sent, "/slot  1"), sent.end());  // the slot number keeps its blank
  EXPECT_EQ(std::ranges::count(sent, "$00M"), 3);               // slot 0 once, then slots 1 and 3
}

struct DotAnswerCase {
  std::string name;
  bool dotUnknownAtMainPrompt;
};
void PrintTo(const DotAnswerCase& c, std::ostream* out) { ::ntb::test::PrintCase(c, out); }

class ConsoleResetAnswerTest : public testing::TestWithParam<DotAnswerCase> {};

// The console reset's ignored "." ends at the prompt the console answers with,
// whichever it is: neither a connect nor the download after it waits out a
// time-out (60 ms on this line; the rest of both costs a few ms of simulated time).
TEST_P(ConsoleResetAnswerTest, connect_and_download_wait_out_no_time_out) {
  // Chooses whether the simulated console answers the reset's "." with the EEPROM mode or as an
  // unknown command at its main prompt.
  ntbsim::Options options;
  options.dotUnknownAtMainPrompt = GetParam().dotUnknownAtMainPrompt;
  SimDevice sim(test::FourSlotMixed(), options);
  // ResponseTimeout is read as a count of milliseconds.
  const auto timeOut = std::chrono::milliseconds(sim.link->ResponseTimeout());
  ASSERT_TRUE(ConnectDevice(*sim.link, sim.model, sim.image).has_value());
  // Elapsed time is on the simulated clock, so this fails only if some exchange ran until the
  // time-out.
  EXPECT_LT(sim.port->clock().elapsed(), timeOut);
  const auto before = sim.port->clock().elapsed();
  ASSERT_TRUE(DownloadConfiguration(*sim.link, sim.model, sim.image, ConfigStamp{2024, 1, 2, 3, 4, 5}).has_value());
  // Only the download's share counts: the clock reading at its start is subtracted.
  EXPECT_LT(sim.port->clock().elapsed() - before, timeOut);
}

// The reset's own console reset ends at the console's prompts as well; only
// its reconnect follows, which waits out nothing either.
TEST_P(ConsoleResetAnswerTest, reset_waits_out_no_time_out) {
  ntbsim::Options options;
  options.dotUnknownAtMainPrompt = GetParam().dotUnknownAtMainPrompt;
  SimDevice sim(test::FourSlotMixed(), options);
  const auto timeOut = std::chrono::milliseconds(sim.link->ResponseTimeout());
  ASSERT_TRUE(ConnectDevice(*sim.link, sim.model, sim.image).has_value());
  const auto before = sim.port->clock().elapsed();
  // The reset runs on an already connected device, so its time is measured from that point.
  const auto report = ResetEeprom(*sim.link, sim.model, sim.image);
  ASSERT_TRUE(report.has_value()) << report.error().message;
  EXPECT_LT(sim.port->clock().elapsed() - before, timeOut);
}

INSTANTIATE_TEST_SUITE_P(DotAnswers, ConsoleResetAnswerTest,
                         testing::Values(DotAnswerCase{"dot_enters_the_eeprom_mode", false},
                                         DotAnswerCase{"dot_is_an_unknown_command", true}),
                         [](const testing::TestParamInfo<DotAnswerCase>& param) { return param.param.name; });

// The reply "data=XY" is decoded by swapping the two hex digits and inverting the byte. "7F"
// becomes 0xF7, inverted 0x08 = 8. "FF" gives 0. Lower-case "fd" becomes 0xDF, inverted 0x20 = 32,
// so either case of hex digit is accepted.
TEST(ConnectTest, node_id_digits_are_swapped_and_inverted) {
  struct Case {
    std::string reply;
    std::uint8_t nodeId;
  };
  for (const Case& c : {Case{"data=FF", 0}, Case{"data=7F", 8}, Case{"data=fd", 32}}) {
    ntbsim::DeviceDescription description = test::FourSlotMixed();
    // Register 0x3A0 holds the reply the node ID is decoded from; it is the first register read in
    // every layout above.
    description.registers[0x3A0] = c.reply;
    SimDevice sim(description);
    const auto report = ConnectDevice(*sim.link, sim.model, sim.image);
    ASSERT_TRUE(report.has_value()) << c.reply << ": " << report.error().message;
    EXPECT_EQ(report->nodeId, c.nodeId) << c.reply;
  }
}

TEST(ConnectTest, baud_codes_without_a_rate_connect_and_show_error) {
  // Codes 8, 10 and 15 do not fail the connect, unlike 16 in baud_code_above_15; they connect and
  // show the text "Error".
  for (const std::uint8_t code : {std::uint8_t{8}, std::uint8_t{10}, std::uint8_t{15}}) {
    ntbsim::DeviceDescription description = test::FourSlotMixed();
    description.baudCode = code;
    SimDevice sim(description);
    const auto report = ConnectDevice(*sim.link, sim.model, sim.image);
    // Unary plus prints the code as a number instead of a character.
    ASSERT_TRUE(report.has_value()) << +code;
    EXPECT_EQ(report->baudText, "Error");
  }
}

// arrange edits the description and options before the SimDevice is built. afterStart acts on the
// built device: an EEPROM word, a port override or the port choice. failure is the whole
// LinkFailure the connect must return.
struct FailureCase {
  std::string name;
  std::function<void(ntbsim::DeviceDescription&, ntbsim::Options&)> arrange;
  std::function<void(SimDevice&)> afterStart;
  LinkFailure failure;
};
void PrintTo(const FailureCase& c, std::ostream* os) { ::ntb::test::PrintCase(c, os); }

// Builds a failure whose last field is false. The cases that need it true spell out their
// LinkFailure in full.
LinkFailure Failure(LinkOutcome kind, std::string message, std::optional<std::string> status) {
  return {kind, std::move(message), std::move(status), false};
}

// No-op halves for cases that change only one side, before or after the device is built.
const auto kNoChange = [](SimDevice&) {};
const auto kNoArrange = [](ntbsim::DeviceDescription&, ntbsim::Options&) {};


class ConnectFailureTest : public testing::TestWithParam<FailureCase> {};

TEST_P(ConnectFailureTest, ends_with_its_message_and_status_text) {
  const FailureCase& c = GetParam();
  ntbsim::DeviceDescription description = test::FourSlotMixed();
  ntbsim::Options options;
  c.arrange(description, options);
  SimDevice sim(description, options);
  c.afterStart(sim);
  const auto report = ConnectDevice(*sim.link, sim.model, sim.image);
  ASSERT_FALSE(report.has_value());
  // Compared as a whole: kind, message, optional status text and the last flag.
  EXPECT_EQ(report.error(), c.failure);
  // A failed connect marks neither model nor image as loaded, closes the port and frees the link.
  EXPECT_FALSE(sim.model.configurationLoaded);
  EXPECT_FALSE(sim.image.readFromDevice);
  EXPECT_FALSE(sim.port->isOpen());
  EXPECT_FALSE(sim.link->LinkBusy());
}

// Each ending has fixed words. A device silent from the start or after 130 commands times out. A
// slot count of eight in the top byte of header word 56, or node ID 128, is a hardware error.
// Replies without "data=", or with a missing or misplaced "!" or "{", are illegal data. Baud code
// 16 is a baud rate error. Firmware from March 2009, day 32 or month 13 is a version error. A set
// word at 48 is an application error. Each port problem has its own words.
INSTANTIATE_TEST_SUITE_P(
    Endings, ConnectFailureTest,
    testing::Values(
        FailureCase{"silent_device",
                    [](auto&, ntbsim::Options& o) { o.faults.stopAfterCommands = 0; }, kNoChange,
                    Failure(LinkOutcome::Timeout, "Timeout", "Timeout")},
        FailureCase{"stops_in_pass_through_mode",
                    [](auto&, ntbsim::Options& o) { o.faults.stopAfterCommands = 130; }, kNoChange,
                    Failure(LinkOutcome::Timeout, "Timeout", "Timeout")},
        FailureCase{"eight_slots", kNoArrange,
                    [](SimDevice& sim) { sim.eeprom.storeWord(0, 56, 8u << 24); },
                    Failure(LinkOutcome::HardwareError, "Hardware Error", "NodeID or Hardware error")},
        FailureCase{"node_id_above_127",
                    [](ntbsim::DeviceDescription& d, auto&) { d.nodeId = 128; }, kNoChange,
                    Failure(LinkOutcome::HardwareError, "Hardware Error", "NodeID or Hardware error")},
        FailureCase{"node_id_reply_without_data",
                    [](ntbsim::DeviceDescription& d, auto&) { d.registers[0x3A0] = std::string("Bus error"); },
                    kNoChange, Failure(LinkOutcome::IllegalData, "Received data is illegal", "Received data is illegal")},
        FailureCase{"module_reply_without_data",
                    [](ntbsim::DeviceDescription& d, auto&) { d.registers[0x200] = std::string("dat=14"); },
                    kNoChange, Failure(LinkOutcome::IllegalData, "Received data is illegal", "Received data is illegal")},
        FailureCase{"mode_register_without_data",
                    [](ntbsim::DeviceDescription& d, auto&) { d.registers[0x103] = std::string("--"); },
                    kNoChange, Failure(LinkOutcome::IllegalData, "Received data is illegal", "Received data is illegal")},
        FailureCase{"name_without_bang",
                    [](ntbsim::DeviceDescription& d, auto&) { d.slots[1].nameReply = "00 43105RC{5A"; }, kNoChange,
                    Failure(LinkOutcome::IllegalData, "Received data is illegal", "Received data is illegal")},
        FailureCase{"brace_before_bang",
                    [](ntbsim::DeviceDescription& d, auto&) { d.slots[1].nameReply = "{5A !0043105RC"; }, kNoChange,
                    Failure(LinkOutcome::IllegalData, "Received data is illegal", "Received data is illegal")},
        FailureCase{"brace_within_the_address",
                    [](ntbsim::DeviceDescription& d, auto&) { d.slots[1].nameReply = "!0{"; }, kNoChange,
                    Failure(LinkOutcome::IllegalData, "Received data is illegal", "Received data is illegal")},
        FailureCase{"baud_code_above_15",
                    [](ntbsim::DeviceDescription& d, auto&) { d.baudCode = 16; }, kNoChange,
                    Failure(LinkOutcome::BaudRateError, "BaudRate Error", "BaudRate error")},
        FailureCase{"firmware_of_march_2009",
                    [](ntbsim::DeviceDescription& d, auto&) { d.firmware.month = 3; }, kNoChange,
                    Failure(LinkOutcome::VersionError, "Version Error", "Firmware is old version or damaged")},
        FailureCase{"firmware_day_32",
                    [](ntbsim::DeviceDescription& d, auto&) { d.firmware.day = 32; }, kNoChange,
                    Failure(LinkOutcome::VersionError, "Version Error", "Firmware is old version or damaged")},
        FailureCase{"firmware_month_13",
                    [](ntbsim::DeviceDescription& d, auto&) { d.firmware = {1, 5, 2012, 13, 1}; }, kNoChange,
                    Failure(LinkOutcome::VersionError, "Version Error", "Firmware is old version or damaged")},
        FailureCase{"application_byte_set", kNoArrange,
                    [](SimDevice& sim) { sim.eeprom.storeWord(0, 48, 0x0100u); },
                    Failure(LinkOutcome::ApplicationError, "Application Error",
                            "Not the CANopen Slave Device (NTB-3x60)")},
        FailureCase{"lock_word_beyond_32_bits", kNoArrange,
                    [](SimDevice& sim) {
                      // The override answers only "el 252", the lock word read; returning nullopt
                      // leaves every other command to the simulated device.
                      sim.port->setOverride([](const std::string& command, const std::string&) -> std::optional<std::string> {
                        // 12345678901 is larger than 4294967295, so it cannot be held in 32 bits.
                        if (command == "el 252") return "Long(252)= 12345678901 -->";
                        return std::nullopt;
                      });
                    },
                    Failure(LinkOutcome::IllegalData, "Received data is illegal", "Received data is illegal")},
        FailureCase{"node_id_digit_missing", kNoArrange,
                    [](SimDevice& sim) {
                      // The node ID reply has only one hex digit before non-hex text, so no byte
                      // can be formed.
                      sim.port->setOverride([](const std::string& command, const std::string&) -> std::optional<std::string> {
                        if (command == "inp 0x3a0") return "data=Ft4KCAN>";
                        return std::nullopt;
                      });
                    },
                    Failure(LinkOutcome::IllegalData, "Received data is illegal", "Received data is illegal")},
        FailureCase{"module_code_cut_short", kNoArrange,
                    [](SimDevice& sim) {
                      // The reply for module register 0x0180 has no hex digit at all after
                      // "data=".
                      sim.port->setOverride([](const std::string& command, const std::string&) -> std::optional<std::string> {
                        if (command == "inp 0x0180") return "data=t4KCAN>";
                        return std::nullopt;
                      });
                    },
                    Failure(LinkOutcome::IllegalData, "Received data is illegal", "Received data is illegal")},
        FailureCase{"port_does_not_exist", kNoArrange,
                    [](SimDevice& sim) { sim.link->SelectPort("/dev/ttyNOPE"); },
                    LinkFailure{LinkOutcome::CannotOpen, "Can't open /dev/ttyNOPE! (No such file or directory)", std::nullopt, true}},
        FailureCase{"port_held_by_another_program", kNoArrange,
                    [](SimDevice& sim) { sim.link->SelectPort(test::PieceLine::kOccupiedName); },
                    Failure(LinkOutcome::Occupied, "/dev/ttyHELD has been occupied", "/dev/ttyHELD has been occupied")},
        FailureCase{"port_the_user_may_not_open", kNoArrange,
                    [](SimDevice& sim) { sim.link->SelectPort(test::PieceLine::kDeniedName); },
                    LinkFailure{LinkOutcome::PermissionDenied,
                                "Permission denied opening /dev/ttyDENIED: add your user to the dialout group, "
                                "then log in again",
                                "Permission denied", true}},
        FailureCase{"port_that_fails_with_a_system_reason", kNoArrange,
                    [](SimDevice& sim) { sim.link->SelectPort(test::PieceLine::kBrokenName); },
                    LinkFailure{LinkOutcome::CannotOpen, "Can't open /dev/ttyBROKEN! (Input/output error)",
                                std::nullopt, true}},
        FailureCase{"no_port_chosen", kNoArrange, [](SimDevice& sim) { sim.link->SelectPort(""); },
                    LinkFailure{LinkOutcome::NoPortChosen, "No serial port is selected!", "No serial port", true}}),
    [](const testing::TestParamInfo<FailureCase>& param) { return param.param.name; });

// Each failure to use the chosen port must end before any command is written.
TEST(ConnectTest, port_failures_send_nothing) {
  for (const std::string port : {"", "/dev/ttyNOPE", test::PieceLine::kOccupiedName, test::PieceLine::kDeniedName}) {
    SimDevice sim(test::FourSlotMixed());
    sim.link->SelectPort(port);
    ASSERT_FALSE(ConnectDevice(*sim.link, sim.model, sim.image).has_value());
    EXPECT_TRUE(sim.port->commands().empty()) << port;
  }
}

TEST(ConnectTest, busy_link_returns_at_once) {
  SimDevice sim(test::FourSlotMixed());
  // Another operation holds the link first, so the connect meets a busy link.
  ASSERT_TRUE(sim.link->TryBeginOperation());
  const auto report = ConnectDevice(*sim.link, sim.model, sim.image);
  ASSERT_FALSE(report.has_value());
  EXPECT_EQ(report.error().kind, LinkOutcome::Busy);
  // The busy link is detected before the port is even opened.
  EXPECT_EQ(sim.port->opens(), 0u);
  EXPECT_TRUE(sim.link->LinkBusy());  // still the first operation's
}

// A connect the user cancels stops at its next exchange: it ends as
// cancelled, sends nothing more, closes the port and leaves the EEPROM as it was.
struct CancelAtCase {
  const char* name;
  std::string_view phase;  // the progress step at which the stop is requested
};

void PrintTo(const CancelAtCase& c, std::ostream* os) { ::ntb::test::PrintCase(c, os); }

class ConnectCancelTest : public testing::TestWithParam<CancelAtCase> {};

TEST_P(ConnectCancelTest, ends_as_cancelled_and_sends_nothing_more) {
  SimDevice sim(test::FourSlotMixed());
  // Copied before the connect, so the end of the test can show that not a byte was written.
  const auto image = sim.eeprom.image();
  const std::vector<std::uint8_t> eeprom(image.begin(), image.end());
  std::stop_source stop;
  // The link watches this token; the progress callback below is what requests the stop.
  sim.link->SetStopToken(stop.get_token());
  std::size_t sentAtStop = 0;
  // The callback receives each progress step's text and a number. The first step starting with the
  // case's prefix requests the stop and records how many commands had gone out by then.
  const auto report = ConnectDevice(*sim.link, sim.model, sim.image, [&](std::string_view phase, int) {
    // The stop_requested guard makes sentAtStop record the first matching step only.
    if (!stop.stop_requested() && phase.starts_with(GetParam().phase)) {
      stop.request_stop();
      sentAtStop = sim.port->commands().size();
    }
  });
  // Shows the step actually came up, so the case really tested a stop and not an ordinary failure.
  ASSERT_TRUE(stop.stop_requested());
  ASSERT_FALSE(report.has_value());
  EXPECT_EQ(report.error().kind, LinkOutcome::Cancelled);
  EXPECT_EQ(report.error().message, "Connect cancelled");
  EXPECT_FALSE(report.error().statusText.has_value());  // the status shown before stays
  // Not one command after the stop: the count is unchanged from the moment it was requested.
  EXPECT_EQ(sim.port->commands().size(), sentAtStop);
  EXPECT_FALSE(sim.port->isOpen());
  EXPECT_FALSE(sim.link->LinkBusy());
  EXPECT_FALSE(sim.model.configurationLoaded);
  const auto after = sim.eeprom.image();
  // The EEPROM is compared byte for byte with its copy from before the connect.
  EXPECT_EQ(std::vector<std::uint8_t>(after.begin(), after.end()), eeprom);
}

INSTANTIATE_TEST_SUITE_P(Steps, ConnectCancelTest,
                         testing::Values(CancelAtCase{"before_the_first_exchange", "Connecting"},
                                         CancelAtCase{"while_reading_the_eeprom", "Reading block"},
                                         CancelAtCase{"while_probing_modules", "Probing modules"}),
                         [](const testing::TestParamInfo<CancelAtCase>& p) { return p.param.name; });

// A stop requested while the link waits for a silent device's reply ends the
// wait, not only the exchanges after it.
TEST(ConnectTest, a_stop_ends_the_wait_for_a_silent_device) {
  SimDevice sim(test::FourSlotMixed());
  // A 10 s time-out, so even one more full wait would push the clock past the limit checked below.
  sim.link->SetResponseTimeout(10000);
  std::stop_source stop;
  sim.link->SetStopToken(stop.get_token());
  // Silent from the start; the stop comes with the second command, before its reply is awaited.
  sim.port->setOverride([&](const std::string&, const std::string&) {
    if (sim.port->commands().size() == 1) stop.request_stop();  // answering the second
    // An empty reply to every command, replacing the simulated device entirely, so nothing ever
    // answers.
    return std::optional<std::string>("");
  });
  const auto report = ConnectDevice(*sim.link, sim.model, sim.image);
  ASSERT_FALSE(report.has_value());
  EXPECT_EQ(report.error().kind, LinkOutcome::Cancelled);
  // Two commands: the first waited out its time-out, and the second's wait ended at the stop.
  EXPECT_EQ(sim.port->commands().size(), 2u);
  // One whole time-out (the first command's), not four.
  EXPECT_LT(sim.port->clock().elapsed(), std::chrono::milliseconds(10000 * 2));
}

// With the first name request unanswered, the connect pauses at least two simulated seconds, then
// goes on. It still identifies slot 1 as 43105RC, and "use com0" directly follows the first
// "$00M".
TEST(ConnectTest, unanswered_first_name_request_pauses_and_goes_on) {
  ntbsim::Options options;
  options.faults.noFirstName = true;
  SimDevice sim(test::FourSlotMixed(), options);
  const auto report = ConnectDevice(*sim.link, sim.model, sim.image);
  ASSERT_TRUE(report.has_value()) << report.error().message;
  EXPECT_EQ(sim.model.slots[1].modelName, "43105RC");
  EXPECT_GE(sim.port->clock().elapsed(), std::chrono::seconds(2));  // the pause, on the simulated clock
  const auto& sent = sim.port->commands();
  const auto first = std::ranges::find(sent, "$00M");
  ASSERT_NE(first, sent.end());
  EXPECT_EQ(*(first + 1), "use com0");
}

// Without "{" the slot's type stays kUnrecognisedType and its name empty, so its analog bytes are
// left out of the totals.
TEST(ConnectTest, name_without_brace_stays_ff_and_is_not_recognised) {
  ntbsim::DeviceDescription description = test::FourSlotMixed();
  description.slots[1].nameReply = "!0043105RC";
  SimDevice sim(description);
  ASSERT_TRUE(ConnectDevice(*sim.link, sim.model, sim.image).has_value());
  EXPECT_EQ(sim.model.slots[1].typeCode, kUnrecognisedType);
  EXPECT_EQ(sim.model.slots[1].modelName, "");
  EXPECT_EQ(sim.model.totals.analogInputBytes, 16);  // the 4012H alone
}

// With lower-case hex in module replies, no slot counts as a serial bus module. Only slot 0's
// "$00M" is sent, instead of the three sent for this layout otherwise.
TEST(ConnectTest, lower_case_module_registers_are_never_serial_bus) {
  ntbsim::Options options;
  options.faults.lowercaseHex = true;
  SimDevice sim(test::FourSlotMixed(), options);
  const auto report = ConnectDevice(*sim.link, sim.model, sim.image);
  ASSERT_TRUE(report.has_value());
  EXPECT_EQ(report->nodeId, 32);  // node ID and baud rate accept either case
  EXPECT_EQ(report->baudText, "  125   Kbps");
  EXPECT_EQ(ModelNames(sim.model), (std::vector<std::string>{"4012H8", "", "4030", ""}));
  EXPECT_EQ(std::ranges::count(sim.port->commands(), "$00M"), 1);
}

TEST(ConnectTest, lock_word_selects_the_lock_option_and_is_stored_back) {
  SimDevice sim(test::FourSlotMixed());
  // Word 252 of block 0 holds the lock word.
  sim.eeprom.storeWord(0, 252, 0xFFFFFFFEu);
  const auto report = ConnectDevice(*sim.link, sim.model, sim.image);
  ASSERT_TRUE(report.has_value());
  EXPECT_TRUE(report->lockSelected);
  // The word goes back to the device as read; the option then sets bit 0 for the next download.
  EXPECT_NE(std::ranges::find(sim.port->commands(), "-2"), sim.port->commands().end());
  EXPECT_EQ(sim.eeprom.word(0, 252), 0xFFFFFFFEu);
  // Setting bit 0 of -2 (0xFFFFFFFE) gives 0xFFFFFFFF, that is -1, the value kept for the next
  // download.
  EXPECT_EQ(sim.image.lockWord, -1);
}

// A lock word of 0 means unlock, and no bit is set in the image.
TEST(ConnectTest, zero_lock_word_selects_unlock_and_stays_zero) {
  SimDevice sim(test::FourSlotMixed());
  sim.eeprom.storeWord(0, 252, 0);
  const auto report = ConnectDevice(*sim.link, sim.model, sim.image);
  ASSERT_TRUE(report.has_value());
  EXPECT_FALSE(report->lockSelected);
  EXPECT_EQ(sim.image.lockWord, 0);
}

// A fixed stamp given to each download, checked again after the next connect.
ConfigStamp Stamp() { return {2024, 6, 30, 23, 59, 58}; }

TEST(ConnectTest, stored_settings_are_restored_when_the_arrangement_matches) {
  SimDevice sim(test::FourSlotMixed());
  ASSERT_TRUE(ConnectDevice(*sim.link, sim.model, sim.image).has_value());
  // Changes made after the first connect; they must come back from the EEPROM after the download.
  sim.model.slots[0].channelSetting[5] = 2;
  sim.model.slots[1].channelSetting[0] = 0x07;
  sim.model.slots[2].doErrorMode[1] = 0;
  sim.model.slots[2].doErrorValue[1] = 0x5A;
  ASSERT_TRUE(DownloadConfiguration(*sim.link, sim.model, sim.image, Stamp()).has_value());

  // A fresh model and image, so anything that matches can only have come from the device.
  DeviceModel model;
  DeviceImage image;
  const auto report = ConnectDevice(*sim.link, model, image);
  ASSERT_TRUE(report.has_value());
  EXPECT_EQ(report->storedSettings, StoredSettings::Restored);
  EXPECT_FALSE(report->arrangementChanged());
  EXPECT_EQ(image.configStamp, Stamp());
  EXPECT_EQ(model.slots[0].channelSetting[5], 2);
  // rangeLow is never set by the test, yet comes back matching the setting: 2 gives -2.5 and 0x07
  // gives 4.0.
  EXPECT_EQ(model.slots[0].rangeLow[5], -2.5f);
  EXPECT_EQ(model.slots[1].channelSetting[0], 0x07);
  EXPECT_EQ(model.slots[1].rangeLow[0], 4.0f);
  // Channels the test left alone come back unchanged as well: 0x0D here and 255 for doErrorMode[0]
  // below.
  EXPECT_EQ(model.slots[1].channelSetting[1], 0x0D);
  EXPECT_EQ(model.slots[2].doErrorMode[1], 0);
  EXPECT_EQ(model.slots[2].doErrorValue[1], 0x5A);
  EXPECT_EQ(model.slots[2].doErrorMode[0], 255);
}

// The audits' connect: the same model and image as the maker's, not one word stored.
TEST(ConnectTest, reading_without_storing_gives_the_same_device_and_stores_no_word) {
  SimDevice sim(test::FourSlotMixed());
  sim.eeprom.storeWord(0, 252, 0xFFFFFFFEu);
  ASSERT_TRUE(ConnectDevice(*sim.link, sim.model, sim.image).has_value());
  sim.model.slots[0].channelSetting[5] = 2;
  sim.model.slots[2].doErrorValue[1] = 0x5A;
  ASSERT_TRUE(DownloadConfiguration(*sim.link, sim.model, sim.image, Stamp()).has_value());
  DeviceModel storing;
  DeviceImage storingImage;
  const auto maker = ConnectDevice(*sim.link, storing, storingImage);
  ASSERT_TRUE(maker.has_value());

  std::size_t stores = 0;
  // onEditStore counts every store the simulated device takes during the read-only connect, which
  // must make none.
  sim.device->options().onEditStore = [&stores](int, int, std::uint32_t) { ++stores; };
  DeviceModel model;
  DeviceImage image;
  // {} passes no progress callback; ReadOnly asks for the image to be read without storing
  // anything back.
  const auto audit = ConnectDevice(*sim.link, model, image, {}, ImageReading::ReadOnly);
  ASSERT_TRUE(audit.has_value()) << audit.error().message;
  EXPECT_EQ(stores, 0u);
  EXPECT_EQ(audit->storedSettings, StoredSettings::Restored);
  EXPECT_EQ(audit->lockSelected, maker->lockSelected);
  EXPECT_EQ(audit->firmwareText, maker->firmwareText);
  EXPECT_EQ(image.lockWord, storingImage.lockWord);
  EXPECT_EQ(image.configStamp, Stamp());
  // A pointer to each image region lets one loop compare all five, printing the region's block on
  // a mismatch.
  for (ImageRegion DeviceImage::*region :
       {&DeviceImage::header, &DeviceImage::arrangement, &DeviceImage::setting, &DeviceImage::output,
        &DeviceImage::pulse})
    EXPECT_EQ((image.*region).bytes, (storingImage.*region).bytes) << "block " << (image.*region).block;
  EXPECT_EQ(model.slots[0].channelSetting, storing.slots[0].channelSetting);
  EXPECT_EQ(model.slots[2].doErrorValue[1], 0x5A);
  // The read-only connect leaves the console at its main mode.
  EXPECT_EQ(sim.device->mode(), ntbsim::ConsoleMode::kMain);
}

TEST(ConnectTest, changed_module_gives_defaults_and_the_notice) {
  SimDevice sim(test::FourSlotMixed());
  ASSERT_TRUE(ConnectDevice(*sim.link, sim.model, sim.image).has_value());
  sim.model.slots[0].channelSetting[0] = 3;
  ASSERT_TRUE(DownloadConfiguration(*sim.link, sim.model, sim.image, Stamp()).has_value());

  ntbsim::DeviceDescription changed = test::FourSlotMixed();
  changed.slots[1] = Serial("43105R");  // stored identically to 43105RC: still a match
  // Replace changes the described modules but keeps the downloaded EEPROM, as the stamp read back
  // below shows.
  sim.Replace(changed);
  DeviceModel same;
  DeviceImage sameImage;
  auto report = ConnectDevice(*sim.link, same, sameImage);
  ASSERT_TRUE(report.has_value());
  EXPECT_EQ(report->storedSettings, StoredSettings::Restored);

  changed.slots[2] = Parallel(28);  // 4029 for the 4030
  sim.Replace(changed);
  DeviceModel model;
  DeviceImage image;
  report = ConnectDevice(*sim.link, model, image);
  ASSERT_TRUE(report.has_value());
  EXPECT_TRUE(report->arrangementChanged());
  EXPECT_EQ(model.slots[0].channelSetting[0], 0);  // defaults in every slot
  // Defaults differ by module: 0 for slot 0's first channel and 0x08 for slot 1's.
  EXPECT_EQ(model.slots[1].channelSetting[0], 0x08);
  // The stamp is still reported even though the settings fell back to defaults.
  EXPECT_EQ(image.configStamp, Stamp());
  EXPECT_FALSE(image.arrangementMatches);
  // The notice text is pinned exactly as the front ends show it.
  EXPECT_EQ(kArrangementChangedMessage, "Module Arrangement has benn changed!");
}

// A month of 13 makes the stored stamp invalid. The settings then fall back to defaults and the
// stamp reads as all zero, even though a complete download came before.
TEST(ConnectTest, stamp_out_of_range_gives_defaults_and_a_zero_stamp) {
  SimDevice sim(test::FourSlotMixed());
  ASSERT_TRUE(ConnectDevice(*sim.link, sim.model, sim.image).has_value());
  sim.model.slots[0].channelSetting[0] = 3;
  ASSERT_TRUE(DownloadConfiguration(*sim.link, sim.model, sim.image, Stamp()).has_value());
  // Month 13 in header byte 14 (address 54).
  sim.eeprom.storeWord(0, 52, (sim.eeprom.word(0, 52) & 0xFF00FFFFu) | (13u << 16));

  DeviceModel model;
  DeviceImage image;
  const auto report = ConnectDevice(*sim.link, model, image);
  ASSERT_TRUE(report.has_value());
  EXPECT_EQ(report->storedSettings, StoredSettings::StampInvalid);
  EXPECT_TRUE(image.storedSetupInvalid);
  EXPECT_EQ(image.configStamp, ConfigStamp{});
  EXPECT_EQ(model.slots[0].channelSetting[0], 0);
}

TEST(ConnectTest, mark_of_an_unfinished_download_gives_defaults_and_the_incomplete_notice) {
  struct Case {
    const char* what;
    std::uint32_t word52;  // year, month, day
    StoredSettings expected;
  };
  // word52 packs the year in the low 16 bits, the month in bits 16 to 23 and the day in bits 24 to
  // 31. 2024 + (255 << 16) + (30 << 24) puts 255 in the month, which counts as an unfinished
  // download. An all-ones word has month 255 too, yet year 65535 makes it an invalid stamp.
  const Case cases[] = {
      {"download mark in the month", 2024u + (255u << 16) + (30u << 24), StoredSettings::Incomplete},
      {"erased header: year 65535, month 255", 0xFFFFFFFFu, StoredSettings::StampInvalid},
      {"month 13", 2024u + (13u << 16) + (30u << 24), StoredSettings::StampInvalid},
  };
  for (const Case& c : cases) {
    SimDevice sim(test::FourSlotMixed());
    ASSERT_TRUE(ConnectDevice(*sim.link, sim.model, sim.image).has_value());
    sim.model.slots[0].channelSetting[0] = 3;
    ASSERT_TRUE(DownloadConfiguration(*sim.link, sim.model, sim.image, Stamp()).has_value());
    sim.eeprom.storeWord(0, 52, c.word52);

    DeviceModel model;
    DeviceImage image;
    const auto report = ConnectDevice(*sim.link, model, image);
    ASSERT_TRUE(report.has_value()) << c.what;
    EXPECT_EQ(report->storedSettings, c.expected) << c.what;
    // downloadIncomplete() is true for the Incomplete case only.
    EXPECT_EQ(report->downloadIncomplete(), c.expected == StoredSettings::Incomplete) << c.what;
    EXPECT_TRUE(image.storedSetupInvalid) << c.what;
    EXPECT_EQ(image.configStamp, ConfigStamp{}) << c.what;
    EXPECT_EQ(model.slots[0].channelSetting[0], 0) << c.what;
  }
  EXPECT_EQ(kIncompleteDownloadMessage,
            "The stored configuration is incomplete: the last download did not finish. Download it again.");
}

TEST(ConnectTest, header_no_download_wrote_gives_defaults_and_says_nothing_is_stored) {
  // A download stores the date of its clock, never month or day 0; a reset
  // leaves zeros and an erased EEPROM reads 255 everywhere. The arrangement and
  // setting blocks still hold the last download's values, which must not come back.
  struct Case {
    const char* what;
    std::uint32_t word52;  // year, month, day
    std::uint32_t word56;  // hour, minute, second, slot count
  };
  // Word 56 keeps a slot count of 4 in its top byte in every case, so only the date tells these
  // headers apart.
  const Case cases[] = {
      {"reset header: all zero", 0u, 4u << 24},
      {"month 0", 2024u + (0u << 16) + (30u << 24), 10u + (4u << 24)},
      {"day 0", 2024u + (6u << 16), 10u + (4u << 24)},
      {"erased header", 0xFFFFFFFFu, 0x04FFFFFFu},
  };
  for (const Case& c : cases) {
    SimDevice sim(test::FourSlotMixed());
    ASSERT_TRUE(ConnectDevice(*sim.link, sim.model, sim.image).has_value());
    sim.model.slots[0].channelSetting[0] = 3;
    ASSERT_TRUE(DownloadConfiguration(*sim.link, sim.model, sim.image, Stamp()).has_value());
    sim.eeprom.storeWord(0, 52, c.word52);
    sim.eeprom.storeWord(0, 56, c.word56);

    DeviceModel model;
    DeviceImage image;
    const auto report = ConnectDevice(*sim.link, model, image);
    ASSERT_TRUE(report.has_value()) << c.what;
    EXPECT_EQ(report->storedSettings, StoredSettings::NothingStored) << c.what;
    // Exactly one notice, saying defaults apply.
    EXPECT_EQ(ConnectNotices(*report), std::vector<std::string>{"No configuration stored: defaults apply"}) << c.what;
    EXPECT_FALSE(image.arrangementMatches) << c.what;
    EXPECT_EQ(image.configStamp, ConfigStamp{}) << c.what;
    EXPECT_EQ(model.slots[0].channelSetting[0], 0) << c.what;
  }
}

TEST(ConnectTest, defaults_go_into_the_image_on_line) {
  SimDevice sim(Describe({Parallel(97), Parallel(100)}, 1, 3));
  ASSERT_TRUE(ConnectDevice(*sim.link, sim.model, sim.image).has_value());
  // The image's output and pulse regions are read big-endian at the given byte offsets. A first
  // connect with nothing stored must already hold these defaults.
  EXPECT_EQ(sim.image.output.ReadBigEndian16(0), 330);      // counter update time
  EXPECT_EQ(sim.image.output.ReadBigEndian16(2), 1);        // counter filter width
  EXPECT_EQ(sim.image.output.ReadBigEndian16(32), 500);     // pulse word A
  EXPECT_EQ(sim.image.pulse.ReadBigEndian32(32 + 28), 100u);  // last pulse value
}

TEST(ConnectTest, stored_counter_values_that_do_not_fit_are_mended_with_defaults) {
  SimDevice sim(Describe({Parallel(97), Parallel(100)}, 1, 3));
  ASSERT_TRUE(ConnectDevice(*sim.link, sim.model, sim.image).has_value());
  sim.model.slots[0].counterUpdateTime[2] = 1000;
  sim.model.slots[1].pulseLong[3] = 123456;
  ASSERT_TRUE(DownloadConfiguration(*sim.link, sim.model, sim.image, Stamp()).has_value());
  // A counter word with its high byte 0x80 or more, written by other means.
  sim.eeprom.storeWord(1, 4, 0x0000FF90u);

  DeviceModel model;
  DeviceImage image;
  const auto report = ConnectDevice(*sim.link, model, image);
  ASSERT_TRUE(report.has_value());
  EXPECT_EQ(report->storedSettings, StoredSettings::Restored);
  // Only slot 0 is listed as mended: all its counter times read 330, including the 1000 set before
  // the download, while slot 1 keeps its stored pulse value.
  EXPECT_EQ(report->mendedSlots, std::vector<std::uint8_t>{0});
  EXPECT_EQ(model.slots[0].counterUpdateTime[2], 330);
  EXPECT_EQ(model.slots[0].counterUpdateTime[1], 330);
  EXPECT_EQ(model.slots[1].pulseLong[3], 123456);  // the other slot is restored
}

// With no stored-settings notice and no mended slot there are no notices at all. Otherwise the
// stored-settings notice comes first, then one notice per mended slot in the listed order, each
// numbered by slot.
TEST(ConnectNotices, come_in_the_order_the_user_sees_them_with_one_per_mended_slot) {
  ConnectReport report;
  EXPECT_TRUE(ConnectNotices(report).empty());
  report.storedSettings = StoredSettings::ArrangementChanged;
  report.mendedSlots = {1, 3};
  EXPECT_EQ(ConnectNotices(report),
            (std::vector<std::string>{
                "Module Arrangement has benn changed!",
                "Slot 1: the stored counter or pulse values do not fit their fields, so the slot got its default "
                "settings.",
                "Slot 3: the stored counter or pulse values do not fit their fields, so the slot got its default "
                "settings."}));
  report.storedSettings = StoredSettings::Incomplete;
  report.mendedSlots.clear();
  EXPECT_EQ(ConnectNotices(report),
            (std::vector<std::string>{"The stored configuration is incomplete: the last download did not finish. "
                                      "Download it again."}));
}

TEST(NothingWasSent, only_when_the_port_could_not_be_opened) {
  // Casts every integer from 0 up to Cancelled's value into a LinkOutcome and describes a failure
  // of that kind.
  for (int k = 0; k <= static_cast<int>(LinkOutcome::Cancelled); ++k) {
    const auto kind = static_cast<LinkOutcome>(k);
    const bool portNotOpened = kind == LinkOutcome::NoPortChosen || kind == LinkOutcome::CannotOpen ||
                               kind == LinkOutcome::Occupied || kind == LinkOutcome::PermissionDenied;
    // Only the four port-opening kinds may claim that nothing was sent; OutcomeName names any kind
    // that breaks this.
    EXPECT_EQ(NothingWasSent(DescribeFailure(kind, "/dev/ttyS0")), portNotOpened) << OutcomeName(kind);
  }
}

}  // namespace
}  // namespace ntb
