#pragma once
// "Reset EEPROM": clears the stored configuration header of the device (and,
// by slot count, the words after it) and then connects afresh, so the device
// is read as it now is. Asking the user first is the caller's business.

#include <cstdint>
#include <expected>

#include "ntb/link/connect.h"
#include "ntb/link/console_link.h"
#include "ntb/link/device_image.h"
#include "ntb/link/link_outcome.h"
#include "ntb/model/device_model.h"

namespace ntb {

// The reset stores 0 in the words at block 0 addresses 40 to 4n - 4, with n
// the slot count * 7 / 4 + 17 rounded half to even: 19, 20 and 24 for 1, 2
// and 4 slots (17 before any connect).
int ResetWordLimit(std::uint8_t slotCount);

// Zeroes the words for the slot count of `model` (the device of the last
// connect), then runs ConnectDevice; its result is the result of the reset,
// which reports StoredSettings::NothingStored. The reconnect reads the header
// back: a cleared word that does not hold 0 is VerifyFailed ("Verify failed:
// block 0, word 52 holds 0x000F07E8, written 0x00000000").
std::expected<ConnectReport, LinkFailure> ResetEeprom(ConsoleLink& link, DeviceModel& model, DeviceImage& image,
                                                      const LinkProgress& progress = {});

}  // namespace ntb
