/*
 * Builds what the device-file jobs report. A pulled configuration takes its settings from the
 * device model and its lock from the connect report. A check lists lines about the device's stored
 * configuration first, then the setting-by-setting differences between the device and the file.
 * The remaining helpers word the difference count and the message that refuses a mismatching
 * download.
 */
#include "ntb/jobs/device_file_jobs.h"

#include "ntb/config/configuration_compare.h"

namespace ntb::jobs {

Configuration PulledConfiguration(const DeviceModel& model, const ConnectReport& report) {
  Configuration config = ConfigurationFromModel(model);
  // The lock comes from the connect report, not from the model.
  config.lock = report.lockSelected;
  return config;
}

std::vector<std::string> StoredConfigurationLines(const ConnectReport& report) {
  std::vector<std::string> lines;
  switch (report.storedSettings) {
    // A restored configuration adds no line; every other state adds exactly one.
    case StoredSettings::Restored:
      break;
    case StoredSettings::StampInvalid:
      lines.emplace_back("stored configuration: the device's stored time stamp is out of range; it uses defaults");
      break;
    case StoredSettings::ArrangementChanged:
      lines.emplace_back("stored configuration: the device stores another module arrangement; it uses defaults");
      break;
    case StoredSettings::Incomplete:
      lines.emplace_back("stored configuration: the device's last download did not finish; it uses defaults");
      break;
    case StoredSettings::NothingStored:
      lines.emplace_back("stored configuration: the device stores no configuration; it uses defaults");
      break;
  }
  // One further line for each slot the report lists as mended, after the stored-configuration
  // line.
  for (const std::uint8_t slot : report.mendedSlots)
    lines.push_back("slot " + std::to_string(slot) +
                    ": the device's stored counter or pulse values do not fit their fields; it uses defaults");
  return lines;
}

std::vector<std::string> DeviceDifferences(const ConnectReport& report, const DeviceModel& device,
                                           const ConfiguredDevice& file) {
  std::vector<std::string> lines = StoredConfigurationLines(report);
  // The device side uses the lock from the report and the file side uses the file's own lock, so a
  // lock difference is compared too.
  const auto compared = CompareConfigurations({device, "device", report.lockSelected}, {file.model, "file", file.lock});
  lines.insert(lines.end(), compared.begin(), compared.end());
  return lines;
}

std::string DifferenceCount(std::size_t count) {
  if (count == 0) return "no differences";
  // Gives "1 difference" in the singular and "3 differences" for larger counts.
  return std::to_string(count) + (count == 1 ? " difference" : " differences");
}

std::string MismatchMessage(std::string_view config, std::string_view port, const std::vector<std::string>& differences) {
  std::string message = std::string(config) + " does not match the device on " + std::string(port) + ":";
  // Each difference goes on its own line, indented two spaces; with no differences only the
  // heading line remains.
  for (const std::string& difference : differences) message += "\n  " + difference;
  return message;
}

}  // namespace ntb::jobs
