/*
 * Collects the EDS writer inputs from a configuration and the caller's flags. The only failure is
 * a header date and time that HeaderDateTime cannot produce, and its error is passed on unchanged.
 */
#include "ntb/canopen/eds_inputs.h"

namespace ntb {

std::expected<EdsWriterInputs, std::string> EdsInputsFor(const Configuration& config, bool online, bool strict,
                                                         const char* sourceDateEpoch) {
  EdsWriterInputs inputs;
  inputs.texts = {config.description, config.createdBy};
  // Only the Heartbeat error control mode sets this flag; any other mode leaves it false.
  inputs.heartbeat = config.errorControl == ErrorControl::Heartbeat;
  inputs.timeStamp = config.timeStamp;
  inputs.online = online;
  inputs.strictCiA306 = strict;
  auto now = HeaderDateTime(sourceDateEpoch);
  if (!now) return std::unexpected(now.error());
  inputs.now = *now;
  return inputs;
}

}  // namespace ntb
