#pragma once
// Texts of the jobs that a front end also shows on its own (ntbctl's
// interrupt handler, before any job has run).

#include <string_view>

namespace ntb::jobs {

// The message of a job stopped on request before it changed anything.
inline constexpr std::string_view kInterruptedMessage = "Interrupted: the device's stored configuration was not changed";

}  // namespace ntb::jobs
