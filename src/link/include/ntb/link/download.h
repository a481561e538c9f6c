#pragma once
// The on-line road of the wizard's final step (FinishPDO): the configuration
// in the slot model is stored into the device EEPROM. The image of an earlier
// connect is rebuilt from the model with the given time stamp, then blocks 0,
// 1, 3, 4 and 5 are written in that order, every exchange checked, and block 0
// is visited again for the real stamp and the lock word. The first write of
// block 0 stores the header with a stamp the connect refuses
// (kIncompleteDownloadMonth), so a download cut anywhere before its last step
// leaves a configuration the next connect recognises as incomplete. With
// verify on, the written blocks are read back and compared before that last
// step, and the stamp and lock word after it. The caller writes the EDS file
// only when this succeeded.

#include <expected>
#include <functional>

#include "ntb/link/console_link.h"
#include "ntb/link/device_image.h"
#include "ntb/link/link_outcome.h"
#include "ntb/model/device_model.h"

namespace ntb {

// The PC's local date and time, as a download stamps the configuration.
ConfigStamp CurrentLocalStamp();

struct DownloadOptions {
  // Read every written word back and compare; a difference fails with
  // VerifyFailed ("Verify failed: block 3, word 12 holds 0x00000004, written
  // 0x00000005", the word named by its byte address in the block).
  bool verify = true;
  // Asked before every write; true stops the download at once (Interrupted).
  // Not asked once the final step has begun, which completes the download.
  std::function<bool()> stopNow;
};

// Downloads `model` through `image` (which an earlier connect filled). Nothing
// is sent when the image was never read or a value does not fit it. On a
// failed exchange the device keeps the words stored before it, marked
// incomplete.
std::expected<void, LinkFailure> DownloadConfiguration(ConsoleLink& link, const DeviceModel& model, DeviceImage& image,
                                                       const ConfigStamp& stamp, const LinkProgress& progress = {},
                                                       const DownloadOptions& options = {});

}  // namespace ntb
