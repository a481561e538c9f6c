// Fuzz target: the configuration file loader. Any text either loads or is
// refused with a short message in printable ASCII; a text that loads builds
// its model, saves and loads again to the same model, and that model saved
// from itself loads to the same model too; its EDS text is written.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include <nlohmann/json.hpp>

#include "fuzz_check.h"
#include "ntb/canopen/eds_writer.h"
#include "ntb/canopen/pdo_definitions.h"
#include "ntb/config/configuration.h"
#include "ntb/util/text.h"

namespace {

ntb::DeviceModel Reloaded(const ntb::Configuration& config) {
  const auto reloaded = ntb::ParseConfiguration(ntb::ConfigurationToJsonText(config));
  NTB_FUZZ_CHECK(reloaded.has_value());
  auto model = ntb::BuildOfflineModel(*reloaded);
  NTB_FUZZ_CHECK(model.has_value());
  return std::move(*model);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto config = ntb::ParseConfiguration(text);
  if (!config) {
    NTB_FUZZ_CHECK(!config.error().empty());
    NTB_FUZZ_CHECK(config.error().size() <= 1000);
    NTB_FUZZ_CHECK(!ntb::FindNonPrintableAscii(config.error()).has_value());
    return 0;
  }
  const auto model = ntb::BuildOfflineModel(*config);
  NTB_FUZZ_CHECK(model.has_value());
  const auto modelJson = ntb::ModelRecordsJson(*model);

  // parse -> model -> save -> load: the same model.
  NTB_FUZZ_CHECK(ntb::ModelRecordsJson(Reloaded(*config)) == modelJson);
  // The configuration a model saves (as after a connect) describes that model.
  NTB_FUZZ_CHECK(ntb::ModelRecordsJson(Reloaded(ntb::ConfigurationFromModel(*model))) == modelJson);

  ntb::EdsWriterInputs inputs;
  inputs.texts = {config->description, config->createdBy};
  inputs.timeStamp = config->timeStamp;
  const std::string eds = ntb::EdsWriter(*model, ntb::RebuildPdoTables(*model), inputs);
  NTB_FUZZ_CHECK(eds.starts_with("[FileInfo]"));
  return 0;
}
