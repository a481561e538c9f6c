/*
 * Turns a LinkOutcome into the texts the windows and ntbctl show. One constexpr table row per
 * outcome holds the message pieces around the port name, how the status text is set, the title
 * choice and a stable short name. DescribeFailure and OutcomeName index that table by the enum
 * value, which the static_assert keeps equal to the row position. DescribeFailureAt rewrites only
 * time-outs: it uses the last progress step to say where the operation stopped and what the device
 * now holds, as a filled sentence and as a pattern with its pieces for translation.
 */
#include "ntb/link/link_outcome.h"

#include <array>
#include <cctype>

#include "ntb/util/translatable.h"

namespace ntb {
namespace {

// What a status text does when the failure is shown.
enum class Status : std::uint8_t { Unchanged, SameAsMessage, Text, Emptied };

struct FailureText {
  LinkOutcome kind;
  std::string_view beforePort;  // the message: beforePort + port + afterPort (port only when namesPort)
  bool namesPort;
  std::string_view afterPort;
  // Unchanged leaves statusText as nullopt; SameAsMessage copies the finished message; Text uses
  // statusText; Emptied sets an empty string, which clears the status rather than leaving it.
  Status status;
  std::string_view statusText;
  bool warningTitle;
  std::string_view name;
};

// clang-format off
constexpr std::array kFailureTexts = std::to_array<FailureText>({
  {LinkOutcome::Busy,             NTB_TRANSLATABLE("ntb", "Another device operation is still running"), false, "", Status::Unchanged, "", false, "busy"},
  {LinkOutcome::NoPortChosen,     NTB_TRANSLATABLE("ntb", "No serial port is selected!"),               false, "", Status::Text, NTB_TRANSLATABLE("ntb", "No serial port"), true, "noPortChosen"},
  {LinkOutcome::CannotOpen,       "Can't open ",                               true,  "!", Status::Unchanged, "", true, "cannotOpen"},
  {LinkOutcome::Occupied,         "",                                          true,  " has been occupied", Status::SameAsMessage, "", false, "occupied"},
  {LinkOutcome::Timeout,          NTB_TRANSLATABLE("ntb", "Timeout"), false, "", Status::Text, NTB_TRANSLATABLE("ntb", "Timeout"), false, "timeout"},
  {LinkOutcome::HardwareError,    NTB_TRANSLATABLE("ntb", "Hardware Error"),                            false, "", Status::Text, NTB_TRANSLATABLE("ntb", "NodeID or Hardware error"), false, "hardwareError"},
  {LinkOutcome::IllegalData,      NTB_TRANSLATABLE("ntb", "Received data is illegal"),                  false, "", Status::Text, NTB_TRANSLATABLE("ntb", "Received data is illegal"), false, "illegalData"},
  {LinkOutcome::BaudRateError,    NTB_TRANSLATABLE("ntb", "BaudRate Error"),                            false, "", Status::Text, NTB_TRANSLATABLE("ntb", "BaudRate error"), false, "baudRateError"},
  {LinkOutcome::VersionError,     NTB_TRANSLATABLE("ntb", "Version Error"),                             false, "", Status::Text, NTB_TRANSLATABLE("ntb", "Firmware is old version or damaged"), false, "versionError"},
  {LinkOutcome::ApplicationError, NTB_TRANSLATABLE("ntb", "Application Error"),                         false, "", Status::Text, NTB_TRANSLATABLE("ntb", "Not the CANopen Slave Device (NTB-3x60)"), false, "applicationError"},
  {LinkOutcome::NotConnected,     NTB_TRANSLATABLE("ntb", "Connect to the device before downloading"),  false, "", Status::Unchanged, "", false, "notConnected"},
  {LinkOutcome::ValueDoesNotFit,  "The configuration cannot be stored: ",      false, "", Status::Emptied, "", false, "valueDoesNotFit"},
  {LinkOutcome::PermissionDenied, "Permission denied opening ",                true,  ": add your user to the dialout group, then log in again", Status::Text, NTB_TRANSLATABLE("ntb", "Permission denied"), true, "permissionDenied"},
  {LinkOutcome::Interrupted,      NTB_TRANSLATABLE("ntb", "Download interrupted: the device holds a partial configuration. Run the download again."), false, "", Status::Text, NTB_TRANSLATABLE("ntb", "Download interrupted"), false, "interrupted"},
  {LinkOutcome::VerifyFailed,     "Verify failed: ",                           false, "", Status::Text, NTB_TRANSLATABLE("ntb", "Verify failed"), false, "verifyFailed"},
  {LinkOutcome::Cancelled,        NTB_TRANSLATABLE("ntb", "Connect cancelled"),                          false, "", Status::Unchanged, "", false, "cancelled"},
});
// clang-format on

constexpr bool EveryKindOnceInOrder() {
  // Each row's kind must equal its index; with Occupied and CannotOpen swapped, row 2 would hold
  // kind 3, the check would fail at compile time, and the lookup by index would no longer return
  // another outcome's texts.
  for (std::size_t i = 0; i < kFailureTexts.size(); ++i)
    if (static_cast<std::size_t>(kFailureTexts[i].kind) != i) return false;
  return true;
}
static_assert(EveryKindOnceInOrder(), "failure texts must list every outcome once, in enum order");

// The step as the progress showed it; "Starting" before the first one.
std::string_view ShownStep(std::string_view phase) {
  // An empty phase, "Connected" and "Downloaded" all read as "Starting".
  if (phase.empty() || phase == "Connected" || phase == "Downloaded") return NTB_TRANSLATABLE("ntb", "Starting");
  return phase;
}

// "writing block 3", "connecting": the step as it goes into a sentence.
std::string StepText(std::string_view phase) {
  std::string step(ShownStep(phase));
  // The step is never empty here, since ShownStep turns an empty phase into "Starting". The cast
  // to unsigned char keeps tolower defined for bytes above 127.
  step[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(step[0])));
  return step;
}

// What the device holds after an operation ended at `phase`.
std::string_view Holds(std::string_view phase) {
  // Write and verify steps are tested first, then steps starting with "Clearing"; any other step
  // means nothing was stored.
  if (PhaseWrites(phase))
    return NTB_TRANSLATABLE("ntb", "the device may now hold a partial configuration: run the download again");
  if (phase.starts_with("Clearing"))
    return NTB_TRANSLATABLE("ntb", "the device may now hold a partly cleared configuration: run the reset again");
  return NTB_TRANSLATABLE("ntb", "the device's stored configuration was not changed");
}

// %1 is the port, %2 the step, %3 what the device holds.
constexpr std::string_view kPortClosedPattern = NTB_TRANSLATABLE("ntb", "the port %1 closed during %2; %3");
constexpr std::string_view kTimeoutAtPattern =
    NTB_TRANSLATABLE("ntb", "Timeout: no answer from %1 within %2 ms while %3; %4");

}  // namespace

bool PhaseWrites(std::string_view phase) { return phase.starts_with("Writing") || phase.starts_with("Verifying"); }

LinkFailure DescribeFailureAt(LinkFailure failure, std::string_view port, int timeoutMs, std::string_view phase,
                              bool portClosedItself) {
  // Only a time-out gets the port, wait and step added; every other kind already says what went
  // wrong.
  if (failure.kind != LinkOutcome::Timeout) return failure;
  // The message uses the lowercased step ("while writing block 3"), while the composed pieces keep
  // it as the progress showed it ("Writing block 3").
  const std::string step = StepText(phase);
  // A port that closed itself takes precedence over the wait: timeoutMs goes unused, and the
  // status becomes "Port closed".
  if (portClosedItself) {
    failure.message = Filled(kPortClosedPattern, {port, step, Holds(phase)});
    failure.composed = ComposedText{kPortClosedPattern, {std::string(port), std::string(ShownStep(phase)),
                                                         std::string(Holds(phase))}};
    failure.statusText = NTB_TRANSLATABLE("ntb", "Port closed");
    return failure;
  }
  const std::string waited = std::to_string(timeoutMs);
  // Port /dev/ttyUSB0, 500 ms and "Writing block 3" give "Timeout: no answer from /dev/ttyUSB0
  // within 500 ms while writing block 3; the device may now hold a partial configuration: run the
  // download again". The status text stays as it came in.
  failure.message = Filled(kTimeoutAtPattern, {port, waited, step, Holds(phase)});
  failure.composed = ComposedText{kTimeoutAtPattern, {std::string(port), waited, std::string(ShownStep(phase)),
                                                      std::string(Holds(phase))}};
  return failure;
}

LinkFailure DescribeFailure(LinkOutcome kind, std::string_view portName, std::string_view detail) {
  const FailureText& row = kFailureTexts.at(static_cast<std::size_t>(kind));
  LinkFailure failure;
  failure.kind = kind;
  failure.message = std::string(row.beforePort);
  // Occupied on COM3 gives "" + "COM3" + " has been occupied". Rows that do not name the port
  // ignore portName.
  if (row.namesPort) failure.message += portName;
  failure.message += row.afterPort;
  // For CannotOpen the detail goes in parentheses, and only when the system gave a reason. For
  // other kinds it is appended as it is: ValueDoesNotFit and VerifyFailed end in ": " to take it,
  // and other kinds are normally given none.
  if (kind == LinkOutcome::CannotOpen) {
    if (!detail.empty()) failure.message += " (" + std::string(detail) + ")";
  } else {
    failure.message += detail;
  }
  failure.warningTitle = row.warningTitle;
  switch (row.status) {
    case Status::Unchanged:
      break;
    case Status::SameAsMessage:
      // This runs after the port and detail were added, so the status carries the whole message,
      // e.g. "/dev/ttyUSB0 has been occupied".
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

bool NothingWasSent(const LinkFailure& failure) {
  // These are the four outcomes of opening the port. Busy, Timeout and the others are excluded,
  // since they arise after the port is reached or from a check outside it.
  return failure.kind == LinkOutcome::NoPortChosen || failure.kind == LinkOutcome::CannotOpen ||
         failure.kind == LinkOutcome::Occupied || failure.kind == LinkOutcome::PermissionDenied;
}

std::string_view OutcomeName(LinkOutcome kind) { return kFailureTexts.at(static_cast<std::size_t>(kind)).name; }

}  // namespace ntb
