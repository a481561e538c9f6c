/*
 * Turns a list of slot choices into a finished DeviceModel. The slots are reset to the list's
 * length and the records are set up first. Each slot is then identified by its kind and given
 * default settings, derived ranges and default output parameters. The model is marked as loaded
 * only after every slot is done.
 */
#include "model_builders.h"

#include "ntb/model/catalogue.h"
#include "ntb/model/channel_settings.h"

namespace ntb::test {

DeviceModel BuildModel(std::uint8_t nodeId, std::uint8_t baudCode, const std::vector<ModuleChoice>& slots) {
  DeviceModel model;
  model.nodeId = nodeId;
  model.baudCode = baudCode;
  model.ResetSlots(static_cast<std::uint8_t>(slots.size()));
  model.InitialiseRecordsForConnect();
  for (std::size_t i = 0; i < slots.size(); ++i) {
    const auto s = static_cast<std::uint8_t>(i);
    const ModuleChoice& m = slots[i];
    switch (m.kind) {
      // An empty slot is identified as a parallel module with kUnrecognisedType, so it still runs
      // through the same per-slot steps as the others.
      case ModuleChoice::Kind::Empty: IdentifyParallelModule(model, s, kUnrecognisedType); break;
      case ModuleChoice::Kind::Parallel:
        model.slots[i].channelMode = m.channelMode;
        IdentifyParallelModule(model, s, m.typeCode);
        break;
      case ModuleChoice::Kind::Serial: IdentifySerialModule(model, s, m.name); break;
    }
    SetDefaultChannelSettings(model.slots[i]);
    DeriveChannelRanges(model.slots[i]);
    InitOutputParameters(model.slots[i], static_cast<int>(i), OutputParameters::Defaults, {});
  }
  model.configurationLoaded = true;
  return model;
}

}  // namespace ntb::test
