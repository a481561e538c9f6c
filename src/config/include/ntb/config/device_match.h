#pragma once
// Whether a configuration fits the connected device: the same slot count and,
// slot by slot, the same module. A download of a configuration refuses
// another arrangement; the app and ntbctl share this one rule.

#include <string>
#include <vector>

#include "ntb/config/configuration.h"
#include "ntb/model/device_model.h"

namespace ntb {

// Differences between a configuration and the connected device's model, one
// text per difference; none when they match. Switches the channel mode of the
// device's switchable modules where only that differs (4012H8 / 4012H16).
std::vector<std::string> MatchDevice(const Configuration& config, DeviceModel& model);

}  // namespace ntb
