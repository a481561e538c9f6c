/*
 * Turns a failed job into what ntbctl reports. The job's message, status text and link outcome
 * name are kept. Only the exit code and the outcome change with how the job ended.
 */
#include "link_failure.h"

#include "commands.h"

namespace ntb::cli {

FailureReport ReportOf(const jobs::JobFailure& failure) {
  // This starts as a link failure named by the link's own outcome kind. LinkFailed keeps exactly
  // this.
  FailureReport report{kExitLinkFailure, std::string(OutcomeName(failure.failure.kind)), failure.failure.message,
                       failure.failure.statusText};
  switch (failure.end) {
    case jobs::JobEnd::LinkFailed:
      break;
    // PortClosed and SwitchMismatch keep kExitLinkFailure and change only the outcome name.
    case jobs::JobEnd::PortClosed:
      report.outcome = OutcomeText(Outcome::PortClosed);
      break;
    case jobs::JobEnd::Interrupted:
      report.exitCode = kExitInterrupted;
      report.outcome = OutcomeName(LinkOutcome::Interrupted);
      break;
    case jobs::JobEnd::DeviceMismatch:
      report.exitCode = kExitUsage;
      report.outcome = OutcomeText(Outcome::DeviceMismatch);
      break;
    case jobs::JobEnd::SwitchMismatch:
      report.outcome = OutcomeText(Outcome::SwitchMismatch);
      break;
    case jobs::JobEnd::ConfigurationError:
      report.exitCode = kExitUsage;
      report.outcome = OutcomeText(Outcome::ConfigurationError);
      break;
    case jobs::JobEnd::FileRefused:
      report.exitCode = kExitFileError;
      report.outcome = OutcomeText(Outcome::FileError);
      break;
  }
  return report;
}

}  // namespace ntb::cli
