/*
 * Implements ntbctl show, which reads one configuration file off-line and prints the device model
 * it describes, as a summary or as JSON. LoadConfiguredDevice is the shared loader that the diff,
 * eds and download commands also call: it reports a file that cannot be used and prints the
 * configuration's warnings. The show callback loads the file, rebuilds the PDO tables from the
 * model and works out which channels no enabled PDO carries, then chooses JSON or text output.
 */
#include <iostream>

#include <nlohmann/json.hpp>

#include "commands.h"
#include "ntb/config/configuration.h"
#include "ntb/config/setting_values.h"
#include "ntb/canopen/io_map.h"
#include "pdo_output.h"

namespace ntb::cli {

// On a read failure the error is reported with the usage exit code, and nullopt tells the caller
// to stop; warnings go to stderr so that standard output holds only the result.
std::optional<ConfiguredDevice> LoadConfiguredDevice(const std::string& path, Context& context) {
  auto configured = ReadConfiguration(path);
  if (!configured) {
    ReportError(context, kExitUsage, Outcome::ConfigurationError, configured.error());
    return std::nullopt;
  }
  for (const std::string& warning : ConfigurationWarnings(configured->config))
    std::cerr << "ntbctl: warning: " << warning << "\n";
  return std::move(*configured);
}

void AddShowCommand(CLI::App& app, Context& context) {
  struct Options {
    std::string path;
    bool pdo = false;
  };
  // Held by a shared pointer because CLI11 writes the parsed values here and the callback reads
  // them after this function has returned.
  auto options = std::make_shared<Options>();
  CLI::App* show = app.add_subcommand("show", "Show the device model a configuration file describes");
  show->add_option("config", options->path, "Configuration file (JSON; \"-\": standard input)")->required();
  show->add_flag("--json", context.json, "Print the whole model (and the PDO tables), or the failure, as JSON");
  show->add_flag("--pdo", options->pdo, "Print the receive and transmit PDO tables");
  show->footer(
      "--pdo also names the channels in disabled PDOs (PDO 5 and up) and in no PDO, with what to do\n"
      "(the iomap command gives every channel's place).\n"
      "Example: ntbctl show line2.json --pdo");
  show->callback([options, &context] {
    const auto offline = LoadConfiguredDevice(options->path, context);
    if (!offline) return;
    const DeviceModel& model = offline->model;
    // The tables and notes are made before the output is chosen, because the JSON object always
    // needs them and the text needs them with --pdo.
    const PdoTables pdos = RebuildPdoTables(model);
    // The channels a master set up from the files would not receive or send.
    const std::vector<std::string> notes = IoMapNotes(BuildIoMap(model, pdos));
    if (context.json) {
      auto j = ModelToJson(model);
      AddPdoTablesJson(j, pdos);
      // JSON always carries the PDO tables and the notes, with or without --pdo.
      j["channelsNoEnabledPdoCarries"] = notes;
      PrintJsonResult(std::move(j));
      return;
    }
    std::cout << ModelSummary(model);
    if (!options->pdo) return;
    std::cout << "\n" << PdoTablesText(pdos);
    // The heading is printed only when at least one channel has no enabled PDO.
    if (notes.empty()) return;
    std::cout << "\nChannels no enabled PDO carries:\n";
    for (const std::string& note : notes) std::cout << "  " << note << "\n";
  });
}

}  // namespace ntb::cli
