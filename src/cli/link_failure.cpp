#include "link_failure.h"

#include <cctype>

#include "commands.h"
#include "process.h"

namespace ntb::cli {
namespace {

// "writing block 3", "connecting": the step as it goes into a sentence.
std::string StepText(std::string_view phase) {
  std::string step(phase);
  if (step.empty() || step == "Connected" || step == "Downloaded") step = "Starting";
  step[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(step[0])));
  return step;
}

bool Writing(std::string_view phase) { return phase.starts_with("Writing") || phase.starts_with("Verifying"); }

// What the device holds after an operation ended at `phase`.
std::string Holds(std::string_view phase) {
  if (Writing(phase)) return "the device may now hold a partial configuration: run the download again";
  if (phase.starts_with("Clearing")) return "the device may now hold a partly cleared configuration: run the reset again";
  return "the device's stored configuration was not changed";
}

}  // namespace

FailureReport DescribeLinkFailure(const LinkFailure& failure, const std::string& port, int timeoutMs,
                                  std::string_view phase, const TracingPort& traced) {
  FailureReport report{kExitLinkFailure, std::string(OutcomeName(failure.kind)), failure.message, failure.statusText};
  if (failure.kind == LinkOutcome::Interrupted || traced.stopped()) {
    report.exitCode = kExitInterrupted;
    report.outcome = OutcomeName(LinkOutcome::Interrupted);
    if (failure.kind != LinkOutcome::Interrupted) {
      // The stop closed the port under the operation: before the writes nothing was changed.
      const LinkFailure cut = DescribeFailure(LinkOutcome::Interrupted);
      report.message = Writing(phase) ? cut.message : std::string(kInterruptedMessage);
      report.statusText = Writing(phase) ? cut.statusText : std::nullopt;
    }
    return report;
  }
  if (failure.kind != LinkOutcome::Timeout) return report;
  if (traced.closedByItself()) {
    report.outcome = kPortClosedOutcome;
    report.message = "the port " + port + " closed during " + StepText(phase) + "; " + Holds(phase);
    report.statusText = "Port closed";
    return report;
  }
  report.message = "Timeout: no answer from " + port + " within " + std::to_string(timeoutMs) + " ms while " +
                   StepText(phase) + "; " + Holds(phase);
  return report;
}

}  // namespace ntb::cli
