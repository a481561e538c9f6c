#pragma once
// Carries a simulated device's console over a pseudo-terminal, the way the
// device's serial port would: paced at 115200 baud on request, with a latency
// before each reply, and surviving clients that open and close the port.

#include <chrono>
#include <filesystem>
#include <iosfwd>
#include <optional>

#include "ntbsim/device.h"

namespace ntbsim {

struct ServeOptions {
  bool pace = false;  // one character per 86.8 us (10 bits at 115200 baud)
  std::chrono::milliseconds latency{0};
  std::optional<std::filesystem::path> link;  // symlink kept pointing at the pty
  bool trace = false;                         // bytes in and out on stderr
};

// Opens the pseudo-terminal, writes its path as one line to `announce`, then
// serves until SIGINT or SIGTERM. Returns the process exit code.
int Serve(Device& device, const ServeOptions& options, std::ostream& announce);

}  // namespace ntbsim
