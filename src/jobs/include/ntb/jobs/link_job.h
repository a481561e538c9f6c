#pragma once
// The link jobs a user runs, once for both front ends: connect (probe),
// download a configuration with the files it writes, check (compare the
// device with a file), pull and reset. Each job runs the link operation,
// records the step it reached and words its failure; it returns the step,
// the progress (through JobEvents) and the outcome as values. ntbctl's
// commands and the app's windows gather the inputs, call a job on their link
// thread and show what it returns.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ntb/config/configuration.h"
#include "ntb/config/configured_device.h"
#include "ntb/jobs/eds_output.h"
#include "ntb/jobs/job_texts.h"
#include "ntb/link/connect.h"
#include "ntb/link/console_link.h"
#include "ntb/link/device_image.h"
#include "ntb/link/link_outcome.h"
#include "ntb/model/device_model.h"
#include "ntb/util/replace_file.h"

namespace ntb::jobs {

// The link a job runs on, as its front end made it.
struct JobLink {
  ConsoleLink& console;
  std::string port;  // the port's name, for the messages
  int timeoutMs = ConsoleLink::kDefaultResponseTimeout;
  // The port closed itself during the job (the device or its adapter went away).
  std::function<bool()> portClosedItself = {};
  // Stop requests (Ctrl-C in ntbctl), empty for none: `stopBeforeWrites`
  // stops the job at any step before the first EEPROM write (and, asked after
  // the writes, tells that one came); `stopWrites` stops the writes at their
  // next word.
  std::function<bool()> stopBeforeWrites = {};
  std::function<bool()> stopWrites = {};
  // Makes the link's port act as closed while the request given holds, so
  // that a wait for a reply ends soon after a stop (ntbctl's traced port).
  std::function<void(std::function<bool()>)> watchStop = {};
};

// The steps of a job, in the order they come.
enum class JobStep : std::uint8_t {
  Connect,      // the connect: the device is read
  CheckDevice,  // its modules and switches against the configuration
  PlanOutputs,  // the files' texts made and each output checked
  Write,        // the EEPROM written (and read back)
  Compare,      // the device compared with a file
  Done,
};

// A short stable name of each step ("connect", "planOutputs").
std::string_view StepName(JobStep step);

// How a job that did not succeed ended.
enum class JobEnd : std::uint8_t {
  LinkFailed,          // the link operation failed: failure.kind says how
  PortClosed,          // the port closed itself during the operation
  Interrupted,         // a stop request ended it
  DeviceMismatch,      // the device's modules are not the configuration's
  SwitchMismatch,      // the switches differ from the file and must match
  ConfigurationError,  // a file the configuration cannot have (a DCF without a bit rate)
  FileRefused,         // an output cannot be written: nothing was stored
};

struct JobFailure {
  JobEnd end = JobEnd::LinkFailed;
  JobStep step = JobStep::Connect;
  // What the user is told: the message says where the job ended.
  LinkFailure failure;
  std::string phase;  // the link operation's step ("Writing block 3"), empty before its first

  bool stoppedBeforeWrites() const { return end == JobEnd::Interrupted && !PhaseWrites(phase); }
};

// What a job tells while it runs: the link operation's phase and percent, a
// new step, and notices the user reads now (the connect's, the switches',
// process data no PDO maps, what a job does anyway).
enum class NoticeKind : std::uint8_t { Connect, Switch, Unmapped, Note };
struct JobNotice {
  NoticeKind kind;
  std::string text;
};
struct JobEvents {
  LinkProgress progress = {};
  std::function<void(JobStep)> step = {};
  std::function<void(const JobNotice&)> notice = {};
};

// The failure of a link operation at `phase` as the user is told it: a stop
// request is an interruption whatever the link saw last; a time-out names
// the port, the time waited, the step and what the device holds; a port
// that closed itself is said as that.
JobFailure DescribeJobFailure(const LinkFailure& failure, const JobLink& link, std::string_view phase,
                              JobStep step = JobStep::Connect);

// Runs one link operation with the step it reaches recorded; its failure as
// DescribeJobFailure tells it.
std::expected<void, JobFailure> RunLinkOperation(
    const JobLink& link, JobStep step, const LinkProgress& progress,
    const std::function<std::expected<void, LinkFailure>(const LinkProgress&)>& operation);

// Connect (probe): reads the device into `model` and `image`. `reading`:
// ReadOnly for the audits, which store no word.
std::expected<ConnectReport, JobFailure> Connect(const JobLink& link, DeviceModel& model, DeviceImage& image,
                                                 ImageReading reading, const JobEvents& events = {});

// Writes `model` into the device through `image` (of an earlier connect),
// read back when `verify`; a `stopWrites` request ends it at the next word.
std::expected<void, JobFailure> WriteConfiguration(const JobLink& link, const DeviceModel& model, DeviceImage& image,
                                                   const ConfigStamp& stamp, bool verify,
                                                   const JobEvents& events = {});

// Reset: clears the stored configuration of the device in `model` and
// connects again. With `connectFirst` (ntbctl) the device is connected first
// to learn its slot count; a device that was not reached is not reset, one
// whose connect failed otherwise is, with a notice.
struct ResetInputs {
  bool connectFirst = false;
};
struct ResetOutcome {
  std::optional<JobFailure> failure;
  std::optional<ConnectReport> report;  // the device after the reset
  DeviceModel model;
  DeviceImage image;
  bool stoppedAfterWrites = false;  // a stop request came while the clearing finished
};
ResetOutcome Reset(const JobLink& link, DeviceModel model, DeviceImage image, const ResetInputs& inputs,
                   const JobEvents& events = {});

// Check: what the device holds (connected storing no word) against a file.
struct Comparison {
  ConnectReport report;
  DeviceModel model;
  // One line per difference: a device that uses defaults first, then the
  // settings ("slot 1 channel 0: device 0x1A, file 0x1B"); empty: equal.
  std::vector<std::string> differences;
};
std::expected<Comparison, JobFailure> Check(const JobLink& link, const ConfiguredDevice& file,
                                            const JobEvents& events = {});

// Pull: the device's configuration (connected storing no word) as a configuration file holds it.
struct Pulled {
  ConnectReport report;
  Configuration config;
};
std::expected<Pulled, JobFailure> Pull(const JobLink& link, const JobEvents& events = {});

// Download a configuration file into the device, with the files it writes.
struct DownloadInputs {
  const ConfiguredDevice* configured = nullptr;
  std::string configName;  // the file's name, for the messages
  // The configuration file read (empty or "-": none): no file the download
  // writes may replace it.
  std::filesystem::path configFile;
  bool files = true;       // false: the device only, no EDS or DCF file is planned
  std::filesystem::path outDir = ".";
  bool strict = false;
  LocalDateTime headerTime;
  bool dcf = false;
  DcfChoices dcfChoices;
  bool verify = true;
  bool requireSwitchMatch = false;  // refuse a device whose switches differ from the file
  ConfigStamp stamp;                // the configuration's time stamp in the device
  // Refuses a file another job of the same run writes with another text.
  std::function<std::expected<void, std::string>(const std::filesystem::path&, std::string_view)> claim = {};
};

// A file a download writes once the device holds the configuration.
struct PlannedOutput {
  std::string_view kind;  // "EDS" or "DCF"
  std::filesystem::path path;
  std::string text;
  PreparedOutput output;
};

struct DownloadOutcome {
  std::optional<JobFailure> failure;    // none: the device holds the configuration
  std::optional<ConnectReport> report;  // the device, once connected
  DeviceModel model;
  DeviceImage image;
  std::vector<std::string> notices;  // the connect's and the switches'
  std::vector<PlannedOutput> outputs;  // the EDS file's, then the DCF file's
  bool verified = false;
  bool stoppedAfterWrites = false;  // a stop request came while the writes finished
};

// Connects (the maker's sequence), checks the modules and the switches, makes
// and checks the files (every check before the first EEPROM write), writes
// and verifies. The files are the caller's to write.
DownloadOutcome Download(const JobLink& link, const DownloadInputs& inputs, const JobEvents& events = {});

}  // namespace ntb::jobs
