#pragma once
// An ntbsim process serving a simulated device on a pseudo-terminal for the
// end-to-end tests, and a look into the EEPROM image file it keeps.

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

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

// A fresh folder under the system's temporary folder, removed with the object.
class TemporaryFolder {
 public:
  TemporaryFolder();
  ~TemporaryFolder();
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// The 2048-byte EEPROM image file of ntbsim: block b at offset 256 * b,
// words least significant byte first.
class EepromFile {
 public:
  explicit EepromFile(const std::filesystem::path& path);
  std::uint32_t word(int block, int address) const;
  std::uint8_t byte(int block, int address) const { return bytes_.at(static_cast<std::size_t>(256 * block + address)); }
  const std::vector<std::uint8_t>& bytes() const { return bytes_; }

 private:
  std::vector<std::uint8_t> bytes_;
};

}  // namespace ntb::test
