#pragma once
// What one run of the desktop app holds, apart from the windows: the device
// model and its EEPROM image, the port of the last good connect, the on-line /
// off-line switch, the lock choice (bit 0 of the image's lock word, which the
// download writes and Save Configuration saves), the wizard's choices of its
// last Finish, the slot selection and the one busy flag of the link jobs,
// and what of the configuration is neither downloaded nor saved yet.
// Transitions return what changed; the windows render the state after them.

#include <bitset>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>

#include "ntb/canopen/eds_writer.h"
#include "ntb/config/channel_panel.h"
#include "ntb/config/configuration.h"
#include "ntb/config/configured_device.h"
#include "ntb/link/connect.h"
#include "ntb/link/device_image.h"
#include "ntb/link/link_outcome.h"
#include "ntb/model/device_model.h"
#include "ntb/session/slot_selection.h"

namespace ntb {

enum class SessionMode : std::uint8_t { Online, Offline };

// The wizard's choices of its last Finish, as a configuration file keeps them.
struct EdsChoices {
  EdsTextFields texts;
  ErrorControl errorControl = ErrorControl::NodeGuarding;
  bool timeStamp = false;
  friend bool operator==(const EdsChoices& a, const EdsChoices& b) {
    return a.texts.description == b.texts.description && a.texts.createdBy == b.texts.createdBy &&
           a.errorControl == b.errorControl && a.timeStamp == b.timeStamp;
  }
};

// The response time-out the app starts with (ms).
inline constexpr std::int16_t kInitialResponseTimeout = 300;

// What a transition changed.
struct SessionChange {
  bool configurationDropped = false;  // the loaded configuration is gone
  bool deviceShown = false;           // the device (again) shown with its slots
  std::optional<std::string> status;  // the new status text
  friend bool operator==(const SessionChange&, const SessionChange&) = default;
};

class SessionState {
 public:
  DeviceModel model;
  DeviceImage image;
  // The port of the last good connect: a download goes there.
  std::string connectedPort;
  EdsChoices edsChoices;
  std::filesystem::path edsFolder;
  std::int16_t responseTimeout = kInitialResponseTimeout;
  SlotSelection selection;

  SessionMode mode() const { return mode_; }
  bool online() const { return mode_ == SessionMode::Online; }
  bool configurationLoaded() const { return model.configurationLoaded; }
  // LinkBusy: a link job has started and its result is not applied yet.
  bool busy() const { return busy_; }
  // What the last good connect reported, while its device is the one loaded.
  const std::optional<ConnectReport>& shownReport() const { return shownReport_; }

  // A link job starts (false, and nothing changes, while one runs) and ends.
  bool BeginJob();
  void EndJob();

  // "Lock the module setting" (true) or "Unlock": what the next download
  // writes and what Save Configuration saves (off-line: what the opened file
  // holds; a connect takes the device's). The user's choice: another one than
  // the device held at the connect (or the file held, or the last download
  // or save wrote) is a change; choosing that one again is none.
  bool lockChosen() const { return LockOptionSelected(image); }
  void ChooseLock(bool lock);

  // Changes neither downloaded nor saved: a Set, a channel mode, a lock
  // choice or wizard choices other than the clean ones, or a configuration
  // built off-line. A connect, an opened file, a download or a save starts
  // clean again.
  bool unsavedChanges() const;
  // The slot's record holds such a change.
  bool slotChanged(int slot) const;
  // The file the configuration was opened from or last saved to; none after
  // a connect or an off-line setting not saved yet.
  const std::optional<std::filesystem::path>& configurationFile() const { return configurationFile_; }

  // The channel panel `panel` shows other choices than the selected slot's
  // record holds: "Set" has something to store, leaving would drop it.
  bool PanelHasEdits(const ChannelPanel& panel) const;
  // "Set": stores `panel` into the selected slot's record. False (nothing
  // stored) when no slot with a channel panel is selected.
  bool StoreChannelPanel(const ChannelPanel& panel);
  // The channel mode (0 differential, 1 single-ended) of the selected slot's
  // switchable module. False when there is none.
  bool ChooseChannelMode(std::uint8_t mode);
  // The wizard's choices at its Finish.
  void ChooseEdsChoices(const EdsChoices& choices);

  // The on-line / off-line switch: the configuration is dropped, with its
  // wizard choices and lock choice.
  SessionChange SwitchMode(SessionMode mode);

  // A port chosen from the list (or a rescan that changed the choice): another
  // port than the connected one may be another device, whose image must never
  // be written into this one, so the configuration is dropped. Editing the
  // port's text alone is no choice; a typed port takes effect at the connect.
  SessionChange ChoosePort(const std::string& path);
  // Whether choosing `path` would drop the loaded configuration.
  bool PortChoiceDrops(const std::string& path) const;

  // A connect (or EEPROM reset) ended: `model` and `image` are the job's
  // copies after it, `port` the port it used. A failure's status is its
  // status text, or its message where it has none (the status never keeps
  // "Connecting").
  SessionChange ConnectEnded(const std::expected<ConnectReport, LinkFailure>& result, DeviceModel model,
                             DeviceImage image, const std::string& port);
  // A job ended with an exception: nothing it touched is trusted.
  SessionChange JobFailedUnexpectedly();

  // A configuration made in the off-line window: every slot of it is new,
  // and none of it is saved.
  SessionChange LoadOfflineConfiguration(DeviceModel offlineModel);
  // A configuration file read: off-line mode with every value the file holds
  // (model, texts and choices, lock), nothing changed since.
  SessionChange OpenConfiguration(const ConfiguredDevice& configured, const std::filesystem::path& file);
  // The configuration was saved to `file` / downloaded into the device: it
  // holds no change any more.
  void ConfigurationSaved(const std::filesystem::path& file);
  void ConfigurationDownloaded();

  // The configuration to save: the model with the wizard's choices and the
  // lock choice (a file's own, off-line).
  Configuration ConfigurationToSave() const;
  // Takes the EDS choices a configuration file holds.
  static EdsChoices ChoicesOf(const Configuration& config);

 private:
  SessionMode mode_ = SessionMode::Online;
  bool busy_ = false;
  std::optional<ConnectReport> shownReport_;
  std::bitset<8> changedSlots_;
  bool newConfiguration_ = false;  // built off-line, never saved
  // The lock and wizard choices at the last clean point (connect, opened
  // file, download, save): other ones are a change of no one slot.
  bool cleanLock_ = false;
  EdsChoices cleanEdsChoices_;
  std::optional<std::filesystem::path> configurationFile_;

  // A configuration loaded or dropped: no change, no file; the lock and
  // wizard choices as they are now are the clean ones.
  void StartClean();
  void TakeCleanChoices();
  SlotRecord* SelectedRecord();
  const SlotRecord* SelectedRecord() const;
};

// The status text after an unexpected failure of a job.
std::string UnexpectedErrorText(std::string_view description);

}  // namespace ntb
