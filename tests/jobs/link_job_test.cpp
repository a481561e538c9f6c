// The link jobs against the in-process device: the steps each job goes
// through, what it returns, and what it leaves in the device when it refuses.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "case_name.h"
#include "ntb/jobs/link_job.h"
#include "ntb/link/download.h"
#include "sim_fixture.h"
#include "test_files.h"

namespace ntb::jobs {
namespace {

namespace fs = std::filesystem;

// Both files describe four-slot mixed devices; the second serves only as a file that differs from
// the first.
const fs::path kConfig = fs::path(NTB_TEST_DATA_DIR) / "link" / "mixed-4slot.json";
const fs::path kOtherConfig = fs::path(NTB_TEST_DATA_DIR) / "link" / "mixed-4slot-single-ended.json";

// Reads raw bytes, so a comparison catches any change to the file, line endings included.
std::string FileText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A file that fails to load fails the test without stopping it. An empty ConfiguredDevice is then
// returned, so the caller still runs.
ConfiguredDevice Configured(const fs::path& path) {
  auto configured = ReadConfiguredDeviceFile(path);
  EXPECT_TRUE(configured.has_value()) << (configured ? "" : configured.error());
  return configured.value_or(ConfiguredDevice{});
}

// The default simulated device (the modules of kConfig), with its stores counted.
struct CountedDevice {
  // Tests pass 9 to put the bit-rate switch in its initial position; the others keep the default.
  explicit CountedDevice(std::uint8_t baudCode = 3) : sim(WithBaud(baudCode), Counting(stores)) {}
  static ntbsim::DeviceDescription WithBaud(std::uint8_t baudCode) {
    ntbsim::DeviceDescription description = test::FourSlotMixed();
    description.baudCode = baudCode;
    return description;
  }
  static ntbsim::Options Counting(int& stores) {
    ntbsim::Options options;
    // Counts every edit store the simulator reports, whatever its block, address or value.
    options.onEditStore = [&stores](int, int, std::uint32_t) { ++stores; };
    return options;
  }
  std::vector<std::uint8_t> Eeprom() const {
    const auto image = sim.eeprom.image();
    return {image.begin(), image.end()};
  }
  // Port name sim and a 60 ms wait; both appear in the timeout message checked below.
  JobLink Link() { return {*sim.link, "sim", 60}; }

  // Declared before sim so it is initialised before sim's constructor takes the callback that
  // increments it by reference.
  int stores = 0;
  test::SimDevice sim;
};

// The steps a job told, in order, and the stores made once it had left the connect.
struct Told {
  std::vector<JobStep> steps;
  std::vector<JobNotice> notices;
  // Stays -1 until the first step other than Connect, then holds the store count at that moment.
  // Comparing it with the final count shows whether anything was stored after the connect.
  int storesAtFirstStepAfterConnect = -1;
};

JobEvents Recording(Told& told, const int& stores) {
  JobEvents events;
  events.step = [&told, &stores](JobStep step) {
    if (step != JobStep::Connect && told.storesAtFirstStepAfterConnect < 0) told.storesAtFirstStepAfterConnect = stores;
    told.steps.push_back(step);
  };
  events.notice = [&told](const JobNotice& notice) { told.notices.push_back(notice); };
  return events;
}

DownloadInputs InputsFor(const ConfiguredDevice& configured, const fs::path& outDir) {
  DownloadInputs inputs;
  inputs.configured = &configured;
  inputs.configName = "line.json";
  inputs.outDir = outDir;
  inputs.headerTime = {2024, 1, 2, 3, 4};
  // The header time is fixed so EDS texts can be compared byte for byte; the stamp is the current
  // local time.
  inputs.stamp = CurrentLocalStamp();
  return inputs;
}

TEST(DownloadJob, a_good_download_goes_through_every_step_and_hands_back_the_files_to_write) {
  test::TemporaryFolder folder;
  CountedDevice device;
  const ConfiguredDevice configured = Configured(kConfig);
  Told told;
  DownloadInputs inputs = InputsFor(configured, folder.path());
  inputs.dcf = true;
  inputs.dcfChoices.nodeName = "Station";
  // The streamed message is built only when the assertion fails, that is, only when failure holds
  // a value.
  DownloadOutcome outcome = Download(device.Link(), inputs, Recording(told, device.stores));
  ASSERT_FALSE(outcome.failure) << outcome.failure->failure.message;
  EXPECT_EQ(told.steps, (std::vector{JobStep::Connect, JobStep::CheckDevice, JobStep::PlanOutputs, JobStep::Write,
                                     JobStep::Done}));
  ASSERT_TRUE(outcome.report);
  EXPECT_TRUE(outcome.verified);
  EXPECT_FALSE(outcome.stoppedAfterWrites);
  // Two outputs because inputs.dcf was set: the EDS first, then the DCF.
  ASSERT_EQ(outcome.outputs.size(), 2u);
  EXPECT_EQ(outcome.outputs[0].kind, "EDS");
  EXPECT_EQ(outcome.outputs[0].path, folder.path() / "COPn32.eds");
  EXPECT_EQ(outcome.outputs[1].kind, "DCF");
  EXPECT_EQ(outcome.outputs[1].path, folder.path() / "COPn32.dcf");
  // The EDS text is the one the off-line path makes of the device as configured.
  EXPECT_EQ(outcome.outputs[0].text,
            MakeEdsText(outcome.model, configured.config, {true, false, inputs.headerTime}).text);
  // Nothing is written by the job itself: the files are the caller's.
  EXPECT_FALSE(fs::exists(outcome.outputs[0].path));
  // The device now holds the file's configuration: a check finds no difference.
  const auto compared = Check(device.Link(), configured);
  ASSERT_TRUE(compared) << compared.error().failure.message;
  EXPECT_EQ(compared->differences, std::vector<std::string>{});
}

TEST(DownloadJob, a_silent_device_ends_at_the_connect_with_the_port_the_wait_and_the_step) {
  test::TemporaryFolder folder;
  ntbsim::Options options;
  // The simulator answers no command at all, so the connect times out after the 60 ms wait.
  options.faults.stopAfterCommands = 0;
  test::SimDevice sim(test::FourSlotMixed(), options);
  const ConfiguredDevice configured = Configured(kConfig);
  Told told;
  // A plain simulator has no store counter; the recorder reads this fixed zero.
  const int stores = 0;
  const DownloadOutcome outcome =
      Download({*sim.link, "sim", 60}, InputsFor(configured, folder.path()), Recording(told, stores));
  ASSERT_TRUE(outcome.failure);
  EXPECT_EQ(outcome.failure->end, JobEnd::LinkFailed);
  EXPECT_EQ(outcome.failure->step, JobStep::Connect);
  EXPECT_EQ(outcome.failure->failure.kind, LinkOutcome::Timeout);
  const std::string& message = outcome.failure->failure.message;
  EXPECT_TRUE(message.starts_with("Timeout: no answer from sim within 60 ms while ")) << message;
  // The message names the port, the wait and the activity. It ends by saying the stored
  // configuration is unchanged, since nothing was written before the timeout.
  EXPECT_TRUE(message.ends_with("; the device's stored configuration was not changed")) << message;
  EXPECT_EQ(told.steps, std::vector{JobStep::Connect});
  EXPECT_FALSE(outcome.report);
  EXPECT_TRUE(outcome.outputs.empty());
}

// An output that cannot be written refuses the download after the connect
// and before the first EEPROM write: no word is stored after the connect and
// the EEPROM is byte for byte as it was.
struct RefusedOutputCase {
  const char* name;
  bool dcf;
  std::uint8_t baudCode;  // the device's bit rate switch
  // Sets up the output folder before the job runs, e.g. by putting a folder where an output file
  // would go.
  std::function<void(const fs::path& folder)> prepare;
  JobEnd end;
  const char* messageStart;
  // The configuration's name in the output folder, where it is copied and
  // read from (none: read where the test data keeps it).
  const char* configIn = nullptr;
};
void PrintTo(const RefusedOutputCase& c, std::ostream* os) { ::ntb::test::PrintCase(c, os); }

class DownloadRefusedOutput : public testing::TestWithParam<RefusedOutputCase> {};

TEST_P(DownloadRefusedOutput, stores_nothing_after_the_connect) {
  const RefusedOutputCase& c = GetParam();
  test::TemporaryFolder folder;
  CountedDevice device(c.baudCode);
  c.prepare(folder.path());
  // With configIn set, the configuration is copied into the output folder under an output file's
  // name, so the job has to refuse rather than overwrite it.
  const fs::path configFile = c.configIn ? folder.path() / c.configIn : kConfig;
  if (c.configIn) fs::copy_file(kConfig, configFile);
  const std::string configText = FileText(configFile);
  const ConfiguredDevice configured = Configured(configFile);
  // A first connect, so that the EEPROM holds what a connect leaves.
  {
    DeviceModel model;
    DeviceImage image;
    ASSERT_TRUE(Connect(device.Link(), model, image, ImageReading::ReadOnly));
  }
  // The snapshot is taken after the first connect, so the comparison at the end covers only the
  // download.
  const std::vector<std::uint8_t> before = device.Eeprom();
  Told told;
  DownloadInputs inputs = InputsFor(configured, folder.path());
  inputs.dcf = c.dcf;
  inputs.configFile = configFile;
  const DownloadOutcome outcome = Download(device.Link(), inputs, Recording(told, device.stores));
  ASSERT_TRUE(outcome.failure);
  EXPECT_EQ(outcome.failure->end, c.end);
  // Every case fails at PlanOutputs, the step before any write.
  EXPECT_EQ(outcome.failure->step, JobStep::PlanOutputs);
  EXPECT_TRUE(outcome.failure->failure.message.starts_with(c.messageStart)) << outcome.failure->failure.message;
  EXPECT_TRUE(outcome.failure->failure.message.ends_with("; nothing was stored in the device"))
      << outcome.failure->failure.message;
  EXPECT_EQ(told.steps, (std::vector{JobStep::Connect, JobStep::CheckDevice, JobStep::PlanOutputs}));
  // Equal counts mean no word was stored after the job left Connect.
  EXPECT_EQ(device.stores, told.storesAtFirstStepAfterConnect);
  EXPECT_EQ(device.Eeprom(), before);
  // The configuration file is unchanged byte for byte, which matters where it sits at an output's
  // name.
  EXPECT_EQ(FileText(configFile), configText);
}

// The cases block an output in three ways: a folder in the file's place, a DCF that the device's
// switch position refuses, or the configuration file itself in the file's place.
const std::vector<RefusedOutputCase> kRefusedOutputs = {
    {"a_folder_in_the_eds_files_place", false, 3,
     [](const fs::path& folder) { fs::create_directory(folder / "COPn32.eds"); }, JobEnd::FileRefused,
     "Cannot write the EDS file "},
    {"a_folder_in_the_dcf_files_place", true, 3,
     [](const fs::path& folder) { fs::create_directory(folder / "COPn32.dcf"); }, JobEnd::FileRefused,
     "Cannot write the DCF file "},
    {"a_dcf_of_a_device_whose_bit_rate_switch_is_in_its_initial_position", true, 9, [](const fs::path&) {},
     JobEnd::ConfigurationError, "Cannot write the DCF file: "},
    // A configuration that carries the EDS file's name would be replaced by it.
    {"the_configuration_itself_in_the_eds_files_place", false, 3, [](const fs::path&) {}, JobEnd::FileRefused,
     "Cannot write the EDS file ", "COPn32.eds"},
    {"the_configuration_itself_in_the_dcf_files_place", true, 3, [](const fs::path&) {}, JobEnd::FileRefused,
     "Cannot write the DCF file ", "COPn32.dcf"},
};

INSTANTIATE_TEST_SUITE_P(, DownloadRefusedOutput, testing::ValuesIn(kRefusedOutputs), test::ByName());

TEST(DownloadJob, a_stop_before_the_writes_begin_ends_it_as_interrupted_with_nothing_stored) {
  test::TemporaryFolder folder;
  CountedDevice device;
  const ConfiguredDevice configured = Configured(kConfig);
  bool stop = false;
  JobLink link = device.Link();
  // The job polls this before it writes; it returns false until the step callback below sets stop.
  link.stopBeforeWrites = [&stop] { return stop; };
  Told told;
  JobEvents events = Recording(told, device.stores);
  // Wraps the recorder. The old step callback is captured by value before events.step is replaced,
  // and the stop is raised as soon as PlanOutputs is reported, after the connect and before any
  // write.
  events.step = [&, record = events.step](JobStep step) {
    record(step);
    if (step == JobStep::PlanOutputs) stop = true;
  };
  const DownloadOutcome outcome = Download(link, InputsFor(configured, folder.path()), events);
  ASSERT_TRUE(outcome.failure);
  EXPECT_EQ(outcome.failure->end, JobEnd::Interrupted);
  EXPECT_EQ(outcome.failure->failure.message, kInterruptedMessage);
  // An interruption carries no status text.
  EXPECT_EQ(outcome.failure->failure.statusText, std::nullopt);
  EXPECT_EQ(device.stores, told.storesAtFirstStepAfterConnect);
}

struct CheckCase {
  const char* name;
  fs::path downloaded;  // the configuration the device holds
  fs::path compared;    // the file it is compared with
  bool equal;
};
void PrintTo(const CheckCase& c, std::ostream* os) { ::ntb::test::PrintCase(c, os); }

class CheckJob : public testing::TestWithParam<CheckCase> {};

TEST_P(CheckJob, compares_what_the_device_holds_with_the_file) {
  const CheckCase& c = GetParam();
  test::TemporaryFolder folder;
  CountedDevice device;
  const ConfiguredDevice held = Configured(c.downloaded);
  // A download comes first, so the device holds c.downloaded.
  ASSERT_FALSE(Download(device.Link(), InputsFor(held, folder.path())).failure);
  // Counted after the download, so only stores made by the check would change it.
  const int storesBefore = device.stores;
  Told told;
  const auto compared = Check(device.Link(), Configured(c.compared), Recording(told, device.stores));
  ASSERT_TRUE(compared) << compared.error().failure.message;
  EXPECT_EQ(compared->differences.empty(), c.equal);
  EXPECT_EQ(told.steps, (std::vector{JobStep::Connect, JobStep::Compare, JobStep::Done}));
  EXPECT_EQ(device.stores, storesBefore);  // a check stores no word
}

INSTANTIATE_TEST_SUITE_P(, CheckJob,
                         testing::Values(CheckCase{"the_file_downloaded_is_equal", kConfig, kConfig, true},
                                         CheckCase{"another_file_differs", kConfig, kOtherConfig, false}),
                         test::ByName());

TEST(CheckJobOnAnEmptyDevice, says_first_that_the_device_uses_defaults) {
  CountedDevice device;
  // A fresh simulator holds no stored configuration, so the check reports that before any field
  // difference.
  const auto compared = Check(device.Link(), Configured(kConfig));
  ASSERT_TRUE(compared) << compared.error().failure.message;
  ASSERT_FALSE(compared->differences.empty());
  EXPECT_EQ(compared->differences.front(),
            "stored configuration: the device stores no configuration; it uses defaults");
}

TEST(PullJob, gives_back_the_configuration_a_download_stored_and_stores_nothing) {
  test::TemporaryFolder folder;
  CountedDevice device;
  const ConfiguredDevice held = Configured(kConfig);
  ASSERT_FALSE(Download(device.Link(), InputsFor(held, folder.path())).failure);
  const int storesBefore = device.stores;
  const auto pulled = Pull(device.Link());
  ASSERT_TRUE(pulled) << pulled.error().failure.message;
  EXPECT_EQ(device.stores, storesBefore);
  // The lock read back matches the lock of the file that was downloaded.
  EXPECT_EQ(pulled->config.lock, held.lock);
  // The pulled configuration describes the device the file describes.
  test::TemporaryFolder saved;
  // A round trip through a saved file, so the check sees what a user would save.
  ASSERT_TRUE(SaveConfigurationFile(saved.path() / "pulled.json", pulled->config));
  const auto again = Check(device.Link(), Configured(saved.path() / "pulled.json"));
  ASSERT_TRUE(again);
  EXPECT_EQ(again->differences, std::vector<std::string>{});
}

TEST(ResetJob, clears_the_stored_configuration_and_reconnects) {
  test::TemporaryFolder folder;
  CountedDevice device;
  const ConfiguredDevice held = Configured(kConfig);
  ASSERT_FALSE(Download(device.Link(), InputsFor(held, folder.path())).failure);
  Told told;
  // connectFirst has the job connect before it writes, hence Connect before Write in the steps;
  // the two arguments before it are left empty.
  const ResetOutcome outcome = Reset(device.Link(), {}, {}, {.connectFirst = true}, Recording(told, device.stores));
  ASSERT_FALSE(outcome.failure) << outcome.failure->failure.message;
  ASSERT_TRUE(outcome.report);
  // After the reset the report shows that the device stores no configuration.
  EXPECT_TRUE(outcome.report->nothingStored());
  EXPECT_EQ(told.steps, (std::vector{JobStep::Connect, JobStep::Write, JobStep::Done}));
  ASSERT_FALSE(told.notices.empty());
  // The last notice comes from the reconnect after the clearing writes.
  EXPECT_EQ(told.notices.back().kind, NoticeKind::Connect);
}

// A stop request that holds when the link fails is the failure the user is
// told, whatever the link saw; before the writes nothing was changed.
TEST(JobFailureTest, a_stop_request_makes_any_link_failure_an_interruption) {
  test::SimDevice sim(test::FourSlotMixed());
  // The fifth member, a stop request, always holds; the fourth is left empty here, unlike in the
  // next test.
  const JobLink link{*sim.link, "sim", 60, {}, [] { return true; }};
  // With a read as the activity, the timeout becomes the plain interrupted message. With a write,
  // it takes the link's Interrupted message and status text instead.
  const JobFailure before = DescribeJobFailure(DescribeFailure(LinkOutcome::Timeout), link, "Reading block 1");
  EXPECT_EQ(before.end, JobEnd::Interrupted);
  EXPECT_EQ(before.failure.message, kInterruptedMessage);
  const JobFailure writing = DescribeJobFailure(DescribeFailure(LinkOutcome::Timeout), link, "Writing block 3");
  EXPECT_EQ(writing.failure.message, DescribeFailure(LinkOutcome::Interrupted).message);
  EXPECT_EQ(writing.failure.statusText, DescribeFailure(LinkOutcome::Interrupted).statusText);
}

TEST(JobFailureTest, a_port_that_closed_itself_is_said_as_that) {
  test::SimDevice sim(test::FourSlotMixed());
  // Only the fourth member is given, and it reports that the port closed itself.
  const JobLink link{*sim.link, "sim", 60, [] { return true; }};
  const JobFailure told = DescribeJobFailure(DescribeFailure(LinkOutcome::Timeout), link, "Writing block 3",
                                             JobStep::Write);
  EXPECT_EQ(told.end, JobEnd::PortClosed);
  EXPECT_EQ(told.step, JobStep::Write);
  // The activity is lowercased into the sentence, and the message warns that a partial
  // configuration may remain.
  EXPECT_EQ(told.failure.message,
            "the port sim closed during writing block 3; the device may now hold a partial configuration: run the "
            "download again");
  EXPECT_EQ(told.failure.statusText, "Port closed");
}

}  // namespace
}  // namespace ntb::jobs
