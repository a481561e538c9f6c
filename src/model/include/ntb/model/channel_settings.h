#pragma once
// Completing a slot's record once its module is identified: default channel
// settings, the engineering ranges derived from the settings, and the output
// error behaviour with the counter and pulse parameters.

#include <cstdint>

#include "ntb/model/image_region.h"
#include "ntb/model/slot_record.h"

namespace ntb {

// Gives every channel its default setting byte.
void SetDefaultChannelSettings(SlotRecord& rec);

// Computes each channel's range from its setting byte and unpacks the flag
// bits of counter and pulse setting bytes. Digital modules are left untouched.
void DeriveChannelRanges(SlotRecord& rec);

// Where the output, counter and pulse parameters of a slot come from.
enum class OutputParameters {
  Defaults,           // defaults in the record only (off-line)
  DefaultsIntoImage,  // defaults, also written into the slot's areas of the image (on-line)
  RestoreFromImage,   // loaded from the slot's areas of the image
};

// The two image regions that hold output parameters (32 bytes per slot each).
struct OutputImage {
  ImageRegion* output = nullptr;  // block 1
  ImageRegion* pulse = nullptr;   // block 5
};

void InitOutputParameters(SlotRecord& rec, int slot, OutputParameters source, OutputImage image);

// False when the slot's stored counter or pulse values do not fit their fields
// (a 16-bit value with its high byte 0x80 or more, a 32-bit pulse value whose
// first byte is 0x80 or more): such a stored configuration is unusable.
bool StoredOutputParametersFit(const SlotRecord& rec, int slot, const ImageRegion& output, const ImageRegion& pulse);

struct ChannelRange {
  float low = 0;
  float span = 0;
  bool current = false;
};

// Range of a 43K range code (0 / 0 / voltage for codes without a range).
ChannelRange RangeOfCode(std::uint8_t code);

}  // namespace ntb
