/*
 * Runs the device jobs (connect, check, pull, reset, write, download) over a console link, telling
 * the front end each step, each notice and which stop request the port should watch. Every job
 * builds a StepTeller, watches link.stopBeforeWrites while nothing is being written and
 * link.stopWrites once writes begin, and runs its link work through Run, which records the phase
 * reached and turns a LinkFailure into a JobFailure through Describe. Download keeps a fixed order
 * (connect, check device, plan outputs, write) and refuses before the first write on a device or
 * switch mismatch, an output that cannot be written, or a stop request.
 */
#include "ntb/jobs/link_job.h"

#include <array>
#include <utility>

#include "ntb/canopen/dcf_writer.h"
#include "ntb/canopen/eds_writer.h"
#include "ntb/config/configuration_compare.h"
#include "ntb/jobs/device_file_jobs.h"
#include "ntb/jobs/output_plan.h"
#include "ntb/link/download.h"
#include "ntb/link/eeprom_reset.h"

namespace ntb::jobs {
namespace {

// Appended to every refusal made while planning outputs, since all of them come before any write.
constexpr std::string_view kNothingStored = "; nothing was stored in the device";

// An unset request counts as no stop; a set one is asked at the moment of the call.
bool Holds(const std::function<bool()>& request) { return request && request(); }

// Tells the front end the step and the port which stop request to watch.
class StepTeller {
 public:
  // Holds references only, so the link and events must outlive the teller; RunLinkOperation passes
  // a local empty JobEvents that lives through the call.
  StepTeller(const JobLink& link, const JobEvents& events) : link_(link), events_(events) {}
  // The step is kept even when no step callback is set, because Run tags failures with it.
  void Enter(JobStep step) {
    step_ = step;
    if (events_.step) events_.step(step);
  }
  // The stop is kept so Describe can ask it after a failure, and it is handed to the port through
  // watchStop; Watch({}) clears both.
  void Watch(const std::function<bool()>& stop) {
    stop_ = stop;
    if (link_.watchStop) link_.watchStop(stop);
  }
  void Notice(NoticeKind kind, std::string text) const {
    if (events_.notice) events_.notice({kind, std::move(text)});
  }
  JobStep step() const { return step_; }
  const std::function<bool()>& stop() const { return stop_; }

 private:
  const JobLink& link_;
  const JobEvents& events_;
  // A teller whose Enter was never called reports its failures as in the Connect step.
  JobStep step_ = JobStep::Connect;
  std::function<bool()> stop_;
};

// Checks run in this order: an interrupted failure, or any failure while the watched stop holds,
// ends as Interrupted; otherwise only a Timeout is described again with the port, timeout and
// phase, and ends as PortClosed when the port closed itself; every other kind stays LinkFailed
// unchanged.
JobFailure Describe(const LinkFailure& failure, const JobLink& link, std::string_view phase, JobStep step,
                    const std::function<bool()>& stop) {
  JobFailure told{JobEnd::LinkFailed, step, failure, std::string(phase)};
  if (failure.kind == LinkOutcome::Interrupted || Holds(stop)) {
    told.end = JobEnd::Interrupted;
    if (failure.kind != LinkOutcome::Interrupted) {
      // The stop closed the port under the operation: before the writes nothing was changed.
      const LinkFailure cut = DescribeFailure(LinkOutcome::Interrupted);
      told.failure.kind = LinkOutcome::Interrupted;
      told.failure.composed = std::nullopt;
      // A phase that writes gets the full interrupted message and status text; any other phase
      // gets kInterruptedMessage and no status text.
      told.failure.message = PhaseWrites(phase) ? cut.message : std::string(kInterruptedMessage);
      told.failure.statusText = PhaseWrites(phase) ? cut.statusText : std::nullopt;
    }
    return told;
  }
  if (failure.kind != LinkOutcome::Timeout) return told;
  const bool closed = Holds(link.portClosedItself);
  told.failure = DescribeFailureAt(failure, link.port, link.timeoutMs, phase, closed);
  if (closed) told.end = JobEnd::PortClosed;
  return told;
}

std::expected<void, JobFailure> Run(const JobLink& link, const StepTeller& teller, const LinkProgress& progress,
                                    const std::function<std::expected<void, LinkFailure>(const LinkProgress&)>& op) {
  // The recorder wraps the progress so the phase the operation had reached is known when it fails.
  StepRecorder steps(progress);
  if (auto done = op(steps.progress()); !done)
    return std::unexpected(Describe(done.error(), link, steps.phase(), teller.step(), teller.stop()));
  return {};
}

// A failure of the job's own checks (not of the link).
JobFailure Refusal(JobEnd end, JobStep step, std::string message) {
  // The link failure is left default apart from its message; callers that refuse as Interrupted
  // set its kind afterwards.
  JobFailure refused{end, step, {}, {}};
  refused.failure.message = std::move(message);
  return refused;
}

std::expected<ConnectReport, JobFailure> ConnectWith(const JobLink& link, StepTeller& teller, DeviceModel& model,
                                                     DeviceImage& image, ImageReading reading,
                                                     const LinkProgress& progress) {
  teller.Enter(JobStep::Connect);
  std::optional<ConnectReport> report;
  // The report is set only when the connect succeeds, so *report below is reached only when it
  // holds a value.
  auto connected = Run(link, teller, progress, [&](const LinkProgress& recorded) -> std::expected<void, LinkFailure> {
    auto done = ConnectDevice(link.console, model, image, recorded, reading);
    if (!done) return std::unexpected(std::move(done.error()));
    report = std::move(*done);
    return {};
  });
  if (!connected) return std::unexpected(std::move(connected.error()));
  // Connect notices reach the front end only after a successful connect.
  for (const std::string& notice : ConnectNotices(*report)) teller.Notice(NoticeKind::Connect, notice);
  return std::move(*report);
}

// Makes the EDS (and DCF) text for the device as it will be configured and
// checks that each file can be written and is no other job's.
std::expected<std::vector<PlannedOutput>, JobFailure> PlanOutputs(const DeviceModel& model,
                                                                   const DownloadInputs& inputs,
                                                                   const StepTeller& teller) {
  // A download without files plans nothing and checks no path.
  if (!inputs.files) return std::vector<PlannedOutput>{};
  const Configuration& config = inputs.configured->config;
  // The EDS uses inputs.strict, the DCF always strict; unmapped channels are only noticed and do
  // not stop the plan.
  EdsOutput eds = MakeEdsText(model, config, {/*online=*/true, inputs.strict, inputs.headerTime});
  for (const UnmappedChannels& unmapped : eds.unmapped) teller.Notice(NoticeKind::Unmapped, DescribeUnmapped(unmapped));
  std::vector<PlannedOutput> planned;
  const std::filesystem::path edsPath = inputs.outDir / EdsFileName(model.nodeId);
  std::optional<std::string> dcfText;
  // The DCF text is made before any path is checked, so a configuration fault is refused first as
  // ConfigurationError.
  if (inputs.dcf) {
    auto text = MakeDcfText(model, config, {/*online=*/true, /*strict=*/true, inputs.headerTime}, inputs.dcfChoices);
    if (!text)
      // Node ID 0, no bit rate or a name readers would cut: one kind of fault.
      return std::unexpected(Refusal(JobEnd::ConfigurationError, JobStep::PlanOutputs,
                                     "Cannot write the DCF file: " + text.error() + std::string(kNothingStored)));
    dcfText = std::move(*text);
  }
  // Per file, in order: not the input configuration, checked and prepared (a FIFO or device opened
  // now), then claimed; it is added to the plan only when all three pass.
  const auto plan = [&](std::string_view kind, const std::filesystem::path& path,
                        std::string text) -> std::expected<void, JobFailure> {
    if (auto apart = CheckOutputIsNotInput(path, inputs.configFile); !apart)
      return std::unexpected(Refusal(JobEnd::FileRefused, JobStep::PlanOutputs,
                                     CannotWriteMessage(kind, path, apart.error()) + std::string(kNothingStored)));
    auto prepared = PrepareOutput(path);
    if (!prepared)
      return std::unexpected(Refusal(JobEnd::FileRefused, JobStep::PlanOutputs,
                                     CannotWriteMessage(kind, path, prepared.error()) + std::string(kNothingStored)));
    // The claim's own message is used as it is, without CannotWriteMessage around it.
    if (inputs.claim) {
      if (auto claimed = inputs.claim(path, text); !claimed)
        return std::unexpected(
            Refusal(JobEnd::FileRefused, JobStep::PlanOutputs, claimed.error() + std::string(kNothingStored)));
    }
    planned.push_back({kind, path, std::move(text), std::move(*prepared)});
    return {};
  };
  // The EDS is planned before the DCF; when the DCF is refused, the plan holding the EDS is not
  // returned.
  if (auto done = plan("EDS", edsPath, std::move(eds.text)); !done) return std::unexpected(std::move(done.error()));
  if (dcfText) {
    if (auto done = plan("DCF", inputs.outDir / DcfFileName(model.nodeId), std::move(*dcfText)); !done)
      return std::unexpected(std::move(done.error()));
  }
  return planned;
}

}  // namespace

std::string_view StepName(JobStep step) {
  // The names follow JobStep's order; a value past the last name makes at() throw
  // std::out_of_range.
  static constexpr std::array kNames = std::to_array<std::string_view>(
      {"connect", "checkDevice", "planOutputs", "write", "compare", "done"});
  return kNames.at(static_cast<std::size_t>(step));
}

JobFailure DescribeJobFailure(const LinkFailure& failure, const JobLink& link, std::string_view phase, JobStep step) {
  // Always described against stopBeforeWrites, as in a job before its writes.
  return Describe(failure, link, phase, step, link.stopBeforeWrites);
}

std::expected<void, JobFailure> RunLinkOperation(
    const JobLink& link, JobStep step, const LinkProgress& progress,
    const std::function<std::expected<void, LinkFailure>(const LinkProgress&)>& operation) {
  // With no events, neither steps nor notices reach a front end; the stop is still watched.
  const JobEvents none;
  StepTeller teller(link, none);
  teller.Enter(step);
  teller.Watch(link.stopBeforeWrites);
  return Run(link, teller, progress, operation);
}

std::expected<ConnectReport, JobFailure> Connect(const JobLink& link, DeviceModel& model, DeviceImage& image,
                                                 ImageReading reading, const JobEvents& events) {
  StepTeller teller(link, events);
  // A connect stores nothing worth keeping apart: the first stop request ends it.
  teller.Watch(link.stopBeforeWrites);
  // ConnectWith enters the Connect step itself; Done is told only on success.
  auto report = ConnectWith(link, teller, model, image, reading, events.progress);
  if (report) teller.Enter(JobStep::Done);
  return report;
}

std::expected<void, JobFailure> WriteConfiguration(const JobLink& link, const DeviceModel& model, DeviceImage& image,
                                                   const ConfigStamp& stamp, bool verify, const JobEvents& events) {
  StepTeller teller(link, events);
  teller.Enter(JobStep::Write);
  // From the start the teller and the download both follow stopWrites, so a stop reaches the
  // download itself.
  teller.Watch(link.stopWrites);
  DownloadOptions options;
  options.verify = verify;
  options.stopNow = link.stopWrites;
  auto written = Run(link, teller, events.progress, [&](const LinkProgress& recorded) {
    return DownloadConfiguration(link.console, model, image, stamp, recorded, options);
  });
  if (written) teller.Enter(JobStep::Done);
  return written;
}

// The model and image are taken by value; the outcome returns the copies as the connect and reset
// left them.
ResetOutcome Reset(const JobLink& link, DeviceModel model, DeviceImage image, const ResetInputs& inputs,
                   const JobEvents& events) {
  ResetOutcome outcome;
  StepTeller teller(link, events);
  if (inputs.connectFirst) {
    // The reset clears as many words as the connected device has slots. A
    // stop during this connect ends the job before anything is cleared.
    teller.Watch(link.stopBeforeWrites);
    teller.Enter(JobStep::Connect);
    StepRecorder steps(events.progress);
    const auto before = ConnectDevice(link.console, model, image, steps.progress());
    if (!before) {
      JobFailure told = Describe(before.error(), link, steps.phase(), JobStep::Connect, teller.stop());
      // Only a stop ends the job here; any other connect failure is judged after the stop check
      // below.
      if (told.end == JobEnd::Interrupted) {
        outcome.failure = std::move(told);
        return outcome;
      }
    }
    // The stop is no longer watched from here, so the reset runs without it and its failures are
    // not turned into Interrupted.
    teller.Watch({});
    // A stop that came after the connect but before the reset still ends the job with nothing
    // cleared.
    if (Holds(link.stopBeforeWrites)) {
      outcome.failure = Refusal(JobEnd::Interrupted, JobStep::Connect, std::string(kInterruptedMessage));
      outcome.failure->failure.kind = LinkOutcome::Interrupted;
      return outcome;
    }
    if (!before) {
      // Nothing sent, or a device that went away: a reset cannot follow.
      if (NothingWasSent(before.error()) || Holds(link.portClosedItself)) {
        // Described again with the watch now cleared, so it ends as LinkFailed or PortClosed
        // rather than Interrupted.
        outcome.failure = Describe(before.error(), link, steps.phase(), JobStep::Connect, teller.stop());
        return outcome;
      }
      teller.Notice(NoticeKind::Note,
                    "connect before the reset ended with \"" + before.error().message + "\"; resetting anyway");
    }
  }
  // Without connectFirst nothing was ever watched, so the reset likewise runs with no stop.
  teller.Enter(JobStep::Write);
  std::optional<ConnectReport> report;
  auto reset = Run(link, teller, events.progress, [&](const LinkProgress& recorded) -> std::expected<void, LinkFailure> {
    auto done = ResetEeprom(link.console, model, image, recorded);
    if (!done) return std::unexpected(std::move(done.error()));
    report = std::move(*done);
    return {};
  });
  // Moved before the failure check, so a failed reset still returns what was read.
  outcome.model = std::move(model);
  outcome.image = std::move(image);
  if (!reset) {
    outcome.failure = std::move(reset.error());
    return outcome;
  }
  for (const std::string& notice : ConnectNotices(*report)) teller.Notice(NoticeKind::Connect, notice);
  outcome.report = std::move(report);
  // A stop asked during the reset does not cut it short; it is only reported here.
  outcome.stoppedAfterWrites = Holds(link.stopBeforeWrites);
  teller.Enter(JobStep::Done);
  return outcome;
}

std::expected<Comparison, JobFailure> Check(const JobLink& link, const ConfiguredDevice& file,
                                            const JobEvents& events) {
  StepTeller teller(link, events);
  // A check stores nothing: the first stop request ends it.
  teller.Watch(link.stopBeforeWrites);
  Comparison comparison;
  DeviceImage image;
  // Read-only connect: the comparison is made against what the device holds, and nothing is stored
  // back.
  auto report = ConnectWith(link, teller, comparison.model, image, ImageReading::ReadOnly, events.progress);
  if (!report) return std::unexpected(std::move(report.error()));
  teller.Enter(JobStep::Compare);
  comparison.differences = DeviceDifferences(*report, comparison.model, file);
  comparison.report = std::move(*report);
  teller.Enter(JobStep::Done);
  return comparison;
}

std::expected<Pulled, JobFailure> Pull(const JobLink& link, const JobEvents& events) {
  StepTeller teller(link, events);
  teller.Watch(link.stopBeforeWrites);
  DeviceModel model;
  DeviceImage image;
  auto report = ConnectWith(link, teller, model, image, ImageReading::ReadOnly, events.progress);
  if (!report) return std::unexpected(std::move(report.error()));
  // The configuration is built from what the connect read and reported.
  Configuration config = PulledConfiguration(model, *report);
  Pulled pulled{std::move(*report), std::move(config)};
  teller.Enter(JobStep::Done);
  return pulled;
}

DownloadOutcome Download(const JobLink& link, const DownloadInputs& inputs, const JobEvents& events) {
  DownloadOutcome outcome;
  StepTeller teller(link, events);
  // inputs.configured must be set; it is dereferenced without a check.
  const ConfiguredDevice& configured = *inputs.configured;
  // The maker's connect, as the download writes next; the first stop request ends it.
  teller.Watch(link.stopBeforeWrites);
  // StoreBack reading: the connect stores back the words it read, ahead of the download's writes.
  auto report = ConnectWith(link, teller, outcome.model, outcome.image, ImageReading::StoreBack, events.progress);
  if (!report) {
    outcome.failure = std::move(report.error());
    return outcome;
  }
  outcome.report = std::move(*report);
  // Connect notices are kept in the outcome as well as told, and switch notices are added to them
  // below.
  outcome.notices = ConnectNotices(*outcome.report);

  teller.Enter(JobStep::CheckDevice);
  DeviceModel& model = outcome.model;
  // Any difference between the configuration and the connected device refuses the download before
  // any file is planned or word written.
  if (const auto differences = ConfigureConnectedDevice(configured, model); !differences.empty()) {
    outcome.failure =
        Refusal(JobEnd::DeviceMismatch, JobStep::CheckDevice, MismatchMessage(inputs.configName, link.port, differences));
    return outcome;
  }
  const std::vector<std::string> switches = SwitchNotices(configured, model);
  for (const std::string& notice : switches) {
    teller.Notice(NoticeKind::Switch, notice);
    outcome.notices.push_back(notice);
  }
  // Switch differences are only notices unless the caller requires them to match.
  if (inputs.requireSwitchMatch && !switches.empty()) {
    std::string message =
        "the switches of the device on " + link.port + " do not match " + inputs.configName + ":";
    for (const std::string& notice : switches) message += "\n  " + notice;
    message += "\nnothing was stored in the device (set its switches, or leave out --require-switch-match)";
    outcome.failure = Refusal(JobEnd::SwitchMismatch, JobStep::CheckDevice, std::move(message));
    return outcome;
  }

  teller.Enter(JobStep::PlanOutputs);
  auto planned = PlanOutputs(model, inputs, teller);
  if (!planned) {
    outcome.failure = std::move(planned.error());
    return outcome;
  }
  outcome.outputs = std::move(*planned);
  // The lock option is set in the image after the plan succeeds and before the writes.
  SetLockOption(outcome.image, configured.lock);
  // A stop that came before the writes began: they do not begin.
  if (Holds(link.stopBeforeWrites)) {
    outcome.failure = Refusal(JobEnd::Interrupted, JobStep::PlanOutputs, std::string(kInterruptedMessage));
    // The kind is set so this refusal reads as an interruption of the link, as a stop during
    // connect would.
    outcome.failure->failure.kind = LinkOutcome::Interrupted;
    return outcome;
  }

  teller.Enter(JobStep::Write);
  // From here only stopWrites is watched; stopBeforeWrites can no longer cut the job short.
  teller.Watch(link.stopWrites);
  DownloadOptions options;
  options.verify = inputs.verify;
  options.stopNow = link.stopWrites;
  auto written = Run(link, teller, events.progress, [&](const LinkProgress& recorded) {
    return DownloadConfiguration(link.console, model, outcome.image, inputs.stamp, recorded, options);
  });
  if (!written) {
    outcome.failure = std::move(written.error());
    return outcome;
  }
  // Set only after a download that succeeded.
  outcome.verified = inputs.verify;
  // A stopBeforeWrites request made during the writes did not stop them; it is reported here
  // instead.
  outcome.stoppedAfterWrites = Holds(link.stopBeforeWrites);
  teller.Enter(JobStep::Done);
  return outcome;
}

}  // namespace ntb::jobs
