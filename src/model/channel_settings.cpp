/*
 * Completes a slot record once its module is known. SetDefaultChannelSettings writes default
 * setting bytes, by type code for 4K modules and from kSerialDefaults by model name for 43K ones.
 * DeriveChannelRanges then turns each setting byte into a low/span/current range, or splits
 * counter and pulse flag bits into their own arrays. InitOutputParameters takes the output error,
 * counter and pulse parameters from defaults or from the slot's 32-byte image areas, which
 * StoredOutputParametersFit can check before a restore.
 */
#include "ntb/model/channel_settings.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace ntb {
namespace {

// One default row sets channelSetting entries first through last, inclusive, to value. A name may
// have several rows, as 43104 does, and each row is applied.
struct SerialDefault {
  std::string_view name;
  std::uint8_t first, last, value;
};

// Default setting bytes of the 43K modules; names not listed get 0x40 on entries 0 to 15.
// clang-format off
constexpr std::array kSerialDefaults = std::to_array<SerialDefault>({
  {"43101", 0, 7, 0x60},   {"43102", 0, 3, 0x20},   {"43103", 0, 6, 0x20},   {"43103P", 0, 6, 0x20},
  {"43104", 0, 1, 0x05},   {"43104", 2, 3, 0x00},
  {"43105", 0, 7, 0x08},   {"43105R", 0, 7, 0x08},  {"43105RC", 0, 7, 0x0D}, {"43105A5", 0, 7, 0x1B},
  {"43106", 0, 7, 0x05},   {"43106R", 0, 7, 0x05},  {"43106Z", 0, 9, 0x05},  {"43107R", 0, 7, 0x08},
  {"43108", 0, 1, 0x02},   {"43110", 0, 1, 0x02},   {"43109", 0, 3, 0x33},   {"43109C", 0, 3, 0x00},
  {"43111C", 0, 7, 0x00},  {"43131", 0, 3, 0x50},
});

struct CodeRange {
  std::uint8_t code;
  ChannelRange range;
};

// V and mA differ only in the current flag; low is where the range starts and span is its width,
// so V(-10, 20) is -10 to +10 and mA(4, 16) is 4 to 20 mA.
constexpr ChannelRange V(float low, float span) { return {low, span, false}; }
constexpr ChannelRange mA(float low, float span) { return {low, span, true}; }

// Ranges of the 43K range codes, in the unit of each range (mV, V, mA, degrees).
constexpr std::array kCodeRanges = std::to_array<CodeRange>({
  {0x00, V(-15, 30)},
  {0x01, V(-50, 100)},   {0x1C, V(-50, 100)},
  {0x02, V(-100, 200)},  {0x20, V(-100, 200)},  {0x24, V(-100, 200)},
  {0x03, V(-500, 1000)}, {0x0B, V(-500, 1000)},
  {0x04, V(-1, 2)},      {0x0A, V(-1, 2)},
  {0x05, V(-2.5f, 5)},
  {0x06, mA(-20, 40)},   {0x0D, mA(-20, 40)},
  {0x07, mA(4, 16)},     {0x31, mA(4, 16)},
  {0x08, V(-10, 20)},    {0x33, V(-10, 20)},
  {0x09, V(-5, 10)},     {0x35, V(-5, 10)},
  {0x0C, V(-150, 300)},  {0x1B, V(-150, 300)},
  {0x0E, V(-210, 970)},
  {0x0F, V(-270, 1642)},
  {0x10, V(-270, 670)},
  {0x11, V(-270, 1270)},
  {0x12, V(0, 1768)},    {0x13, V(0, 1768)},
  {0x14, V(0, 1820)},
  {0x15, V(-270, 1570)},
  {0x16, V(0, 2320)},
  {0x17, V(-200, 1000)},
  {0x18, V(-200, 300)},
  {0x19, V(-200, 1100)},
  {0x1A, mA(0, 20)},     {0x30, mA(0, 20)},
  {0x21, V(0, 100)},     {0x25, V(0, 100)},     {0x29, V(0, 100)},
  {0x22, V(0, 200)},     {0x26, V(0, 200)},     {0x2C, V(0, 200)},
  {0x23, V(0, 600)},     {0x27, V(0, 600)},
  {0x28, V(-80, 180)},   {0x63, V(-80, 180)},   {0x64, V(-80, 180)},
  {0x2A, V(-200, 800)},  {0x80, V(-200, 800)},  {0x81, V(-200, 800)},
  {0x2B, V(-20, 170)},   {0x2D, V(-20, 170)},
  {0x2E, V(-200, 400)},  {0x2F, V(-200, 400)},
  {0x32, V(0, 10)},
  {0x34, V(0, 5)},
  {0x60, V(-30, 270)},
  {0x61, V(-50, 200)},   {0x66, V(-50, 200)},   {0x70, V(-50, 200)},   {0x71, V(-50, 200)},
  {0x72, V(-50, 200)},   {0x73, V(-50, 200)},   {0x74, V(-50, 200)},   {0x75, V(-50, 200)},
  {0x76, V(-50, 200)},   {0x77, V(-50, 200)},   {0x82, V(-50, 200)},
  {0x62, V(0, 150)},
  {0x65, V(-70, 170)},
  {0x67, V(-40, 190)},   {0x68, V(-40, 190)},
  {0x69, V(-30, 180)},   {0x6A, V(-30, 180)},   {0x6B, V(-30, 180)},
  {0x6C, V(-10, 210)},
  {0x83, V(-60, 240)},
});

// 4011H, 4012H, 4012C by list position; any other position is the current range.
constexpr std::array kSwitchableInputRanges = {V(-10, 20), V(-5, 10), V(-2.5f, 5), V(-1.25f, 2.5f)};
// clang-format on

constexpr bool CodesUnique() {
  for (std::size_t i = 0; i < kCodeRanges.size(); ++i)
    for (std::size_t j = i + 1; j < kCodeRanges.size(); ++j)
      if (kCodeRanges[i].code == kCodeRanges[j].code) return false;
  return true;
}
// RangeOfCode returns the first row that matches, so a repeated code would silently hide its later
// row; this check stops the build instead.
static_assert(CodesUnique(), "range-code table lists a code twice");

// Type 5 has two choices: setting 0 is -10 to +10 V and any other value is 0 to 20 mA. Other types
// index kSwitchableInputRanges, so setting 2 gives low -2.5 and span 5; settings 4 and above
// become -20 to +20 mA.
ChannelRange ParallelAnalogRange(std::uint8_t typeCode, std::uint8_t setting) {
  if (typeCode == 5) return setting == 0 ? V(-10, 20) : mA(0, 20);  // 4013
  return setting < kSwitchableInputRanges.size() ? kSwitchableInputRanges[setting] : mA(-20, 40);
}

// Only 0 and 1 are tested, so every other value, not just 2, gives 0 to 10 V.
ChannelRange SerialAnalogOutputRange(std::uint8_t setting) {  // 43108, 43110 by list position
  if (setting == 0) return mA(0, 20);
  if (setting == 1) return mA(4, 16);
  return V(0, 10);
}

void SetRange(SlotRecord& rec, std::size_t ch, ChannelRange range) {
  rec.rangeLow[ch] = range.low;
  rec.rangeSpan[ch] = range.span;
  rec.rangeIsCurrent[ch] = range.current ? 1 : 0;
}

// A value-initialised ChannelRange is low 0, span 0, voltage.
void ClearRange(SlotRecord& rec, std::size_t ch) { SetRange(rec, ch, {}); }

bool IsParallel(const SlotRecord& rec) { return rec.family == ModuleFamily::Parallel; }

// Positions inside a slot's 32-byte area.
std::size_t Area(int slot) { return static_cast<std::size_t>(slot) * 32; }

}  // namespace

// Linear search; an unlisted code yields low 0 and span 0 rather than an error.
ChannelRange RangeOfCode(std::uint8_t code) {
  const auto it = std::ranges::find(kCodeRanges, code, &CodeRange::code);
  return it == kCodeRanges.end() ? ChannelRange{} : it->range;
}

void SetDefaultChannelSettings(SlotRecord& rec) {
  // Goes through at(), so an index past the 17 entries throws std::out_of_range; first greater
  // than last writes nothing.
  auto fill = [&](int first, int last, std::uint8_t value) {
    for (int i = first; i <= last; ++i) rec.channelSetting.at(static_cast<std::size_t>(i)) = value;
  };
  const int lastChannel = rec.channelCount - 1;
  if (IsParallel(rec)) {
    switch (rec.typeCode) {
      case 3: case 5: case 8: case 9:  // analog
        fill(0, lastChannel, 0);
        break;
      case 97: case 113:  // counters
        fill(0, lastChannel, 3);
        for (int i = 0; i <= lastChannel; ++i) {
          const auto k = static_cast<std::size_t>(i);
          rec.counterXor.at(k) = rec.counterFilterOn.at(k) = rec.counterFrequencyMode.at(k) = 0;
        }
        break;
      case 100:  // pulse outputs
        fill(0, lastChannel, 1);
        for (int i = 0; i <= lastChannel; ++i) {
          const auto k = static_cast<std::size_t>(i);
          rec.pulseFlagA.at(k) = rec.pulseFlagB.at(k) = 0;
          rec.pulseLong.at(k) = 100;
        }
        break;
      default:  // digital: one byte per started group of 8 channels
        // 8 channels give 7 / 8 = 0, so only entry 0 is written, and 16 give entries 0 and 1.
        // Division truncates toward zero, so channelCount 0 still writes entry 0.
        fill(0, lastChannel / 8, 0x40);
        break;
    }
    return;
  }
  bool listed = false;
  // There is no break after a match, so every row with the name is applied in table order; the
  // comparison is exact, letter case included.
  for (const SerialDefault& row : kSerialDefaults) {
    if (row.name == rec.modelName) {
      fill(row.first, row.last, row.value);
      listed = true;
    }
  }
  if (!listed) fill(0, 15, 0x40);
}

void DeriveChannelRanges(SlotRecord& rec) {
  // The sum covers every non-digital kind, so a module with even one analog, counter or pulse
  // channel goes on into the loop.
  if (rec.aoChannels + rec.aiChannels + rec.counterChannels + rec.pulseChannels == 0) return;
  for (std::size_t ch = 0; ch < rec.channelCount; ++ch) {
    const std::uint8_t s = rec.channelSetting[ch];
    if (IsParallel(rec)) {
      switch (rec.typeCode) {
        case 3: case 8: case 9: case 5:
          SetRange(rec, ch, ParallelAnalogRange(rec.typeCode, s));
          break;
        case 97: case 113:
          // Counter byte layout is bit 7 xor, bit 6 filter, bits 5-4 frequency mode, and bits 3-0
          // the kept setting; 0xD3 gives 1, 1, 1 and setting 3. The byte is cut to its low nibble,
          // so a second call would reset all three flags to 0. Run this once per raw setting byte.
          rec.counterXor.at(ch) = (s >> 7) & 1;
          rec.counterFilterOn.at(ch) = (s >> 6) & 1;
          rec.counterFrequencyMode.at(ch) = (s >> 4) & 3;
          rec.channelSetting[ch] = s & 0x0F;
          ClearRange(rec, ch);
          break;
        case 100:
          // Pulse bytes carry flags in bits 7 and 6 only; bits 5-4 are dropped by the nibble cut.
          rec.pulseFlagA.at(ch) = (s >> 7) & 1;
          rec.pulseFlagB.at(ch) = (s >> 6) & 1;
          rec.channelSetting[ch] = s & 0x0F;
          ClearRange(rec, ch);
          break;
        default:
          break;
      }
    } else if (rec.modelName == "43108" || rec.modelName == "43110") {
      SetRange(rec, ch, SerialAnalogOutputRange(s));
    } else {
      SetRange(rec, ch, RangeOfCode(s));
    }
  }
}

// Bit 7 of a big-endian value's first byte becomes the sign bit when InitOutputParameters casts to
// int16_t or int32_t, so a set bit means the value would load as negative. For slot 2, counter
// channel 1, bytes 68 and 70 are checked.
bool StoredOutputParametersFit(const SlotRecord& rec, int slot, const ImageRegion& output, const ImageRegion& pulse) {
  if (!IsParallel(rec)) return true;
  const std::size_t area = Area(slot);
  auto highBitSet = [](const ImageRegion& region, std::size_t at) { return (region.bytes.at(at) & 0x80) != 0; };
  for (std::size_t k = 0; k < rec.counterChannels; ++k) {
    if (highBitSet(output, area + 4 * k) || highBitSet(output, area + 4 * k + 2)) return false;
  }
  for (std::size_t k = 0; k < rec.pulseChannels; ++k) {
    if (highBitSet(output, area + 4 * k) || highBitSet(output, area + 4 * k + 2)) return false;
    if (highBitSet(pulse, area + 4 * k)) return false;
  }
  return true;
}

// In Defaults mode the image pointers are never dereferenced, so they may be null. The other modes
// dereference output, plus pulse for 4K modules with pulse channels. The error-mode defaults match
// InitialiseRecordsForConnect.
void InitOutputParameters(SlotRecord& rec, int slot, OutputParameters source, OutputImage image) {
  const std::size_t area = Area(slot);
  const bool restore = source == OutputParameters::RestoreFromImage;
  const bool writeImage = source == OutputParameters::DefaultsIntoImage;
  ImageRegion* out = image.output;
  ImageRegion* pulse = image.pulse;

  for (std::size_t k = 0; k < rec.aoChannels; ++k) {
    // Each analog output takes three bytes, an error mode and then a big-endian value; slot 1,
    // channel 2 uses bytes 38 to 40.
    const std::size_t at = area + 3 * k;
    if (restore) {
      rec.aoErrorMode.at(k) = out->bytes.at(at);
      rec.aoErrorValue.at(k) = out->ReadBigEndian16(at + 1);
    } else {
      rec.aoErrorMode.at(k) = 1;
      rec.aoErrorValue.at(k) = 0;
      if (writeImage) {
        out->bytes.at(at) = 1;
        out->WriteBigEndian16(at + 1, 0);
      }
    }
  }
  if (rec.doChannels > 0) {
    for (std::size_t k = 0; k < rec.doBytes; ++k) {
      // One mode/value pair per digital output byte, starting 24 bytes into the area; output byte
      // 1 of slot 0 is at bytes 26 and 27.
      const std::size_t at = area + 24 + 2 * k;
      if (restore) {
        rec.doErrorMode.at(k) = out->bytes.at(at);
        rec.doErrorValue.at(k) = out->bytes.at(at + 1);
      } else {
        rec.doErrorMode.at(k) = 255;
        rec.doErrorValue.at(k) = 0;
        if (writeImage) {
          out->bytes.at(at) = 255;
          out->bytes.at(at + 1) = 0;
        }
      }
    }
  }
  if (IsParallel(rec)) {
    for (std::size_t k = 0; k < rec.counterChannels; ++k) {
      // Update time is at 4k and filter width at 4k + 2; stored values with the high bit set load
      // as negative.
      const std::size_t at = area + 4 * k;
      if (restore) {
        rec.counterUpdateTime.at(k) = static_cast<std::int16_t>(out->ReadBigEndian16(at));
        rec.counterFilterWidth.at(k) = static_cast<std::int16_t>(out->ReadBigEndian16(at + 2));
      } else {
        rec.counterUpdateTime.at(k) = 330;
        rec.counterFilterWidth.at(k) = 1;
        if (writeImage) {
          out->WriteBigEndian16(at, 330);
          out->WriteBigEndian16(at + 2, 1);
        }
      }
    }
    for (std::size_t k = 0; k < rec.pulseChannels; ++k) {
      // The two pulse words use the same offsets in the output region, and the 32-bit value uses
      // the same offset in the pulse region.
      const std::size_t at = area + 4 * k;
      if (restore) {
        rec.pulseWordA.at(k) = static_cast<std::int16_t>(out->ReadBigEndian16(at));
        rec.pulseWordB.at(k) = static_cast<std::int16_t>(out->ReadBigEndian16(at + 2));
        rec.pulseLong.at(k) = static_cast<std::int32_t>(pulse->ReadBigEndian32(at));
      } else {
        rec.pulseWordA.at(k) = 500;
        rec.pulseWordB.at(k) = 1;
        rec.pulseLong.at(k) = 100;
        if (writeImage) {
          out->WriteBigEndian16(at, 500);
          out->WriteBigEndian16(at + 2, 1);
          pulse->WriteBigEndian32(at, 100);
        }
      }
    }
  }
}

}  // namespace ntb
