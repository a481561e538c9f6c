#include "ntb/session/session_state.h"

namespace ntb {

std::string UnexpectedErrorText(std::string_view description) {
  return "Unexpected error: " + std::string(description);
}

bool SessionState::BeginJob() {
  if (busy_) return false;
  busy_ = true;
  return true;
}

void SessionState::EndJob() { busy_ = false; }

void SessionState::ChooseLock(bool lock) { SetLockOption(image, lock); }

SessionChange SessionState::SwitchMode(SessionMode mode) {
  mode_ = mode;
  SessionChange change;
  change.configurationDropped = model.configurationLoaded;
  model.configurationLoaded = false;
  shownReport_.reset();
  selection.Clear();
  // The choices belonged to the configuration that is gone.
  edsChoices = {};
  ChooseLock(false);
  return change;
}

SessionChange SessionState::ChoosePort(const std::string& path) {
  if (!online() || !model.configurationLoaded || path == connectedPort) return {};
  SessionChange change = SwitchMode(SessionMode::Online);
  change.status = "Another port is chosen: connect again";
  return change;
}

SessionChange SessionState::ConnectEnded(const std::expected<ConnectReport, LinkFailure>& result,
                                         DeviceModel jobModel, DeviceImage jobImage, const std::string& port) {
  SessionChange change;
  selection.Clear();
  if (result) {
    model = std::move(jobModel);
    image = std::move(jobImage);
    connectedPort = port;
    shownReport_ = *result;
    // The device keeps no texts or protocol choices: the wizard starts from the defaults.
    edsChoices = {};
    change.deviceShown = true;
    change.status = std::string(kConnectedStatus);
    return change;
  }
  const LinkFailure& failure = result.error();
  if (NothingWasSent(failure)) {
    // The device shown before (and its lock choice) stays as it was.
    change.deviceShown = model.configurationLoaded;
    change.status = failure.statusText.value_or(failure.message);
    return change;
  }
  // A reset or connect cut short leaves the header partly read or cleared:
  // connect again before a download.
  change.configurationDropped = model.configurationLoaded;
  model = std::move(jobModel);
  image = std::move(jobImage);
  model.configurationLoaded = false;
  shownReport_.reset();
  change.status = failure.statusText.value_or(failure.message);
  return change;
}

SessionChange SessionState::JobFailedUnexpectedly() {
  SessionChange change;
  change.configurationDropped = model.configurationLoaded;
  model.configurationLoaded = false;
  shownReport_.reset();
  selection.Clear();
  change.status = std::string();
  return change;
}

SessionChange SessionState::LoadOfflineConfiguration(DeviceModel offlineModel) {
  model = std::move(offlineModel);
  shownReport_.reset();
  selection.Clear();
  SessionChange change;
  change.deviceShown = true;
  return change;
}

Configuration SessionState::ConfigurationToSave() const {
  Configuration config = ConfigurationFromModel(model);
  config.description = edsChoices.texts.description;
  config.createdBy = edsChoices.texts.createdBy;
  config.errorControl = edsChoices.errorControl;
  config.timeStamp = edsChoices.timeStamp;
  config.lock = lockChosen();
  return config;
}

EdsChoices SessionState::ChoicesOf(const Configuration& config) {
  return {{config.description, config.createdBy}, config.errorControl, config.timeStamp};
}

}  // namespace ntb
