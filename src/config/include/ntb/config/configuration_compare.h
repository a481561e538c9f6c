#pragma once
// Compares two configured devices as the device would store them: the slot
// count, node ID and baud rate, the module in each slot, the channel settings
// as "Set" stores them, the output parameters (error modes and values,
// counter and pulse parameters) and the lock choice. Each difference is one
// line naming where it is and both values, e.g.
// "slot 1 channel 0: device 0x1A, file 0x1B". ntbctl's check (a connected
// device against a configuration file) and diff (two files) print these.

#include <optional>
#include <string>
#include <vector>

#include "ntb/model/device_model.h"

namespace ntb {

// One side of a comparison: a model, the name it goes by in the lines
// ("device", "file", a file's name) and its lock choice (nullopt: none given).
struct ComparedSide {
  const DeviceModel& model;
  std::string name;
  std::optional<bool> lock;
};

// The differences between `first` and `second`, in slot order; empty when
// they are equal. With another slot count only that is reported; a slot with
// another module is reported once, without its channels.
std::vector<std::string> CompareConfigurations(const ComparedSide& first, const ComparedSide& second);

// Whether two module names from configurations are the same module for the
// device (equal, or catalogue variants the device stores under one name).
bool SameDeviceModule(const std::optional<std::string>& a, const std::optional<std::string>& b);

}  // namespace ntb
