#pragma once
// The EDS writer's inputs that a configuration gives: its header texts, error
// control and time stamp, with the header date of a file written now. The
// command line and the app's wizard take them from here, so that one
// configuration gives one EDS file whichever of them writes it.

#include <expected>
#include <string>

#include "ntb/canopen/eds_writer.h"
#include "ntb/config/configuration.h"

namespace ntb {

// `sourceDateEpoch` is SOURCE_DATE_EPOCH's text (or null), as HeaderDateTime
// takes it; the error tells why it is unusable.
std::expected<EdsWriterInputs, std::string> EdsInputsFor(const Configuration& config, bool online, bool strict,
                                                         const char* sourceDateEpoch);

}  // namespace ntb
