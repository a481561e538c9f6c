// What an interrupt does under each guard, the same on every system (the
// platform files only write what the rules say), and the names the outcomes
// go by in reports.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "case_name.h"
#include "interrupt_rules.h"
#include "outcome.h"
#include "process.h"
#include "run_host.h"

namespace ntb::cli {
namespace {

enum class Guard { None, Download, Reset, Check };

// One interrupt as the hook sees it: the process ends (with the message of
// the texts written) or goes on (with the line written, possibly none).
struct Reaction {
  std::optional<std::string> endsWith;  // the stop texts' stderr line; nullopt: goes on
  std::string line;
  friend bool operator==(const Reaction&, const Reaction&) = default;
};
void PrintTo(const Reaction& r, std::ostream* os) {
  *os << (r.endsWith ? "ends: " + *r.endsWith : "goes on: " + r.line);
}

struct InterruptCase {
  const char* name;
  Guard guard;
  std::vector<Reaction> reactions;  // to the first, second, ... interrupt
  bool stopNowAfter;                // EepromWriteGuard::StopNow() after them all
};
void PrintTo(const InterruptCase& c, std::ostream* os) { ::ntb::test::PrintCase(c, os); }

const std::string kInterruptedLine = "\nntbctl: " + std::string(kInterruptedMessage) + "\n";
const std::string kResetCutLine = "\nntbctl: " + std::string(kResetCutMessage) + "\n";

Reaction Ends(const std::string& line) { return {line, {}}; }
Reaction GoesOn(std::string_view line) { return {std::nullopt, std::string(line)}; }

class InterruptRules : public testing::TestWithParam<InterruptCase> {
 protected:
  static void SetUpTestSuite() { PrepareInterruptTexts(); }
};

TEST_P(InterruptRules, react_to_each_interrupt_as_the_guard_says) {
  const InterruptCase& c = GetParam();
  std::optional<EepromWriteGuard> writes;
  std::optional<StopGuard> stops;
  if (c.guard == Guard::Download) writes.emplace(/*polled=*/true);
  if (c.guard == Guard::Reset) writes.emplace(/*polled=*/false);
  if (c.guard == Guard::Check) stops.emplace();
  std::vector<Reaction> seen;
  for (std::size_t i = 0; i < c.reactions.size(); ++i) {
    const InterruptReaction reaction = TakeInterrupt();
    seen.push_back(reaction.stop != nullptr ? Ends(reaction.stop->line) : GoesOn(reaction.line));
  }
  EXPECT_EQ(seen, c.reactions);
  EXPECT_TRUE(EepromWriteGuard::Interrupted());
  EXPECT_EQ(EepromWriteGuard::StopNow(), c.stopNowAfter);
}

INSTANTIATE_TEST_SUITE_P(
    , InterruptRules,
    testing::Values(
        InterruptCase{"outside_any_operation_the_first_ends_the_command", Guard::None, {Ends(kInterruptedLine)},
                      false},
        InterruptCase{"a_download_lets_the_writes_finish_then_a_second_stops_them",
                      Guard::Download, {GoesOn(kFirstInterrupt), GoesOn("")}, true},
        InterruptCase{"a_reset_lets_the_clearing_finish_then_a_second_ends_the_command",
                      Guard::Reset, {GoesOn(kFirstInterrupt), Ends(kResetCutLine)}, true},
        InterruptCase{"a_check_stops_every_station_and_says_so_once",
                      Guard::Check, {GoesOn(kStoppingInterrupt), GoesOn("")}, true}),
    test::ByName());

TEST(InterruptRulesJson, the_stop_texts_carry_the_json_failure_when_asked) {
  PrepareInterruptTexts();
  SetInterruptJson(true);
  const InterruptReaction reaction = TakeInterrupt();
  SetInterruptJson(false);
  ASSERT_NE(reaction.stop, nullptr);
  EXPECT_TRUE(reaction.json);
  const auto json = nlohmann::json::parse(reaction.stop->json);
  EXPECT_EQ(json["ok"], false);
  EXPECT_EQ(json["outcome"], "interrupted");
  EXPECT_EQ(json["message"], kInterruptedMessage);
  EXPECT_EQ(json["exitCode"], 130);
}

// The names --json, the run log and the report use; scripts read them.
TEST(OutcomeNames, are_the_names_reports_have_always_used) {
  std::string all;
  for (int i = 0; i <= static_cast<int>(Outcome::InternalError); ++i)
    all += std::string(i == 0 ? "" : " ") + std::string(OutcomeText(static_cast<Outcome>(i)));
  EXPECT_EQ(all,
            "ok equal different portClosed usageError configurationError fileError deviceMismatch switchMismatch "
            "notConfirmed internalError");
}

TEST(RunHostTest, times_are_iso_8601_in_utc_to_the_second) {
  EXPECT_EQ(IsoUtc(std::chrono::system_clock::time_point{}), "1970-01-01T00:00:00Z");
  EXPECT_EQ(IsoUtc(std::chrono::system_clock::time_point{std::chrono::seconds(1700000000) +
                                                          std::chrono::milliseconds(999)}),
            "2023-11-14T22:13:20Z");
}

}  // namespace
}  // namespace ntb::cli
