#include "link_failure.h"

#include "commands.h"
#include "process.h"

namespace ntb::cli {

FailureReport DescribeLinkFailure(const LinkFailure& failure, const std::string& port, int timeoutMs,
                                  std::string_view phase, const TracingPort& traced) {
  FailureReport report{kExitLinkFailure, std::string(OutcomeName(failure.kind)), failure.message, failure.statusText};
  if (failure.kind == LinkOutcome::Interrupted || traced.stopped()) {
    report.exitCode = kExitInterrupted;
    report.outcome = OutcomeName(LinkOutcome::Interrupted);
    if (failure.kind != LinkOutcome::Interrupted) {
      // The stop closed the port under the operation: before the writes nothing was changed.
      const LinkFailure cut = DescribeFailure(LinkOutcome::Interrupted);
      report.message = PhaseWrites(phase) ? cut.message : std::string(kInterruptedMessage);
      report.statusText = PhaseWrites(phase) ? cut.statusText : std::nullopt;
    }
    return report;
  }
  if (failure.kind != LinkOutcome::Timeout) return report;
  const LinkFailure told = DescribeFailureAt(failure, port, timeoutMs, phase, traced.closedByItself());
  if (traced.closedByItself()) report.outcome = kPortClosedOutcome;
  report.message = told.message;
  report.statusText = told.statusText;
  return report;
}

}  // namespace ntb::cli
