#pragma once
// How ntbctl words the failure of a link operation: a time-out names the
// port, the step and what the device holds now; a port that closed itself is
// said as that, at once; a stop on request (Ctrl-C) is an interruption
// whatever the link saw last.

#include <optional>
#include <string>
#include <string_view>

#include "ntb/link/link_outcome.h"
#include "tracing_port.h"

namespace ntb::cli {

// The "outcome" of a port that closed during an operation.
inline constexpr std::string_view kPortClosedOutcome = "portClosed";

struct FailureReport {
  int exitCode = 1;
  std::string outcome;
  std::string message;
  std::optional<std::string> statusText;
};

// The failure of an operation on `port` that was at step `phase` ("Writing
// block 3"; empty or "Connected" before its first step) with replies awaited
// for `timeoutMs`.
FailureReport DescribeLinkFailure(const LinkFailure& failure, const std::string& port, int timeoutMs,
                                  std::string_view phase, const TracingPort& traced);

}  // namespace ntb::cli
