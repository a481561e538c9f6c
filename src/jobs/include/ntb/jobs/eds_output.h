#pragma once
// The one home of "configuration (and, on-line, the connected device) -> EDS
// text / DCF text". ntbctl's eds, dcf and download and the app's wizard all
// call these, so one configuration gives one file whichever of them writes it
// and a download's logged edsSha256 matches the off-line file of the same
// configuration and SOURCE_DATE_EPOCH.

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "ntb/canopen/boot_up.h"
#include "ntb/canopen/eds_writer.h"
#include "ntb/canopen/pdo_definitions.h"
#include "ntb/config/configuration.h"
#include "ntb/model/device_model.h"

namespace ntb::jobs {

// The header date and time of files written now: from SOURCE_DATE_EPOCH when
// it is set (reproducible files), else the clock. The only reader of
// SOURCE_DATE_EPOCH; the error tells why its text is unusable.
std::expected<LocalDateTime, std::string> OutputHeaderTime();

// How a file is made besides the configuration.
struct OutputChoices {
  // The model is the connected device's (its reported error behaviour goes
  // into 6206/6207); off-line the model is the configuration's own.
  bool online = false;
  bool strict = false;  // the strict CiA 306 flavour (a DCF is always strict)
  LocalDateTime headerTime;
};

// An EDS text and the process data no PDO maps (for the caller to warn about).
struct EdsOutput {
  std::string text;
  std::vector<UnmappedChannels> unmapped;
};

// The EDS text of `model` with the configuration's header texts, error
// control and time stamp.
EdsOutput MakeEdsText(const DeviceModel& model, const Configuration& config, const OutputChoices& choices);

// The commissioning choices of a DCF file that a configuration does not hold.
struct DcfChoices {
  std::optional<std::string> nodeName;  // default: the configuration's description, else the product name
  std::uint32_t netNumber = 0;
  std::string fileName;  // the name the file is written as (empty: COPn<node>.dcf)
  BootUpParameters bootUp;  // what the master writes at boot (ParameterValue lines); none by default
};

// The DCF text of `model` (the strict EDS plus the commissioning section), or
// why it cannot be made: a node without a bit rate, or a description that
// cannot be a NodeName (the reason then says to give one), or boot-up
// parameters that do not fit the node (BootUpProblem's, as OptionWording
// words it).
std::expected<std::string, std::string> MakeDcfText(const DeviceModel& model, const Configuration& config,
                                                    const OutputChoices& choices, const DcfChoices& dcf);

}  // namespace ntb::jobs
