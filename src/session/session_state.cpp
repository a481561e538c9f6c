/*
 * Holds the session's state between link jobs and user actions; each transition updates the model,
 * image, selection and change tracking together and reports what the window must redo. Change
 * tracking has two parts: a bit per slot for Set and channel-mode edits, and the lock and wizard
 * choices compared with copies taken at the last clean point. Clean points are reached by
 * StartClean (everything reset) or TakeCleanChoices (choices only), so those calls must come after
 * the lock and choices hold their new values.
 */
#include "ntb/session/session_state.h"

#include <utility>

#include "ntb/model/catalogue.h"
#include "ntb/util/translatable.h"

namespace ntb {

std::string UnexpectedErrorText(std::string_view description) {
  return "Unexpected error: " + std::string(description);
}

// One job at a time: a second BeginJob before EndJob returns false and leaves the flag set.
bool SessionState::BeginJob() {
  if (busy_) return false;
  busy_ = true;
  return true;
}

void SessionState::EndJob() { busy_ = false; }

// The image is written only on a real change; whether it counts as unsaved is judged later against
// cleanLock_, so choosing the clean value again is no change.
void SessionState::ChooseLock(bool lock) {
  if (lock == lockChosen()) return;
  SetLockOption(image, lock);
}

// The lock and wizard choices count only while a configuration is loaded; with none loaded, only a
// slot bit or an unsaved off-line build counts.
bool SessionState::unsavedChanges() const {
  if (changedSlots_.any() || newConfiguration_) return true;
  return configurationLoaded() && (lockChosen() != cleanLock_ || !(edsChoices == cleanEdsChoices_));
}

// Out-of-range slots, kNoSlotSelected (8) among them, are never changed.
bool SessionState::slotChanged(int slot) const {
  return slot >= 0 && static_cast<std::size_t>(slot) < changedSlots_.size() &&
         changedSlots_.test(static_cast<std::size_t>(slot));
}

// TakeCleanChoices reads the lock and choices as they are now, so callers set those first.
void SessionState::StartClean() {
  changedSlots_.reset();
  newConfiguration_ = false;
  configurationFile_.reset();
  TakeCleanChoices();
}

void SessionState::TakeCleanChoices() {
  cleanLock_ = lockChosen();
  cleanEdsChoices_ = edsChoices;
}

// Null unless the selected slot passes SlotSelectable, so callers need not check the selection or
// the loaded flag themselves.
const SlotRecord* SessionState::SelectedRecord() const {
  const int slot = selection.selected();
  if (!SlotSelectable(model, slot)) return nullptr;
  return &model.slots[static_cast<std::size_t>(slot)];
}

// Reuses the const lookup; the record belongs to the non-const model, so dropping const is sound
// here.
SlotRecord* SessionState::SelectedRecord() {
  return const_cast<SlotRecord*>(std::as_const(*this).SelectedRecord());
}

// A panel built for another model name never has edits. Otherwise the selected entries of each
// list are compared with a panel freshly built from the stored record.
bool SessionState::PanelHasEdits(const ChannelPanel& panel) const {
  const SlotRecord* rec = SelectedRecord();
  if (!rec || !rec->hasChannelPanel() || panel.modelName != rec->modelName) return false;
  // What the panel shows of the record, chosen as it was built: the lists
  // the user changed differ from it.
  const ChannelPanel stored = ShowChannelSettings(rec->family, rec->modelName, *rec);
  for (std::size_t ch = 0; ch < panel.lists.size(); ++ch)
    if (panel.lists[ch].selected != stored.lists[ch].selected) return true;
  return false;
}

bool SessionState::StoreChannelPanel(const ChannelPanel& panel) {
  SlotRecord* rec = SelectedRecord();
  if (!rec || !rec->hasChannelPanel()) return false;
  // A Set that stores the same setting returns true but marks no slot.
  const auto before = rec->channelSetting;
  StoreChannelSettings(*rec, panel);
  if (rec->channelSetting != before) changedSlots_.set(static_cast<std::size_t>(selection.selected()));
  return true;
}

bool SessionState::ChooseChannelMode(std::uint8_t mode) {
  SlotRecord* rec = SelectedRecord();
  if (!rec || !IsSwitchableModel(*rec)) return false;
  // Choosing the mode the record already has is a success that marks nothing.
  if (rec->channelMode == mode) return true;
  rec->channelMode = mode;
  const auto slot = static_cast<std::uint8_t>(selection.selected());
  // The record's mode is set before ApplyChannelMode runs, so that call sees the new mode.
  ApplyChannelMode(model, slot);
  changedSlots_.set(slot);
  return true;
}

// No flag is set here; unsavedChanges compares these choices with cleanEdsChoices_.
void SessionState::ChooseEdsChoices(const EdsChoices& choices) {
  edsChoices = choices;
}

// Drops the configuration even when the mode stays the same. Choices and lock are cleared before
// StartClean, so the cleared values become the clean ones.
SessionChange SessionState::SwitchMode(SessionMode mode) {
  mode_ = mode;
  SessionChange change;
  change.configurationDropped = model.configurationLoaded;
  model.configurationLoaded = false;
  shownReport_.reset();
  selection.Clear();
  // The choices belonged to the configuration that is gone.
  edsChoices = {};
  SetLockOption(image, false);
  StartClean();
  return change;
}

// Off-line, with nothing loaded, or for the connected port itself, a choice drops nothing.
bool SessionState::PortChoiceDrops(const std::string& path) const {
  return online() && model.configurationLoaded && path != connectedPort;
}

SessionChange SessionState::ChoosePort(const std::string& path) {
  if (!PortChoiceDrops(path)) return {};
  // The mode is already on-line here; SwitchMode is used for its drop of configuration, report,
  // choices and lock.
  SessionChange change = SwitchMode(SessionMode::Online);
  change.status = NTB_TRANSLATABLE("ntb", "Another port is chosen: connect again");
  return change;
}

SessionChange SessionState::ConnectEnded(const std::expected<ConnectReport, LinkFailure>& result,
                                         DeviceModel jobModel, DeviceImage jobImage, const std::string& port) {
  SessionChange change;
  // Every outcome clears the selection, the failure that leaves the device shown included.
  selection.Clear();
  if (result) {
    model = std::move(jobModel);
    image = std::move(jobImage);
    connectedPort = port;
    shownReport_ = *result;
    // The device keeps no texts or protocol choices: the wizard starts from the defaults.
    edsChoices = {};
    StartClean();
    change.deviceShown = true;
    change.status = std::string(kConnectedStatus);
    return change;
  }
  const LinkFailure& failure = result.error();
  // The job's copies are discarded and the shown device, image and change tracking stay untouched.
  if (NothingWasSent(failure)) {
    // The device shown before (and its lock choice) stays as it was.
    change.deviceShown = model.configurationLoaded;
    change.status = failure.statusText.value_or(failure.message);
    return change;
  }
  // A reset or connect cut short leaves the header partly read or cleared:
  // connect again before a download.
  change.configurationDropped = model.configurationLoaded;
  // The job's copies replace the state, but with configurationLoaded false no slot is selectable
  // until a connect succeeds.
  model = std::move(jobModel);
  image = std::move(jobImage);
  model.configurationLoaded = false;
  shownReport_.reset();
  StartClean();
  change.status = failure.statusText.value_or(failure.message);
  return change;
}

SessionChange SessionState::JobFailedUnexpectedly() {
  SessionChange change;
  change.configurationDropped = model.configurationLoaded;
  model.configurationLoaded = false;
  shownReport_.reset();
  selection.Clear();
  StartClean();
  // An empty text replaces the old status; a caller may put UnexpectedErrorText in its place.
  change.status = std::string();
  return change;
}

// The mode is not switched here. StartClean must come before the flag and bits are set, since it
// clears them; with slots 0 and 2 recognised, bits 0 and 2 end up set.
SessionChange SessionState::LoadOfflineConfiguration(DeviceModel offlineModel) {
  model = std::move(offlineModel);
  shownReport_.reset();
  selection.Clear();
  StartClean();
  newConfiguration_ = true;
  for (int slot = 0; slot < model.slotCount; ++slot)
    if (SlotSelectable(model, slot)) changedSlots_.set(static_cast<std::size_t>(slot));
  SessionChange change;
  change.deviceShown = true;
  return change;
}

SessionChange SessionState::OpenConfiguration(const ConfiguredDevice& configured, const std::filesystem::path& file) {
  // SwitchMode clears everything first; TakeCleanChoices then makes the file's lock and choices
  // the clean ones, so an opened file shows no unsaved change.
  SessionChange change = SwitchMode(SessionMode::Offline);
  edsChoices = ChoicesOf(configured.config);
  SetLockOption(image, configured.lock);
  model = configured.model;
  selection.Clear();
  TakeCleanChoices();
  configurationFile_ = file;
  change.deviceShown = true;
  return change;
}

// StartClean clears the file, so it is set again afterwards.
void SessionState::ConfigurationSaved(const std::filesystem::path& file) {
  StartClean();
  configurationFile_ = file;
}

// Unlike a save, a download keeps the file the configuration came from.
void SessionState::ConfigurationDownloaded() {
  changedSlots_.reset();
  newConfiguration_ = false;
  TakeCleanChoices();
}

Configuration SessionState::ConfigurationToSave() const {
  Configuration config = ConfigurationFromModel(model);
  config.description = edsChoices.texts.description;
  config.createdBy = edsChoices.texts.createdBy;
  config.errorControl = edsChoices.errorControl;
  config.timeStamp = edsChoices.timeStamp;
  // The lock comes from bit 0 of the image's lock word, not from the model.
  config.lock = lockChosen();
  return config;
}

EdsChoices SessionState::ChoicesOf(const Configuration& config) {
  return {{config.description, config.createdBy}, config.errorControl, config.timeStamp};
}

}  // namespace ntb
