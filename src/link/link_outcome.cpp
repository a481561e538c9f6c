#include "ntb/link/link_outcome.h"

#include <array>

namespace ntb {
namespace {

// What a status text does when the failure is shown.
enum class Status : std::uint8_t { Unchanged, SameAsMessage, Text, Emptied };

struct FailureText {
  LinkOutcome kind;
  std::string_view beforePort;  // the message: beforePort + port + afterPort (port only when namesPort)
  bool namesPort;
  std::string_view afterPort;
  Status status;
  std::string_view statusText;
  bool warningTitle;
};

// clang-format off
constexpr std::array kFailureTexts = std::to_array<FailureText>({
  {LinkOutcome::Busy,             "Another device operation is still running", false, "", Status::Unchanged, "", false},
  {LinkOutcome::NoPortChosen,     "No serial port is selected!",               false, "", Status::Text, "No serial port", true},
  {LinkOutcome::CannotOpen,       "Can't open ",                               true,  "!", Status::Unchanged, "", true},
  {LinkOutcome::Occupied,         "",                                          true,  " has been occupied", Status::SameAsMessage, "", false},
  {LinkOutcome::Timeout,          "Timeout",                                   false, "", Status::Text, "Timeout", false},
  {LinkOutcome::HardwareError,    "Hardware Error",                            false, "", Status::Text, "NodeID or Hardware error", false},
  {LinkOutcome::IllegalData,      "Received data is illegal",                  false, "", Status::Text, "Received data is illegal", false},
  {LinkOutcome::BaudRateError,    "BaudRate Error",                            false, "", Status::Text, "BaudRate error", false},
  {LinkOutcome::VersionError,     "Version Error",                             false, "", Status::Text, "Firmware is old version or damaged", false},
  {LinkOutcome::ApplicationError, "Application Error",                         false, "", Status::Text, "Not the CANopen Slave Device (NTB-3x60)", false},
  {LinkOutcome::NotConnected,     "Connect to the device before downloading",  false, "", Status::Unchanged, "", false},
  {LinkOutcome::ValueDoesNotFit,  "The configuration cannot be stored: ",      false, "", Status::Emptied, "", false},
});
// clang-format on

constexpr bool EveryKindOnceInOrder() {
  for (std::size_t i = 0; i < kFailureTexts.size(); ++i)
    if (static_cast<std::size_t>(kFailureTexts[i].kind) != i) return false;
  return true;
}
static_assert(EveryKindOnceInOrder(), "failure texts must list every outcome once, in enum order");

}  // namespace

LinkFailure DescribeFailure(LinkOutcome kind, std::string_view portName, std::string_view detail) {
  const FailureText& row = kFailureTexts.at(static_cast<std::size_t>(kind));
  LinkFailure failure;
  failure.kind = kind;
  failure.message = std::string(row.beforePort);
  if (row.namesPort) failure.message += portName;
  failure.message += row.afterPort;
  failure.message += detail;
  failure.warningTitle = row.warningTitle;
  switch (row.status) {
    case Status::Unchanged:
      break;
    case Status::SameAsMessage:
      failure.statusText = failure.message;
      break;
    case Status::Text:
      failure.statusText = std::string(row.statusText);
      break;
    case Status::Emptied:
      failure.statusText = std::string();
      break;
  }
  return failure;
}

}  // namespace ntb
