/*
 * Registers the "show" subcommand. It loads a configuration file, builds the offline device model
 * from it, and prints either the model as JSON indented by two spaces or a text summary. A failure
 * at either step goes to stderr, sets the usage exit code and prints no model.
 */
#include <iostream>

#include <nlohmann/json.hpp>

#include "commands.h"
#include "ntb/config/configuration.h"

namespace ntb::cli {

void AddShowCommand(CLI::App& app, Context& context) {
  struct Options {
    std::string path;
    bool json = false;
  };
  // A shared_ptr keeps the fields alive for the callback after this function returns; CLI11 fills
  // them before the callback runs.
  auto options = std::make_shared<Options>();
  CLI::App* show = app.add_subcommand("show", "Show the device model a configuration file describes");
  show->add_option("config", options->path, "Configuration file (JSON)")->required();
  show->add_flag("--json", options->json, "Print the whole model as JSON");
  show->callback([options, &context] {
    const auto config = LoadConfigurationFile(options->path);
    if (!config) {
      std::cerr << "ntbctl: " << config.error() << "\n";
      context.exitCode = kExitUsage;
      return;
    }
    const auto model = BuildOfflineModel(*config);
    if (!model) {
      // Only the model error gets the path in front of it; the load error is printed as it comes.
      std::cerr << "ntbctl: " << options->path << ": " << model.error() << "\n";
      context.exitCode = kExitUsage;
      return;
    }
    if (options->json) {
      std::cout << ModelToJson(*model).dump(2) << "\n";
    } else {
      std::cout << ModelSummary(*model);
    }
  });
}

}  // namespace ntb::cli
