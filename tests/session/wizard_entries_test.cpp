/*
 * Tests CheckWizardEntries, which returns the message for the first failing entry or nullopt when
 * all pass. Cases are built with Guarding, which fills guard time, life factor and sync window, or
 * Heartbeat, which switches heartbeat on and sets its time. The table probes range edges, negative
 * and fractional values, and non-numeric text.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "case_name.h"
#include "ntb/session/wizard_entries.h"

namespace ntb {
namespace {

struct CheckCase {
  const char* name;
  WizardEntries entries;
  const char* message;  // nullptr: passes
};

// Leaves heartbeat as WizardEntries sets it; the sync window defaults to "0" so each case varies
// one field.
WizardEntries Guarding(const char* guard, const char* life, const char* sync = "0") {
  WizardEntries entries;
  entries.guardTime = guard;
  entries.lifeFactor = life;
  entries.syncWindow = sync;
  return entries;
}

// Built on Guarding with a life factor of "0"; the guard time can be given so a case can show it
// is not checked once heartbeat is on.
WizardEntries Heartbeat(const char* time, const char* sync = "0", const char* guard = "0") {
  WizardEntries entries = Guarding(guard, "0", sync);
  entries.heartbeat = true;
  entries.heartbeatTime = time;
  return entries;
}

void PrintTo(const CheckCase& c, std::ostream* out) { ::ntb::test::PrintCase(c, out); }

class WizardChecks : public ::testing::TestWithParam<CheckCase> {};

TEST_P(WizardChecks, stop_at_the_first_failure) {
  const auto problem = CheckWizardEntries(GetParam().entries);
  if (GetParam().message == nullptr)
    EXPECT_EQ(problem, std::nullopt) << *problem;
  else
    EXPECT_EQ(problem, std::optional<std::string>(GetParam().message));
}

// Limits here are 0..65535 for the guard time, 0..255 for the life factor and 0..4294967295 for
// the sync window. Heartbeat "70000" with sync "-5" shows the heartbeat time is reported before
// the sync window. The line break in "two\nlines" is the fourth character, so positions count from
// 1.
INSTANTIATE_TEST_SUITE_P(
    Edges, WizardChecks,
    ::testing::Values(
        CheckCase{"all_zero", Guarding("0", "0"), nullptr},
        CheckCase{"guard_65535", Guarding("65535", "255"), nullptr},
        CheckCase{"guard_65536", Guarding("65536", "0"), "Guard Time is overflow"},
        CheckCase{"guard_fraction_above", Guarding("65535.5", "0"), "Guard Time is overflow"},
        CheckCase{"life_256", Guarding("1", "256"), "Life factor is overflow"},
        CheckCase{"negative_guard", Guarding("-1", "0"), "Guard Time is overflow"},
        CheckCase{"text_counts_as_0", Guarding("abc", " x"), nullptr},
        CheckCase{"heartbeat_70000_before_sync", Heartbeat("70000", "-5"), "Consumer Heartbeat Time is overflow"},
        CheckCase{"heartbeat_ignores_guard_time", Heartbeat("65535", "0", "99999"), nullptr},
        CheckCase{"guarding_ignores_heartbeat", [] { auto e = Guarding("0", "0"); e.heartbeatTime = "70000"; return e; }(),
                  nullptr},
        CheckCase{"sync_largest", Guarding("0", "0", "4294967295"), nullptr},
        CheckCase{"sync_beyond", Guarding("0", "0", "4294967296"), "Synchronous Window Length is overflow"},
        CheckCase{"negative_sync", Guarding("0", "0", "-1"), "Synchronous Window Length is overflow"},
        CheckCase{"description_with_a_line_break",
                  [] { auto e = Guarding("0", "0"); e.description = "two\nlines"; return e; }(),
                  "Description contains the control character 0x0A at position 4; only printable ASCII is allowed"}),
    [](const ::testing::TestParamInfo<CheckCase>& param) { return param.param.name; });

}  // namespace
}  // namespace ntb
