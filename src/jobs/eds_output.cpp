/*
 * Turns a device model and its configuration into EDS or DCF text. Both writers get the same
 * inputs from WriterInputs, and PDO tables are rebuilt from the model on every call. An EDS also
 * reports the process data no PDO maps, while a DCF is always written strict.
 */
#include "ntb/jobs/eds_output.h"

#include <cstdlib>

#include "ntb/canopen/dcf_writer.h"

namespace ntb::jobs {
namespace {

EdsWriterInputs WriterInputs(const Configuration& config, const OutputChoices& choices) {
  EdsWriterInputs inputs;
  inputs.texts = {config.description, config.createdBy};
  // Heartbeat is set only when errorControl is Heartbeat; any other choice leaves it false.
  inputs.heartbeat = config.errorControl == ErrorControl::Heartbeat;
  inputs.timeStamp = config.timeStamp;
  inputs.online = choices.online;
  inputs.strictCiA306 = choices.strict;
  inputs.now = choices.headerTime;
  return inputs;
}

}  // namespace

std::expected<LocalDateTime, std::string> OutputHeaderTime() {
  // The raw environment text, which is null when the variable is unset, is handed to
  // HeaderDateTime unparsed.
  return HeaderDateTime(std::getenv("SOURCE_DATE_EPOCH"));
}

EdsOutput MakeEdsText(const DeviceModel& model, const Configuration& config, const OutputChoices& choices) {
  PdoTables pdos = RebuildPdoTables(model);
  EdsOutput output;
  output.text = EdsWriter(model, pdos, WriterInputs(config, choices));
  // The tables are moved from only after EdsWriter has used them; receive entries come first, then
  // transmit entries.
  output.unmapped = std::move(pdos.receiveUnmapped);
  output.unmapped.insert(output.unmapped.end(), pdos.transmitUnmapped.begin(), pdos.transmitUnmapped.end());
  return output;
}

std::expected<std::string, std::string> MakeDcfText(const DeviceModel& model, const Configuration& config,
                                                    const OutputChoices& choices, const DcfChoices& dcf) {
  DcfCommissioning commissioning;
  commissioning.nodeName = dcf.nodeName.value_or(config.description);
  commissioning.netNumber = dcf.netNumber;
  commissioning.fileName = dcf.fileName;
  // Only a name defaulted from the description is checked here; a name the caller supplies is
  // passed on as given.
  if (!dcf.nodeName) {
    if (auto problem = NodeNameProblem(commissioning.nodeName))
      return std::unexpected(*problem + " (it is the configuration's description; give --node-name)");
  }
  EdsWriterInputs inputs = WriterInputs(config, choices);
  // Forced to true whatever choices.strict holds, because a DCF is built on the strict EDS.
  inputs.strictCiA306 = true;
  return DcfWriter(model, RebuildPdoTables(model), inputs, commissioning, dcf.bootUp);
}

}  // namespace ntb::jobs
