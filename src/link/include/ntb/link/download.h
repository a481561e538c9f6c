#pragma once
// The on-line road of the wizard's final step (FinishPDO): the configuration
// in the slot model is stored into the device EEPROM. The image of an earlier
// connect is rebuilt from the model with the given time stamp, then blocks 0,
// 1, 3, 4 and 5 and the lock word are written in that order, every exchange
// checked. The caller writes the EDS file only when this succeeded.

#include <expected>

#include "ntb/link/console_link.h"
#include "ntb/link/device_image.h"
#include "ntb/link/link_outcome.h"
#include "ntb/model/device_model.h"

namespace ntb {

// The PC's local date and time, as a download stamps the configuration.
ConfigStamp CurrentLocalStamp();

// Downloads `model` through `image` (which an earlier connect filled). Nothing
// is sent when the image was never read or a value does not fit it. On a
// failed exchange the device keeps the words stored before it.
std::expected<void, LinkFailure> DownloadConfiguration(ConsoleLink& link, const DeviceModel& model, DeviceImage& image,
                                                       const ConfigStamp& stamp, const LinkProgress& progress = {});

}  // namespace ntb
