#include <filesystem>
#include <iostream>

#include "commands.h"
#include "ntb/canopen/eds_file.h"
#include "ntb/canopen/eds_writer.h"
#include "ntb/canopen/pdo_definitions.h"
#include "ntb/config/configuration.h"

namespace ntb::cli {

EdsWriterInputs EdsInputsFor(const Configuration& config, bool online) {
  EdsWriterInputs inputs;
  inputs.texts = {config.description, config.createdBy};
  inputs.commOptionFlags = static_cast<std::uint8_t>(
      (config.errorControl == ErrorControl::Heartbeat ? CommOptionFlags::Heartbeat : 0) |
      (config.timeStamp ? CommOptionFlags::TimeStamp : 0));
  inputs.online = online;
  inputs.now = CurrentLocalDateTime();
  return inputs;
}

void WarnAboutUnmapped(const PdoTables& pdos) {
  for (const auto* list : {&pdos.receiveUnmapped, &pdos.transmitUnmapped})
    for (const UnmappedChannels& u : *list) std::cerr << "ntbctl: warning: " << DescribeUnmapped(u) << "\n";
}

std::expected<std::filesystem::path, std::string> WriteEdsFor(const DeviceModel& model, const Configuration& config,
                                                              bool online, const std::filesystem::path& folder) {
  const PdoTables pdos = RebuildPdoTables(model);
  WarnAboutUnmapped(pdos);
  const std::string text = EdsWriter(model, pdos, EdsInputsFor(config, online));
  return WriteEdsFile(folder, text, model.nodeId);
}

void AddEdsCommand(CLI::App& app, Context& context) {
  struct Options {
    std::string path;
    std::string outDir = ".";
  };
  auto options = std::make_shared<Options>();
  CLI::App* eds = app.add_subcommand("eds", "Write the EDS file of an off-line configuration");
  eds->add_option("config", options->path, "Configuration file (JSON)")->required();
  eds->add_option("--out-dir", options->outDir, "Folder for COPn<node>.eds (default: current folder)");
  eds->callback([options, &context] {
    const auto offline = LoadOfflineConfiguration(options->path, context);
    if (!offline) return;
    const Configuration& config = offline->config;
    const DeviceModel& model = offline->model;
    const auto written = WriteEdsFor(model, config, /*online=*/false, options->outDir);
    if (!written) {
      std::cerr << "ntbctl: " << written.error() << "\n";
      context.exitCode = kExitLinkFailure;
      return;
    }
    std::cerr << "Produce EDS file is OK\n";
    std::cout << written->string() << "\n";
  });
}

}  // namespace ntb::cli
