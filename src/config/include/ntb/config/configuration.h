#pragma once
// Configuration files: an off-line configuration as JSON, loaded through the
// same road as the off-line "Save Setting" (record setup from each model name,
// the channel settings as "Set" stores them, then the catalogues and the
// setting procedures). Every bad value is reported with the field, slot and
// channel it concerns; nothing is half-loaded.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <istream>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "ntb/model/device_model.h"

namespace ntb {

enum class ErrorControl { NodeGuarding, Heartbeat };

struct Configuration {
  std::uint8_t slotCount = 1;
  std::uint8_t nodeId = 1;
  std::uint8_t baudCode = 3;
  std::vector<std::optional<std::string>> modules;        // one per slot; empty slot = nullopt
  std::map<int, std::vector<int>> channelSettings;         // slot -> entries from channel 0 on
  std::string description;                                 // EDS header texts (printable ASCII)
  std::string createdBy;
  ErrorControl errorControl = ErrorControl::NodeGuarding;
  bool timeStamp = false;
  std::optional<bool> lock;                                // lock choice for the download
};

// Parses a JSON text the way configuration files are read: a field given
// twice in one object is refused (which one was meant is not known), and a
// syntax error says where ("line 3, column 7: ...").
std::expected<nlohmann::json, std::string> ParseStrictJson(std::string_view jsonText);

// Parses and checks a configuration file's text. The error names the field
// (and slot and channel) and what is allowed.
std::expected<Configuration, std::string> ParseConfiguration(std::string_view jsonText);
// Reads a configuration file: a regular file only (a FIFO or a device would
// keep the reader waiting or never end), at most 1 MiB.
std::expected<Configuration, std::string> LoadConfigurationFile(const std::filesystem::path& path);
// A configuration's bytes from a stream (at most 1 MiB; one byte more is
// never read) or from a regular file, for a caller that keeps the bytes (to
// hash them) besides parsing them.
std::expected<std::string, std::string> ReadConfigurationText(std::istream& in, std::string_view name);
std::expected<std::string, std::string> ReadConfigurationFileText(const std::filesystem::path& path);
// Reads a configuration from a stream (standard input for "-"); `name` is
// what messages call it.
std::expected<Configuration, std::string> LoadConfigurationStream(std::istream& in, std::string_view name);

// The longest description or createdBy text: the EDS lines "Description=..."
// and "CreatedBy=..." then stay well within the 255 characters a line may
// have for EDS readers.
inline constexpr std::size_t kMaxHeaderTextLength = 200;

// The configuration as file text (pretty-printed JSON).
std::string ConfigurationToJsonText(const Configuration& config);

// Writes the configuration file; an existing file is replaced only by a
// complete one. The error names the path and the reason.
std::expected<void, std::string> SaveConfigurationFile(const std::filesystem::path& path,
                                                       const Configuration& config);

// Builds the slot model as the off-line "Save Setting" does, with the
// configuration's channel settings applied as "Set" stores them.
std::expected<DeviceModel, std::string> BuildOfflineModel(const Configuration& config);

// Stores channel settings into a slot of an identified model as "Set" does
// (list position, range code or direction bit map per entry), after checking
// them against the module's option lists, the common-setting rule and the
// counter pair rule; then derives the ranges. Entries beyond those given keep
// their values. On error nothing is changed.
std::expected<void, std::string> ApplyChannelSettings(DeviceModel& model, std::uint8_t slot,
                                                      const std::vector<int>& entries);

// The configuration of a model (e.g. of a connected device) for saving.
Configuration ConfigurationFromModel(const DeviceModel& model);

// The model as JSON for people and scripts, the same in every command:
// slotCount, nodeId, baudRate (kbit/s, as a configuration file gives it; null
// for the initial mode or an unknown code), the byte totals, the slot lists
// with named kinds, and per slot its model, family ("4K", "43K"), kind text,
// channel counts, channel mode and the setting code of each channel. The
// record's internal arrays (error values, range spans, counter and pulse
// words) are left out.
nlohmann::ordered_json ModelToJson(const DeviceModel& model);
// Every field of the model and of each SlotRecord (lowerCamelCase, enum
// values as numbers): for comparing two models in tests, not for users.
nlohmann::ordered_json ModelRecordsJson(const DeviceModel& model);
// A record's channel counts by name: digitalInputs, digitalOutputs,
// analogInputs, analogOutputs, counters, pulseOutputs.
nlohmann::ordered_json ChannelCountsJson(const SlotRecord& rec);
// "4K" for a parallel-bus module, "43K" for a serial-bus one.
std::string_view FamilyName(const SlotRecord& rec);

}  // namespace ntb
