// The one home of the EDS and DCF texts: one configuration gives one file,
// whether it is written off-line (ntbctl eds, the wizard off-line) or after a
// download (ntbctl download, the wizard on-line), and the header date comes
// from SOURCE_DATE_EPOCH when it is set.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "case_name.h"
#include "ntb/config/configured_device.h"
#include "ntb/jobs/eds_output.h"
#include "run_process.h"

namespace ntb::jobs {
namespace {

struct ConfigurationCase {
  const char* name;
  std::filesystem::path file;
};

// Gives gtest a readable name for a failing case instead of a byte dump.
void PrintTo(const ConfigurationCase& c, std::ostream* os) { ::ntb::test::PrintCase(c, os); }

class OneConfiguration : public testing::TestWithParam<ConfigurationCase> {};

TEST_P(OneConfiguration, gives_the_same_eds_and_dcf_bytes_on_line_and_off_line) {
  const auto configured = ReadConfiguredDeviceFile(GetParam().file);
  ASSERT_TRUE(configured) << configured.error();
  // A fixed leap-day time keeps the texts independent of the clock. Each pair of calls differs
  // only in the first option, so any on-line/off-line divergence shows as a text difference.
  constexpr LocalDateTime kWhen{2024, 2, 29, 13, 5};
  for (const bool strict : {false, true}) {
    const std::string offline = MakeEdsText(configured->model, configured->config, {false, strict, kWhen}).text;
    const std::string online = MakeEdsText(configured->model, configured->config, {true, strict, kWhen}).text;
    EXPECT_EQ(online, offline) << (strict ? "strict" : "device flavour");
    // The date is written month first; 02-29-2024 comes from kWhen, not from the current clock.
    EXPECT_NE(offline.find("CreationDate=02-29-2024"), std::string::npos);
  }
  // The node name Station is given, so the DCF need not fall back to the configuration's
  // description.
  const DcfChoices dcf{"Station", 1, "", {}};
  const auto offlineDcf = MakeDcfText(configured->model, configured->config, {false, false, kWhen}, dcf);
  const auto onlineDcf = MakeDcfText(configured->model, configured->config, {true, false, kWhen}, dcf);
  ASSERT_TRUE(offlineDcf) << offlineDcf.error();
  ASSERT_TRUE(onlineDcf) << onlineDcf.error();
  EXPECT_EQ(*onlineDcf, *offlineDcf);
}

const std::filesystem::path kData = NTB_TEST_DATA_DIR;
const std::filesystem::path kExamples = NTB_EXAMPLES_DIR;

INSTANTIATE_TEST_SUITE_P(
    , OneConfiguration,
    testing::Values(ConfigurationCase{"example_mixed_4slot", kExamples / "mixed-4slot.json"},
                    ConfigurationCase{"example_ntb3460_sim", kExamples / "ntb3460-sim.json"},
                    ConfigurationCase{"counters_and_pulses_2slot", kData / "config" / "counters-pulse-2slot.json"},
                    ConfigurationCase{"mixed_4slot_with_digital_outputs", kData / "link" / "mixed-4slot.json"},
                    ConfigurationCase{"mixed_4slot_single_ended", kData / "link" / "mixed-4slot-single-ended.json"}),
    test::ByName());

TEST(OutputTexts, the_eds_warns_of_process_data_without_a_pdo_and_the_dcf_of_a_description_no_node_name_takes) {
  auto configured = ReadConfiguredDeviceFile(kData / "link" / "mixed-4slot.json");
  ASSERT_TRUE(configured) << configured.error();
  // This configuration maps all its process data, so the EDS reports nothing unmapped.
  EXPECT_TRUE(MakeEdsText(configured->model, configured->config, {}).unmapped.empty());
  // With empty DCF choices the node name is taken from the description. This one is refused, and
  // the message has to say where the name came from and how to give another.
  configured->config.description = "Line 2; station 7";
  const auto dcf = MakeDcfText(configured->model, configured->config, {}, {});
  ASSERT_FALSE(dcf);
  EXPECT_NE(dcf.error().find("(it is the configuration's description; give --node-name)"), std::string::npos)
      << dcf.error();
}

TEST(OutputHeaderTime, follows_source_date_epoch_and_refuses_a_text_that_is_no_number) {
  // 1700000000 s after the epoch is 2023-11-14 22:13:20 UTC, which the expected date and the
  // 12-hour time 10:13PM follow.
  test::SetEnvironment("SOURCE_DATE_EPOCH", "1700000000");
  const auto fixed = OutputHeaderTime();
  ASSERT_TRUE(fixed) << fixed.error();
  EXPECT_EQ(EdsDateText(fixed->year, fixed->month, fixed->day), "11-14-2023");
  EXPECT_EQ(EdsTimeText(fixed->hour, fixed->minute), "10:13PM");
  test::SetEnvironment("SOURCE_DATE_EPOCH", "soon");
  const auto bad = OutputHeaderTime();
  // Unset before the assertions, so a failing ASSERT_FALSE cannot leave the bad value behind for
  // later tests.
  test::UnsetEnvironment("SOURCE_DATE_EPOCH");
  ASSERT_FALSE(bad);
  // The refusal quotes the rejected text, so the user sees what was read.
  EXPECT_NE(bad.error().find("SOURCE_DATE_EPOCH: \"soon\""), std::string::npos) << bad.error();
}

}  // namespace
}  // namespace ntb::jobs
