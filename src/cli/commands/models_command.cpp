// ntbctl models and ntbctl init: what a configuration file may name, and a
// first configuration file with every default spelled out.

#include <algorithm>
#include <cctype>
#include <iostream>
#include <sstream>

#include "commands.h"
#include "ntb/config/channel_panel.h"
#include "ntb/config/offline_setup.h"
#include "ntb/config/setting_values.h"
#include "ntb/util/text.h"
#include "ntb/util/utf8_path.h"

namespace ntb::cli {
namespace {

// A one-slot off-line model holding `name`, built on the road a configuration
// file takes, so what is shown is what a file gets.
SlotRecord RecordFor(std::string_view name) {
  // A one-slot Configuration naming just this module goes through BuildOfflineModel, the same
  // builder a configuration file uses.
  Configuration config;
  config.slotCount = 1;
  config.modules = {std::string(name)};
  auto model = BuildOfflineModel(config);
  // If the model cannot be built, the facts carry a default SlotRecord instead.
  return model ? model->slots.at(0) : SlotRecord{};
}

// A model's display name, its one-slot record, and its channel-setting options, which are null
// when the model has none.
struct ModelFacts {
  std::string name;
  SlotRecord rec;
  const ModelOptions* options;
};

ModelFacts FactsFor(std::string_view name) {
  ModelFacts facts{std::string(name), RecordFor(name), nullptr};
  // Options are looked up by the family and model name of the built record, not by the text passed
  // in.
  facts.options = FindModelOptions(facts.rec.family, facts.rec.modelName);
  return facts;
}

std::string FamilyText(const SlotRecord& rec) { return std::string(FamilyName(rec)); }

nlohmann::ordered_json ChannelsJson(const SlotRecord& rec) { return ChannelCountsJson(rec); }

std::string ChannelsText(const SlotRecord& rec) {
  std::string text;
  // Zero counts are skipped and the rest are comma-joined: 8 DI and 8 DO give "8 DI, 8 DO", and a
  // model with no counts at all becomes "no channels".
  const auto add = [&text](int count, std::string_view kind) {
    if (count == 0) return;
    if (!text.empty()) text += ", ";
    text += std::to_string(count) + " " + std::string(kind);
  };
  add(rec.diChannels, "DI");
  add(rec.doChannels, "DO");
  add(rec.aiChannels, "AI");
  add(rec.aoChannels, "AO");
  add(rec.counterChannels, "counter");
  add(rec.pulseChannels, "pulse");
  return text.empty() ? "no channels" : text;
}

// The default entries of a model, as a configuration file holds them.
std::vector<int> DefaultEntries(const SlotRecord& rec) {
  DeviceModel model;
  model.ResetSlots(1);
  model.slots[0] = rec;
  // The record is put in slot 0 of a fresh model, and that model is converted the way a saved file
  // would be, so slot 0's entries are exactly what a file would hold.
  const Configuration saved = ConfigurationFromModel(model);
  const auto it = saved.channelSettings.find(0);
  // The result is empty when the conversion stores no entries for slot 0.
  return it == saved.channelSettings.end() ? std::vector<int>{} : it->second;
}

void PrintList(Context& context) {
  std::vector<ModelFacts> all;
  // Facts are built for every name in the order ConfigurationModelNames returns them, so both
  // output forms list models in that order.
  for (const std::string_view name : ConfigurationModelNames()) all.push_back(FactsFor(name));
  if (context.json) {
    nlohmann::ordered_json models = nlohmann::ordered_json::array();
    for (const ModelFacts& f : all)
      models.push_back({{"model", f.name},
                        {"family", FamilyText(f.rec)},
                        {"kind", f.rec.kindText},
                        {"channels", ChannelsJson(f.rec)},
                        {"channelSettings", f.options != nullptr}});
    PrintJsonResult({{"models", models}});
    return;
  }
  std::cout << "MODEL     FAMILY  KIND     CHANNELS                      SETTINGS\n";
  for (const ModelFacts& f : all) {
    std::string line = f.name;
    // The name column is fixed at 10 characters, and resize also cuts longer names to 10; the
    // family column below works the same way at 8.
    line.resize(10, ' ');
    std::string family = FamilyText(f.rec);
    family.resize(8, ' ');
    std::string kind = f.rec.kindText.empty() ? "-" : f.rec.kindText;
    // The kind and channel columns always keep at least one space after their text and are never
    // cut: "8 DI, 8 DO" is padded to 30 characters, and a 35-character text becomes 36.
    kind.resize(std::max<std::size_t>(kind.size() + 1, 9), ' ');
    std::string channels = ChannelsText(f.rec);
    channels.resize(std::max<std::size_t>(channels.size() + 1, 30), ' ');
    std::cout << line << family << kind << channels << (f.options != nullptr ? "yes" : "no") << "\n";
  }
  std::cout << "\nA configuration file names these in \"modules\" (or \"None\"/null for an empty slot).\n"
               "\"ntbctl models MODEL\" shows the setting values of one model.\n";
}

void PrintOne(const ModelFacts& f, Context& context) {
  // All four values are derived only when the model has options, so a model without channel
  // settings yields empty values, defaults and meaning.
  const std::vector<SettingValue> values = f.options != nullptr ? SettingValues(*f.options) : std::vector<SettingValue>{};
  const std::vector<int> defaults = f.options != nullptr ? DefaultEntries(f.rec) : std::vector<int>{};
  const std::string meaning = f.options != nullptr ? EntryMeaning(*f.options, f.rec.settingScope) : std::string();
  const bool rangeCodes = f.options != nullptr && f.options->kind == ListKind::RangeCodes;
  if (context.json) {
    nlohmann::ordered_json j{{"model", f.name},
                             {"family", FamilyText(f.rec)},
                             {"kind", f.rec.kindText},
                             {"channels", ChannelsJson(f.rec)},
                             {"channelSettings", f.options != nullptr}};
    if (f.options != nullptr) {
      j["entryMeaning"] = meaning;
      j["rangeCodes"] = rangeCodes;
      nlohmann::ordered_json list = nlohmann::ordered_json::array();
      for (const SettingValue& v : values) list.push_back({{"value", v.value}, {"text", v.text}});
      j["values"] = list;
      j["defaultEntries"] = defaults;
    }
    PrintJsonResult(j);
    return;
  }
  std::cout << f.name << ": " << FamilyText(f.rec) << " module, " << (f.rec.kindText.empty() ? "" : f.rec.kindText + ", ")
            << ChannelsText(f.rec) << "\n";
  if (f.options == nullptr) {
    std::cout << "No channel settings: leave it out of \"channelSettings\".\n";
    return;
  }
  std::cout << "channelSettings entries: " << meaning << ".\n";
  if (!values.empty()) {
    std::cout << "Values";
    if (rangeCodes)
      std::cout << " (range codes: write the number, or its two hexadecimal digits as text, e.g. \""
                << values.back().text.substr(0, 2) << "\")";
    std::cout << ":\n";
    for (const SettingValue& v : values) {
      std::cout << "  " << v.text;
      if (rangeCodes) std::cout << "  (= " << v.value << ")";
      std::cout << "\n";
    }
  }
  std::cout << "Default entries:";
  for (const int v : defaults) std::cout << " " << v;
  std::cout << "\n";
}

// "none", "None", "-" or an empty text: an empty slot.
bool MeansEmptySlot(std::string name) {
  // The parameter is a copy, so lowercasing it lets "None", "NONE" and "NULL" match without
  // changing the caller's text.
  std::ranges::transform(name, name.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return name.empty() || name == "none" || name == "-" || name == "null";
}

std::string UnknownModelMessage(std::string_view name) {
  std::string message = "\"" + std::string(name) + "\" is not a model a configuration file may name";
  // A suggestion is added only when ClosestModelName finds one.
  if (const auto closest = ClosestModelName(name)) message += "; did you mean " + std::string(*closest) + "?";
  return message + " (\"ntbctl models\" lists them)";
}

void AddModels(CLI::App& app, Context& context) {
  struct Options {
    std::string model;
  };
  // The options live in a shared_ptr captured by the callback, so they survive after AddModels
  // returns and until CLI11 runs the callback.
  auto options = std::make_shared<Options>();
  CLI::App* models = app.add_subcommand("models", "List the module models a configuration file may name, or "
                                                  "the setting values of one");
  models->add_option("model", options->model, "A model name, e.g. 4012H8");
  models->add_flag("--json", context.json, "Print the list or the model as JSON");
  models->footer("Examples: ntbctl models\n          ntbctl models 43105RC");
  models->callback([options, &context] {
    if (options->model.empty()) {
      PrintList(context);
    } else if (const auto model = OfflineModelNamed(options->model)) {
      PrintOne(FactsFor(std::string(*model)), context);
    } else {
      ReportError(context, kExitUsage, kConfigurationErrorOutcome, UnknownModelMessage(options->model));
      // Returning here skips the kExitOk assignment, so the exit code is whatever ReportError set.
      return;
    }
    context.exitCode = kExitOk;
  });
}

void AddInit(CLI::App& app, Context& context) {
  struct Options {
    int slots = 0;
    std::vector<std::string> modules;
    int nodeId = 1;
    int baudRate = 125;
    std::string output = "-";
  };
  auto options = std::make_shared<Options>();
  CLI::App* init = app.add_subcommand("init", "Write a complete configuration file with every default spelled out");
  init->add_option("--slots", options->slots, "Slot count of the device: 1, 2 or 4")
      ->required()
      ->check(CLI::IsMember({1, 2, 4}));
  init->add_option("--modules", options->modules, "One model per slot, comma-separated; none for an empty slot")
      ->required()
      ->delimiter(',');
  init->add_option("--node-id", options->nodeId, "CAN node ID (default 1)")->check(CLI::Range(0, 127));
  init->add_option("--baud-rate", options->baudRate, "CAN bit rate in kbit/s (default 125)")
      ->check(CLI::IsMember({10, 20, 50, 125, 250, 500, 800, 1000}));
  init->add_option("-o,--output", options->output, "File to write (default \"-\": standard output)")
      ->check(NonEmptyPath());
  init->footer(
      "A key left out of a configuration file means its default for every command and the app: a channel\n"
      "without an entry has its default setting, no \"lock\" is unlocked, no texts are the built-in ones.\n"
      "A download stores every value the file means, whatever the device held before.\n"
      "Example: ntbctl init --slots 4 --modules 4022,43105RC,none,4012H16 -o line2.json");
  init->callback([options, &context] {
    // One name is needed per slot: --slots 4 with three names is rejected as "(4), got 3".
    if (options->modules.size() != static_cast<std::size_t>(options->slots)) {
      ReportError(context, kExitUsage, kConfigurationErrorOutcome,
                  "--modules: give one model per slot (" + std::to_string(options->slots) + "), got " +
                      std::to_string(options->modules.size()));
      return;
    }
    Configuration config;
    config.slotCount = static_cast<std::uint8_t>(options->slots);
    config.nodeId = static_cast<std::uint8_t>(options->nodeId);
    // baudCode stores the rate's position in kBaudRatesKbps, not the rate in kbit/s.
    config.baudCode = static_cast<std::uint8_t>(
        std::ranges::find(kBaudRatesKbps, options->baudRate) - kBaudRatesKbps.begin());
    for (std::size_t i = 0; i < options->modules.size(); ++i) {
      const std::string& name = options->modules[i];
      // An empty slot still takes an entry (nullopt), so later modules keep their slot positions.
      if (MeansEmptySlot(name)) {
        config.modules.emplace_back(std::nullopt);
        continue;
      }
      const auto model = OfflineModelNamed(name);
      if (!model) {
        ReportError(context, kExitUsage, kConfigurationErrorOutcome,
                    "--modules slot " + std::to_string(i) + ": " + UnknownModelMessage(name));
        return;
      }
      config.modules.emplace_back(std::string(*model));
    }
    // Warnings are printed to stderr and do not stop the command.
    for (const std::string& warning : ConfigurationWarnings(config)) std::cerr << "ntbctl: warning: " << warning << "\n";
    const auto model = BuildOfflineModel(config);
    if (!model) {
      ReportError(context, kExitUsage, kConfigurationErrorOutcome, model.error());
      return;
    }
    // Every slot's default settings, as the channel panel would store them.
    Configuration complete = ConfigurationFromModel(*model);
    complete.description = config.description;
    complete.createdBy = config.createdBy;
    complete.errorControl = config.errorControl;
    complete.timeStamp = config.timeStamp;
    complete.lock = false;
    if (options->output == "-") {
      std::cout << ConfigurationToJsonText(complete);
      // With "-", CheckStandardOutput decides whether the run may still end with kExitOk.
      if (!CheckStandardOutput(context)) return;
    } else if (auto saved = SaveConfigurationFile(Utf8Path(options->output), complete); !saved) {
      ReportError(context, kExitFileError, kFileErrorOutcome, saved.error());
      return;
    } else {
      // The confirmation goes to stderr, so standard output stays empty when a file is written.
      std::cerr << "ntbctl: wrote " << options->output << "\n";
    }
    context.exitCode = kExitOk;
  });
}

}  // namespace

void AddModelsCommands(CLI::App& app, Context& context) {
  AddModels(app, context);
  AddInit(app, context);
}

}  // namespace ntb::cli
