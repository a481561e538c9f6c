/*
 * Opens the chosen port for one link operation, counts progress in console exchanges, and builds
 * the verify failure text. A port already open is reused rather than reopened. Received bytes are
 * dropped before the operation starts.
 */
#include "link_session.h"

#include <algorithm>
#include <cstdio>
#include <string>

namespace ntb::detail {

std::expected<void, LinkFailure> PortSession::Open() {
  // Checked before the port is touched, so an unset selection never reaches setPortName.
  if (link_.SelectedPort().empty()) return std::unexpected(DescribeFailure(LinkOutcome::NoPortChosen));
  SerialPort& port = link_.port();
  port.setPortName(link_.SelectedPort());
  // Messages name the port as the backend does ("com3" is COM3 on Windows).
  const std::string name = port.portName();
  if (!port.isOpen()) {
    port.clearReceiveBuffer();
    switch (port.open()) {
      case PortOpenResult::Opened:
        break;
      case PortOpenResult::Occupied:
        return std::unexpected(DescribeFailure(LinkOutcome::Occupied, name));
      case PortOpenResult::PermissionDenied:
        return std::unexpected(DescribeFailure(LinkOutcome::PermissionDenied, name));
      case PortOpenResult::NoSuchPort:
      // Both become CannotOpen, told apart only by the system's reason in parentheses.
      case PortOpenResult::Failed:
        return std::unexpected(DescribeFailure(LinkOutcome::CannotOpen, name, port.openFailureReason()));
    }
  }
  // Whatever the device sent before this operation is no answer to it.
  port.clearReceiveBuffer();
  return {};
}

void ProgressTracker::Report(std::string_view phase) const {
  if (!progress_) return;
  const std::size_t done = link_.ExchangeCount() - first_;
  // Done = exchanges since construction. With 40 expected exchanges, 30 done gives 75 and 50 done
  // is capped at 99, so only Done reports 100. An expected count of 0 always reports 0.
  const auto percent = static_cast<int>(std::min<std::size_t>(99, expected_ == 0 ? 0 : done * 100 / expected_));
  progress_(phase, percent);
}

void ProgressTracker::Done(std::string_view phase) const {
  if (progress_) progress_(phase, 100);
}

std::unexpected<LinkFailure> VerifyFailure(int block, int address, std::uint32_t holds, std::uint32_t written) {
  char holdsText[16];
  char writtenText[16];
  // "0x" plus eight hex digits and the terminator fits the 16-byte buffers for any 32-bit value.
  std::snprintf(holdsText, sizeof holdsText, "0x%08X", static_cast<unsigned>(holds));
  std::snprintf(writtenText, sizeof writtenText, "0x%08X", static_cast<unsigned>(written));
  return std::unexpected(DescribeFailure(LinkOutcome::VerifyFailed, {},
                                         "block " + std::to_string(block) + ", word " + std::to_string(address) +
                                             " holds " + holdsText + ", written " + writtenText));
}

}  // namespace ntb::detail
