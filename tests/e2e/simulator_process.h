#pragma once
// An ntbsim process serving a simulated device on a pseudo-terminal for the
// end-to-end tests (its EEPROM image file is read with EepromFile).

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

#include "test_files.h"

namespace ntb::test {

class SimulatorProcess {
 public:
  // Starts ntbsim with its EEPROM in `eeprom` and the given extra arguments,
  // and waits for the pty path it prints first.
  SimulatorProcess(const std::filesystem::path& eeprom, const std::vector<std::string>& arguments = {});
  ~SimulatorProcess();
  SimulatorProcess(const SimulatorProcess&) = delete;
  SimulatorProcess& operator=(const SimulatorProcess&) = delete;

  const std::string& pty() const { return pty_; }
  // Ends the simulator now (SIGTERM) and waits for it: its pseudo-terminal
  // closes under whoever has it open, as when a USB adapter is pulled.
  void Stop();

 private:
  pid_t pid_ = -1;
  std::filesystem::path announce_;
  std::string pty_;
};

}  // namespace ntb::test
