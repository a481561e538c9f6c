#pragma once
// How a link operation (connect, download, EEPROM reset) ended when it did not
// succeed. Each kind maps to exactly one message-box text and one status text;
// the windows and the command-line tool show them as they are. Texts that name
// the port carry the port's name in place of a COM number.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "ntb/util/translatable.h"

namespace ntb {

enum class LinkOutcome : std::uint8_t {
  Busy,              // another link operation is running
  NoPortChosen,      // no serial port selected
  CannotOpen,        // the port does not exist or cannot be opened
  Occupied,          // the port is held by another program
  Timeout,           // an exchange that must succeed failed
  HardwareError,     // slot count not 1, 2 or 4, or node ID above 127
  IllegalData,       // a reply lacks "data=" or "!", or is malformed
  BaudRateError,     // baud-rate code above 15
  VersionError,      // firmware too old or its date out of range
  ApplicationError,  // header application byte not 0
  NotConnected,      // download without the image of an earlier connect
  ValueDoesNotFit,   // the model holds a value the image cannot store
  PermissionDenied,  // the user may not open the port (device file permissions)
  Interrupted,       // the download was stopped at once on request; the device holds part of it
  VerifyFailed,      // a word read back after the download differs from the word written
  Cancelled,         // the user cancelled a connect; the device's stored configuration is untouched
};

struct LinkFailure {
  LinkOutcome kind = LinkOutcome::Timeout;
  std::string message;                    // text of the message box
  std::optional<std::string> statusText;  // new status text; nullopt leaves it as it is
  bool warningTitle = false;              // box titled "Warning" rather than the program's title
  // The message as its marked pattern and pieces where it was put together
  // from them (where an operation ended), for the windows to show it in the
  // user's language; the step is there as the progress showed it.
  std::optional<ComposedText> composed = std::nullopt;

  friend bool operator==(const LinkFailure&, const LinkFailure&) = default;
};

// The failure for `kind`. `portName` fills the texts that name the port;
// `detail` completes ValueDoesNotFit and VerifyFailed, and adds the system's
// reason to CannotOpen ("Can't open /dev/ttyUSB0! (No such file or directory)").
LinkFailure DescribeFailure(LinkOutcome kind, std::string_view portName = {}, std::string_view detail = {});

// The failure of an operation on `port` told with where it ended: a time-out
// names the port, the time waited for a reply (`timeoutMs`), the step the
// operation was at (`phase`, "Writing block 3"; empty or "Connected" before
// its first step) and what the device holds now; a port that closed itself
// during the operation (`portClosedItself`: the device or its adapter went
// away) is said as that, with the status "Port closed". Other failures come
// back as they are. ntbctl and the windows tell a failure with it.
LinkFailure DescribeFailureAt(LinkFailure failure, std::string_view port, int timeoutMs, std::string_view phase,
                              bool portClosedItself = false);

// The step `phase` writes the device's EEPROM (a stop there leaves part of a configuration).
bool PhaseWrites(std::string_view phase);

// The port could not be opened (none chosen, missing, held by another
// program, no rights): the device was not reached and nothing was sent.
bool NothingWasSent(const LinkFailure& failure);

// Status texts of the successful endings.
inline constexpr std::string_view kConnectedStatus = NTB_TRANSLATABLE("ntb", "Waiting for configuration");
inline constexpr std::string_view kConnectingStatus = NTB_TRANSLATABLE("ntb", "Connecting");
inline constexpr std::string_view kDownloadDoneStatus = NTB_TRANSLATABLE("ntb", "Produce .EDS file is OK");
inline constexpr std::string_view kOfflineEdsDoneStatus = NTB_TRANSLATABLE("ntb", "Produce EDS file is OK");
// Shown (once) when the stored module arrangement differs from the modules found.
inline constexpr std::string_view kArrangementChangedMessage = NTB_TRANSLATABLE("ntb", "Module Arrangement has benn changed!");
// The question before an EEPROM reset.
inline constexpr std::string_view kResetQuestion =
    NTB_TRANSLATABLE("ntb", "Are you sure to delete data stored in 4000CAN EEPROM, and reconnect to 4000CAN");

// Shown when the device holds no configuration: a header that a download
// never wrote (month or day 0, as a reset leaves it) or an erased one.
inline constexpr std::string_view kNoConfigurationStoredMessage = NTB_TRANSLATABLE("ntb", "No configuration stored: defaults apply");

// Shown when the connect finds the mark of a download that did not finish.
inline constexpr std::string_view kIncompleteDownloadMessage =
    NTB_TRANSLATABLE("ntb", "The stored configuration is incomplete: the last download did not finish. Download it again.");

// A short stable name of each outcome ("timeout", "verifyFailed") for
// machine-readable reports.
std::string_view OutcomeName(LinkOutcome kind);

// Progress of a long link operation: what it is doing and how far it got (0..100).
using LinkProgress = std::function<void(std::string_view phase, int percent)>;

// Passes progress on and keeps the step it last told, to say where an
// operation ended (DescribeFailureAt).
class StepRecorder {
 public:
  explicit StepRecorder(LinkProgress forward = {}) : forward_(std::move(forward)) {}
  StepRecorder(const StepRecorder&) = delete;
  StepRecorder& operator=(const StepRecorder&) = delete;
  // The progress to give the operation; it refers to this recorder.
  LinkProgress progress() {
    return [this](std::string_view phase, int percent) {
      phase_ = phase;
      if (forward_) forward_(phase, percent);
    };
  }
  const std::string& phase() const { return phase_; }

 private:
  LinkProgress forward_;
  std::string phase_;
};

}  // namespace ntb
