#pragma once
// How ntbctl reports a job that did not succeed: the exit code and the
// "outcome" of its --json report for each way a job ends. The job has worded
// the failure already (ntb/jobs/link_job.h).

#include <optional>
#include <string>
#include <string_view>

#include "ntb/jobs/link_job.h"
#include "outcome.h"

namespace ntb::cli {

struct FailureReport {
  int exitCode = 1;
  std::string outcome;
  std::string message;
  std::optional<std::string> statusText;
};

// The exit code, outcome, message and status text of `failure`.
FailureReport ReportOf(const jobs::JobFailure& failure);

}  // namespace ntb::cli
