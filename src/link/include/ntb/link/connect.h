#pragma once
// ConnectDevice probes the device on the chosen port in one fixed exchange
// sequence: it brings the console to its main prompt, reads the firmware words
// and the configuration image from the EEPROM, reads the node-ID, baud-rate and
// module registers, asks the serial-bus modules for their names, identifies
// every module, checks firmware and stored configuration, and restores the
// stored channel settings or applies the defaults. It fills the DeviceModel and
// the DeviceImage and returns what the main window shows, or the failure.

#include <cstdint>
#include <expected>
#include <string>
#include <vector>

#include "ntb/link/console_link.h"
#include "ntb/link/device_image.h"
#include "ntb/link/link_outcome.h"
#include "ntb/model/device_model.h"

namespace ntb {

// Where the channel settings of a connect came from.
enum class StoredSettings {
  Restored,            // the stored arrangement matched: settings restored
  StampInvalid,        // the stored stamp was out of range: defaults, stamp zeroed
  ArrangementChanged,  // the modules differ from the stored ones: defaults
  Incomplete,          // the last download did not finish (its mark is stored): defaults, stamp zeroed
  NothingStored,       // no download wrote the header (reset or erased): defaults, stamp zeroed
};

struct ConnectReport {
  std::string firmwareText;  // e.g. "1.05---2009/04/15"
  std::string baudText;      // e.g. "  125   Kbps", "Initial Mode", "Error"
  std::uint8_t nodeId = 0;
  bool lockSelected = false;  // "Lock the module setting" rather than "Unlock"
  StoredSettings storedSettings = StoredSettings::Restored;
  // Slots whose stored counter or pulse values did not fit their fields; their
  // stored configuration was not used and they got the defaults.
  std::vector<std::uint8_t> mendedSlots;

  // The window shows kArrangementChangedMessage once.
  bool arrangementChanged() const { return storedSettings == StoredSettings::ArrangementChanged; }
  // The window shows kIncompleteDownloadMessage once.
  bool downloadIncomplete() const { return storedSettings == StoredSettings::Incomplete; }
  // The window shows kNoConfigurationStoredMessage once.
  bool nothingStored() const { return storedSettings == StoredSettings::NothingStored; }
};

// Runs the connect on the port chosen on `link`. On success the model holds
// the device (configurationLoaded set) and the image its EEPROM contents.
// `reading`: StoreBack is the maker's sequence (the app, and a download or
// reset that writes next); ReadOnly stores no word (the audits).
std::expected<ConnectReport, LinkFailure> ConnectDevice(ConsoleLink& link, DeviceModel& model, DeviceImage& image,
                                                        const LinkProgress& progress = {},
                                                        ImageReading reading = ImageReading::StoreBack);

// The messages a connect has for the user, in the order to show them: a
// download that did not finish, a changed module arrangement, no stored
// configuration at all, and one per slot whose stored values did not fit.
std::vector<std::string> ConnectNotices(const ConnectReport& report);

// "1.05---2009/04/15": major, minor with two digits, year, month, day.
std::string FirmwareText(const FirmwareInfo& firmware);

}  // namespace ntb
