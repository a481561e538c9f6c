// How a failed link operation is told once the step it ended at is known:
// the same sentences for ntbctl and the windows.

#include <gtest/gtest.h>

#include <cctype>
#include <optional>
#include <string>
#include <vector>

#include "case_name.h"
#include "ntb/link/link_outcome.h"

namespace ntb {
namespace {

// One row of the table below: the outcome kind, the progress step the failure ended at (possibly
// empty), whether the port closed by itself rather than the device staying silent, and the exact
// message and status text expected. The lambda at the end of the instantiation turns `name` into
// the test name.
struct StoryCase {
  const char* name;
  LinkOutcome kind;
  const char* phase;
  bool portClosedItself;
  const char* message;
  std::optional<std::string> statusText;
};
// Lets gtest print a failing case through the shared PrintCase helper instead of dumping the
// struct's raw bytes.
void PrintTo(const StoryCase& c, std::ostream* os) { ::ntb::test::PrintCase(c, os); }

class FailureStoryTest : public testing::TestWithParam<StoryCase> {};

TEST_P(FailureStoryTest, names_the_port_the_step_and_what_the_device_holds) {
  const StoryCase& c = GetParam();
  // DescribeFailure first builds the plain failure for the kind and port, and DescribeFailureAt
  // then retells it with the 300 ms wait, the step and the port-closed flag. In the table only
  // Timeout cases change. CannotOpen and HardwareError keep their first message even when a step
  // or the closed flag is given.
  const LinkFailure told = DescribeFailureAt(DescribeFailure(c.kind, "/dev/ttyUSB0"), "/dev/ttyUSB0", 300, c.phase,
                                             c.portClosedItself);
  EXPECT_EQ(told.kind, c.kind);
  EXPECT_EQ(told.message, c.message);
  EXPECT_EQ(told.statusText, c.statusText);
}

// The windows tell a message the core put together in the user's language
// from its pattern and pieces: the same sentence, with the step as the
// progress showed it.
TEST_P(FailureStoryTest, keeps_the_pattern_and_the_pieces_of_a_message_it_put_together) {
  const StoryCase& c = GetParam();
  const LinkFailure told = DescribeFailureAt(DescribeFailure(c.kind, "/dev/ttyUSB0"), "/dev/ttyUSB0", 300, c.phase,
                                             c.portClosedItself);
  // Only a Timeout carries a composed message. Every other kind must leave it empty, since its
  // message is not rebuilt from a pattern.
  if (c.kind != LinkOutcome::Timeout) {
    EXPECT_EQ(told.composed, std::nullopt);
    return;
  }
  ASSERT_TRUE(told.composed.has_value());
  std::vector<std::string> pieces = told.composed->pieces;
  // A closed port gives 3 pieces with the step at index 1. A silent device gives 4 pieces with the
  // step at index 2. The port path is always the first piece.
  ASSERT_EQ(pieces.size(), c.portClosedItself ? 3u : 4u);
  EXPECT_EQ(pieces[0], "/dev/ttyUSB0");
  const std::string phase = c.phase;
  std::string& step = pieces[c.portClosedItself ? 1 : 2];
  // An empty step and "Connected" are both told as "Starting", as the cases before_the_first_step
  // and download_after_the_connect_step expect. Any other step is kept as the progress gave it,
  // capital included.
  EXPECT_EQ(step, phase.empty() || phase == "Connected" ? "Starting" : phase);
  // The sentence uses the step lower-cased, so its first letter is lowered before the pattern is
  // filled: "Reading block 4" becomes "reading block 4". This must come after the check above,
  // which expects the capital.
  step[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(step[0])));
  // Filling the pattern with the pieces must give exactly the English message checked in the first
  // test. If the pattern and the pieces drifted apart, the two ways of telling the failure would
  // disagree.
  const std::string sentence = c.portClosedItself ? Filled(told.composed->pattern, {pieces[0], pieces[1], pieces[2]})
                                                  : Filled(told.composed->pattern,
                                                           {pieces[0], pieces[1], pieces[2], pieces[3]});
  EXPECT_EQ(sentence, c.message);
}

// The cases cover each ending. Connecting, starting and reading steps say the stored configuration
// was not changed. Writing and verifying say a partial configuration may remain and ask to run the
// download again, and clearing asks to run the reset again. The port-closed variants say "closed
// during", drop the 300 ms, and set the status text to "Port closed" instead of "Timeout".
INSTANTIATE_TEST_SUITE_P(
    Endings, FailureStoryTest,
    testing::Values(
        StoryCase{"silent_device_while_connecting", LinkOutcome::Timeout, "Connecting", false,
                  "Timeout: no answer from /dev/ttyUSB0 within 300 ms while connecting; the device's stored "
                  "configuration was not changed",
                  "Timeout"},
        StoryCase{"before_the_first_step", LinkOutcome::Timeout, "", false,
                  "Timeout: no answer from /dev/ttyUSB0 within 300 ms while starting; the device's stored "
                  "configuration was not changed",
                  "Timeout"},
        StoryCase{"download_after_the_connect_step", LinkOutcome::Timeout, "Connected", false,
                  "Timeout: no answer from /dev/ttyUSB0 within 300 ms while starting; the device's stored "
                  "configuration was not changed",
                  "Timeout"},
        StoryCase{"reading_a_block", LinkOutcome::Timeout, "Reading block 4", false,
                  "Timeout: no answer from /dev/ttyUSB0 within 300 ms while reading block 4; the device's stored "
                  "configuration was not changed",
                  "Timeout"},
        StoryCase{"writing_a_block", LinkOutcome::Timeout, "Writing block 3", false,
                  "Timeout: no answer from /dev/ttyUSB0 within 300 ms while writing block 3; the device may now "
                  "hold a partial configuration: run the download again",
                  "Timeout"},
        StoryCase{"verifying_a_block", LinkOutcome::Timeout, "Verifying block 1", false,
                  "Timeout: no answer from /dev/ttyUSB0 within 300 ms while verifying block 1; the device may now "
                  "hold a partial configuration: run the download again",
                  "Timeout"},
        StoryCase{"clearing_for_a_reset", LinkOutcome::Timeout, "Clearing stored configuration", false,
                  "Timeout: no answer from /dev/ttyUSB0 within 300 ms while clearing stored configuration; the "
                  "device may now hold a partly cleared configuration: run the reset again",
                  "Timeout"},
        StoryCase{"port_closed_while_writing", LinkOutcome::Timeout, "Writing block 5", true,
                  "the port /dev/ttyUSB0 closed during writing block 5; the device may now hold a partial "
                  "configuration: run the download again",
                  "Port closed"},
        StoryCase{"port_closed_while_connecting", LinkOutcome::Timeout, "Connecting", true,
                  "the port /dev/ttyUSB0 closed during connecting; the device's stored configuration was not "
                  "changed",
                  "Port closed"},
        // Other failures say all they have to say where they happen.
        StoryCase{"missing_port_as_it_was", LinkOutcome::CannotOpen, "", false, "Can't open /dev/ttyUSB0!",
                  std::nullopt},
        StoryCase{"hardware_error_as_it_was", LinkOutcome::HardwareError, "Reading slot 2", true, "Hardware Error",
                  "NodeID or Hardware error"}),
    [](const testing::TestParamInfo<StoryCase>& p) { return p.param.name; });

// Every call to the LinkProgress that StepRecorder hands out stores the phase as the last step and
// forwards both phase and percent to the wrapped callback. Before any call the phase is empty,
// which the failure text tells as "Starting".
TEST(StepRecorder, keeps_the_last_step_and_passes_progress_on) {
  std::string forwarded;
  int percent = -1;
  // The callback captures `forwarded` and `percent` by reference, so both must outlive `steps`;
  // they are declared first for that reason.
  StepRecorder steps([&](std::string_view phase, int p) {
    forwarded = phase;
    percent = p;
  });
  EXPECT_EQ(steps.phase(), "");
  const LinkProgress progress = steps.progress();
  // Only the last call counts: after "Connecting" at 0 and then "Reading block 3" at 40, the
  // recorder and the callback both hold the second call.
  progress("Connecting", 0);
  progress("Reading block 3", 40);
  EXPECT_EQ(steps.phase(), "Reading block 3");
  EXPECT_EQ(forwarded, "Reading block 3");
  EXPECT_EQ(percent, 40);
}

// A default-made recorder has no callback to forward to, yet progress must still record the phase
// and must not fail.
TEST(StepRecorder, works_without_anyone_to_pass_progress_to) {
  StepRecorder steps;
  steps.progress()("Writing block 1", 10);
  EXPECT_EQ(steps.phase(), "Writing block 1");
}

}  // namespace
}  // namespace ntb
