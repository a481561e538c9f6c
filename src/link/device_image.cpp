/*
 * Converts between a device's stored configuration and the program's model, and moves that image
 * over a console link. Slot records are packed into fixed per-slot byte areas of the arrangement,
 * output, setting and pulse regions, and the header gets a stamp and byte totals. Regions travel
 * through the device's long-word editor: "el <address>" opens the editor and prints a value,
 * sending a value stores it and prints the next address, and "." leaves. Console values are turned
 * into 32-bit words, and out-of-range values are rejected before anything is stored back.
 */
#include "ntb/link/device_image.h"

#include <algorithm>
#include <cmath>

#include "ntb/model/catalogue.h"
#include "ntb/util/text.h"

namespace ntb {
namespace {

// Returns 0 when the name is too short to reach `from`; otherwise the digits in at most `count`
// characters starting there.
std::uint8_t DecimalOf(std::string_view name, std::size_t from, std::size_t count) {
  if (from >= name.size()) return 0;
  return static_cast<std::uint8_t>(LeadingDigits(name.substr(from, count)));
}

// Byte offset of a slot's area: slot 2 with 32 bytes per slot starts at byte 64.
std::size_t SlotArea(std::size_t slot, std::size_t bytesPerSlot) { return slot * bytesPerSlot; }

// Each slot owns four arrangement bytes from 4 * slot, which is exactly word `slot`, so only that
// word is packed.
void StoreArrangement(const SlotRecord& rec, std::size_t slot, ImageRegion& arrangement) {
  const auto bytes = ArrangementBytes(rec);
  for (std::size_t i = 0; i < 4; ++i) arrangement.bytes.at(4 * slot + i) = bytes[i];
  arrangement.PackWord(slot);
}

// Each slot owns 32 output bytes, which is words 8 * slot to 8 * slot + 7. Analog outputs take
// three bytes each from the area start (mode, then a big-endian 16-bit value), so channel 2 uses
// bytes 6 to 8. Digital outputs take two bytes each from offset 24. `at` throws std::out_of_range
// when a count runs past a vector.
void StoreOutputParameters(const SlotRecord& rec, std::size_t slot, ImageRegion& output) {
  const std::size_t area = SlotArea(slot, 32);
  for (std::size_t k = 0; k < rec.aoChannels; ++k) {
    output.bytes.at(area + 3 * k) = rec.aoErrorMode.at(k);
    output.WriteBigEndian16(area + 3 * k + 1, static_cast<std::uint16_t>(rec.aoErrorValue.at(k)));
  }
  if (rec.doChannels != 0) {
    for (std::size_t k = 0; k < rec.doBytes; ++k) {
      output.bytes.at(area + 24 + 2 * k) = rec.doErrorMode.at(k);
      output.bytes.at(area + 24 + 2 * k + 1) = rec.doErrorValue.at(k);
    }
  }
  // Counter and pulse words also start at the area start, so they overwrite any analog bytes
  // above; pulse channels are written last and win.
  if (rec.family == ModuleFamily::Parallel) {
    for (std::size_t k = 0; k < rec.counterChannels; ++k) {
      output.WriteBigEndian16(area + 4 * k, static_cast<std::uint16_t>(rec.counterUpdateTime.at(k)));
      output.WriteBigEndian16(area + 4 * k + 2, static_cast<std::uint16_t>(rec.counterFilterWidth.at(k)));
    }
    for (std::size_t k = 0; k < rec.pulseChannels; ++k) {
      output.WriteBigEndian16(area + 4 * k, static_cast<std::uint16_t>(rec.pulseWordA.at(k)));
      output.WriteBigEndian16(area + 4 * k + 2, static_cast<std::uint16_t>(rec.pulseWordB.at(k)));
    }
  }
  output.PackWords(8 * slot, 8);
}

// The setting byte of channel j as stored: the code with the counter or pulse
// flag bits added back.
int StoredSettingByte(const SlotRecord& rec, std::size_t j) {
  int value = rec.channelSetting.at(j);
  // The pulse bytes are filled after the counter bytes and win.
  if (rec.pulseChannels != 0) {
    // Flag weights: A adds 128 and B adds 64, so setting 3 with flag A set stores 131. Sums above
    // 255 are reported by FindValueThatDoesNotFit before the byte cast truncates them.
    value += 128 * rec.pulseFlagA.at(j) + 64 * rec.pulseFlagB.at(j);
  } else if (rec.counterChannels != 0) {
    value += 128 * rec.counterXor.at(j) + 64 * rec.counterFilterOn.at(j) + 16 * rec.counterFrequencyMode.at(j);
  }
  return value;
}

// Sixteen setting bytes are four words per slot; eight pulse values of four bytes fill a 32-byte
// area.
constexpr std::size_t kSettingBytesPerSlot = 16;
constexpr std::size_t kPulseValuesPerSlot = 8;

// Three passes over the same 16 bytes, each later one overwriting the earlier: plain settings for
// analog slots, flagged bytes for counter or pulse slots, then direction settings for
// per-channel-direction slots.
void StoreSettings(const SlotRecord& rec, std::size_t slot, ImageRegion& setting) {
  const std::size_t area = SlotArea(slot, kSettingBytesPerSlot);
  const std::size_t channels = std::min<std::size_t>(rec.channelCount, kSettingBytesPerSlot);
  if (rec.aoChannels != 0 || rec.aiChannels != 0) {
    for (std::size_t j = 0; j < channels; ++j) setting.bytes.at(area + j) = rec.channelSetting.at(j);
  }
  if (rec.counterChannels != 0 || rec.pulseChannels != 0) {
    for (std::size_t j = 0; j < std::min<std::size_t>(channels, rec.counterXor.size()); ++j)
      setting.bytes.at(area + j) = static_cast<std::uint8_t>(StoredSettingByte(rec, j));
  }
  if (rec.functionFlags == FunctionFlags::DirectionPerChannel) {
    for (std::size_t j = 0; j < std::min<std::size_t>(rec.diBytes, kSettingBytesPerSlot); ++j)
      setting.bytes.at(area + j) = rec.channelSetting.at(j);
  }
  setting.PackWords(4 * slot, 4);
}

// A slot without pulse channels leaves its pulse area as it was. Negative values would wrap in the
// uint32 cast, which FindValueThatDoesNotFit reports first.
void StorePulseValues(const SlotRecord& rec, std::size_t slot, ImageRegion& pulse) {
  if (rec.pulseChannels == 0) return;
  const std::size_t area = SlotArea(slot, 32);
  const std::size_t channels = std::min<std::size_t>(rec.channelCount, kPulseValuesPerSlot);
  for (std::size_t k = 0; k < channels; ++k)
    pulse.WriteBigEndian32(area + 4 * k, static_cast<std::uint32_t>(rec.pulseLong.at(k)));
  pulse.PackWords(8 * slot, 8);
}

// Builds text such as "slot 1, PulseLong(3) = -5".
std::string Field(std::size_t slot, std::string_view name, std::size_t index, long long value) {
  return "slot " + std::to_string(slot) + ", " + std::string(name) + "(" + std::to_string(index) + ") = " +
         std::to_string(value);
}

}  // namespace

DeviceImage::DeviceImage() { ResetRegions(); }

// Accepts whole numbers from -2^31 to 2^32 - 1, so the device may print a word either signed or
// unsigned. NaN fails both comparisons and is rejected. Negative values are moved up by 2^32, so
// -1 becomes 0xFFFFFFFF.
std::optional<std::uint32_t> WordFromConsoleValue(double value) {
  constexpr double kSmallestSigned32 = -2147483648.0;
  constexpr double kLargestUnsigned32 = 4294967295.0;
  if (!(value >= kSmallestSigned32 && value <= kLargestUnsigned32) || value != std::floor(value)) return std::nullopt;
  return static_cast<std::uint32_t>(static_cast<std::int64_t>(ToUnsigned32(value)));
}

// Each region is replaced by a newly created one, dropping anything read or built into it before.
void DeviceImage::ResetRegions() {
  firmware = ImageRegion::Create(0, 0, 8);
  header = ImageRegion::Create(0, 40, 28);
  arrangement = ImageRegion::Create(3, 0, 16);
  setting = ImageRegion::Create(4, 0, 64);
  output = ImageRegion::Create(1, 0, 128);
  pulse = ImageRegion::Create(5, 0, 128);
}

// The text awaited before a value, such as "Long(12)=" for address 12.
std::string EditKey(int address) { return "Long(" + std::to_string(address) + ")="; }

// Opens the editor at an address and returns the value printed there, or nullopt when the link
// fails or the reply lacks the key.
std::optional<double> StartEdit(ConsoleLink& link, int address) {
  return link.SendAndReadValue("el " + std::to_string(address), EditKey(address));
}

// Words above 0x7FFFFFFF are sent as negative numbers, so 0xFFFFFFFF goes as "-1"; non-negative
// ones get a leading space, such as " 5".
std::string SignedLongText(std::uint32_t word) {
  const auto value = static_cast<std::int32_t>(word);
  return value >= 0 ? " " + std::to_string(value) : std::to_string(value);
}

namespace {

// Opens and leaves the editor once per word, so nothing is ever written back. It costs two
// exchanges per word. A missing reply gives Timeout, an unrepresentable value gives IllegalData,
// and the region's bytes are split from the words only after every word has been read.
std::expected<void, LinkOutcome> ReadRegionWithoutStoring(ConsoleLink& link, ImageRegion& region) {
  for (std::size_t k = 0; k < region.wordCount(); ++k) {
    const auto value = StartEdit(link, region.start + 4 * static_cast<int>(k));
    if (!value) return std::unexpected(LinkOutcome::Timeout);
    const auto word = WordFromConsoleValue(*value);
    if (!word) return std::unexpected(LinkOutcome::IllegalData);
    region.words.at(k) = *word;
    if (!link.SendAndExpect(".", kEepromPrompt)) return std::unexpected(LinkOutcome::Timeout);
  }
  region.SplitWords();
  return {};
}

}  // namespace

// Apart from ReadOnly, the whole region is read in one editor session by writing each word back as
// it was read.
std::expected<void, LinkOutcome> ReadImageRegion(ConsoleLink& link, ImageRegion& region, ImageReading reading) {
  if (reading == ImageReading::ReadOnly) return ReadRegionWithoutStoring(link, region);
  const int start = region.start;
  auto value = StartEdit(link, start);
  for (std::size_t k = 0;; ++k) {
    if (!value) return std::unexpected(LinkOutcome::Timeout);
    const auto word = WordFromConsoleValue(*value);
    // Never store back a value the device cannot have printed.
    if (!word) return std::unexpected(LinkOutcome::IllegalData);
    region.words.at(k) = *word;
    if (k == region.wordCount()) break;
    // Storing the word back unchanged moves the editor to the next one.
    value = link.SendAndReadValue(SignedLongText(*word), EditKey(start + 4 * static_cast<int>(k + 1)));
  }
  // Leaves the editor after the last value read.
  if (!link.SendAndExpect(".", kEepromPrompt)) return std::unexpected(LinkOutcome::Timeout);
  region.SplitWords();
  return {};
}

// Reads wordCount words into a new vector and leaves the region untouched. An empty region still
// opens the editor once and leaves it.
std::expected<std::vector<std::uint32_t>, LinkOutcome> ReadBackRegion(ConsoleLink& link, const ImageRegion& region) {
  const int start = region.start;
  std::vector<std::uint32_t> words;
  auto value = StartEdit(link, start);
  for (std::size_t k = 0; k < region.wordCount(); ++k) {
    if (!value) return std::unexpected(LinkOutcome::Timeout);
    const auto word = WordFromConsoleValue(*value);
    if (!word) return std::unexpected(LinkOutcome::IllegalData);
    words.push_back(*word);
    if (k + 1 == region.wordCount()) break;
    value = link.SendAndReadValue(SignedLongText(*word), EditKey(start + 4 * static_cast<int>(k + 1)));
  }
  // "." at the last word leaves the editor without storing.
  if (!link.SendAndExpect(".", kEepromPrompt)) return std::unexpected(LinkOutcome::Timeout);
  return words;
}

// Writing word k - 1 moves the editor to address start + 4k, whose key is awaited. An empty
// stopNow is never consulted. An interruption or timeout returns without sending ".".
std::expected<void, LinkOutcome> WriteImageRegion(ConsoleLink& link, const ImageRegion& region,
                                                  const std::function<bool()>& stopNow) {
  const int start = region.start;
  if (stopNow && stopNow()) return std::unexpected(LinkOutcome::Interrupted);
  if (!StartEdit(link, start)) return std::unexpected(LinkOutcome::Timeout);
  for (std::size_t k = 1; k <= region.wordCount(); ++k) {
    if (stopNow && stopNow()) return std::unexpected(LinkOutcome::Interrupted);
    if (!link.SendAndReadValue(SignedLongText(region.words.at(k - 1)), EditKey(start + 4 * static_cast<int>(k))))
      return std::unexpected(LinkOutcome::Timeout);
  }
  if (!link.SendAndExpect(".", kEepromPrompt)) return std::unexpected(LinkOutcome::Timeout);
  return {};
}

// The year is two bytes with the higher one second: bytes 0x34, 0x12 give 0x1234.
ConfigStamp LoadConfigStamp(const ImageRegion& header) {
  const auto& b = header.bytes;
  ConfigStamp stamp;
  stamp.year = static_cast<std::uint16_t>(b.at(HeaderByte::StampYear + 1) * 256 + b.at(HeaderByte::StampYear));
  stamp.month = b.at(HeaderByte::StampMonth);
  stamp.day = b.at(HeaderByte::StampDay);
  stamp.hour = b.at(HeaderByte::StampHour);
  stamp.minute = b.at(HeaderByte::StampMinute);
  stamp.second = b.at(HeaderByte::StampSecond);
  return stamp;
}

// Hour 24 and minute or second 60 still pass. The erased year 0xFFFF fails the year bound.
bool StampOutOfRange(const ConfigStamp& stamp) {
  return stamp.year > 32767 || stamp.month > 12 || stamp.day > 31 || stamp.hour > 24 || stamp.minute > 60 ||
         stamp.second > 60;
}

// Byte 0 carries the channel mode in its high nibble and the family value below it. For "43105RC",
// byte 1 takes "05" as 5, and byte 2 takes the single character at index 4, "5".
std::array<std::uint8_t, 4> ArrangementBytes(const SlotRecord& rec) {
  const std::string_view name = rec.modelName;
  std::array<std::uint8_t, 4> bytes{};
  bytes[0] = static_cast<std::uint8_t>(rec.channelMode * 16 + static_cast<int>(rec.family));
  if (rec.family == ModuleFamily::Parallel) {
    bytes[1] = DecimalOf(name, 2, 2);  // "4012H16" -> 12
    bytes[2] = rec.typeCode;
  } else {
    bytes[1] = DecimalOf(name, 3, 2);  // "43105RC" -> 5
    if (name.size() >= 6) bytes[2] = DecimalOf(name, 4, 1);
    if (name.size() >= 7) bytes[3] = DecimalOf(name, 5, 1);
  }
  return bytes;
}

// Every slot is checked even after a mismatch. Only the lowest bit of the first byte is compared
// with the family. A parallel slot whose type code matches also has its channel mode applied to
// the model, so the model changes as a side effect.
bool CompareArrangement(DeviceModel& model, const ImageRegion& arrangement) {
  bool matches = true;
  for (std::size_t s = 0; s < model.slotCount; ++s) {
    const SlotRecord& rec = model.slots.at(s);
    const std::size_t at = 4 * s;
    if ((arrangement.bytes.at(at) & 1) != static_cast<int>(rec.family)) matches = false;
    const auto expected = ArrangementBytes(rec);
    if (rec.family == ModuleFamily::Parallel) {
      if (arrangement.bytes.at(at + 2) == rec.typeCode) {
        ApplyChannelMode(model, static_cast<std::uint8_t>(s));
      } else {
        matches = false;
      }
    } else {
      // The stored channel mode (high nibble of the first byte) is not compared.
      if (arrangement.bytes.at(at + 1) != expected[1]) matches = false;
      if (rec.modelName.size() >= 6 && arrangement.bytes.at(at + 2) != expected[2]) matches = false;
      if (rec.modelName.size() >= 7 && arrangement.bytes.at(at + 3) != expected[3]) matches = false;
    }
  }
  return matches;
}

void SetLockOption(DeviceImage& image, bool lock) {
  // The device treats any non-zero word as locked, so unlocking clears it all;
  // locking keeps the other bits as the device stored them.
  const auto word = static_cast<std::uint32_t>(image.lockWord);
  image.lockWord = lock ? static_cast<std::int32_t>(word | 1u) : 0;
}

// Any non-zero lock word counts as locked, matching how SetLockOption unlocks.
bool LockOptionSelected(const DeviceImage& image) { return image.lockWord != 0; }

// Checks the same values that the store functions narrow, in slot order, and returns a description
// of the first that would not fit, or nullopt when all fit. Analog error values must fit 16
// unsigned bits, counter and pulse words and pulse longs must not be negative, and each flagged
// setting byte must stay at or below 255.
std::optional<std::string> FindValueThatDoesNotFit(const DeviceModel& model) {
  for (std::size_t s = 0; s < model.SlotsInUse().size(); ++s) {
    const SlotRecord& rec = model.slots[s];
    for (std::size_t k = 0; k < rec.aoChannels; ++k) {
      const auto v = rec.aoErrorValue.at(k);
      if (v < 0 || v > 65535) return Field(s, "AoErrorValue", k, v);
    }
    if (rec.family == ModuleFamily::Parallel) {
      for (std::size_t k = 0; k < rec.counterChannels; ++k) {
        if (rec.counterUpdateTime.at(k) < 0) return Field(s, "CounterUpdateTime", k, rec.counterUpdateTime.at(k));
        if (rec.counterFilterWidth.at(k) < 0) return Field(s, "CounterFilterWidth", k, rec.counterFilterWidth.at(k));
      }
      for (std::size_t k = 0; k < rec.pulseChannels; ++k) {
        if (rec.pulseWordA.at(k) < 0) return Field(s, "PulseWordA", k, rec.pulseWordA.at(k));
        if (rec.pulseWordB.at(k) < 0) return Field(s, "PulseWordB", k, rec.pulseWordB.at(k));
      }
    }
    if (rec.pulseChannels != 0) {
      for (std::size_t k = 0; k < std::min<std::size_t>(rec.channelCount, kPulseValuesPerSlot); ++k)
        if (rec.pulseLong.at(k) < 0) return Field(s, "PulseLong", k, rec.pulseLong.at(k));
    }
    if (rec.counterChannels != 0 || rec.pulseChannels != 0) {
      const std::size_t channels = std::min<std::size_t>({rec.channelCount, kSettingBytesPerSlot, rec.counterXor.size()});
      for (std::size_t j = 0; j < channels; ++j)
        if (StoredSettingByte(rec, j) > 255) return Field(s, "ChannelSetting", j, StoredSettingByte(rec, j));
    }
  }
  return std::nullopt;
}

// A zero month or day, or all fields at their erased value, counts as no configuration.
bool StampMeansNothingStored(const ConfigStamp& stamp) {
  const bool erased = stamp.year == 0xFFFF && stamp.month == 0xFF && stamp.day == 0xFF && stamp.hour == 0xFF &&
                      stamp.minute == 0xFF && stamp.second == 0xFF;
  return stamp.month == 0 || stamp.day == 0 || erased;
}

// The year bound keeps an erased year 0xFFFF from counting as the marker.
bool StampMarksIncompleteDownload(const ConfigStamp& stamp) {
  return stamp.month == kIncompleteDownloadMonth && stamp.year <= 32767;
}

// Works on a copy, then repacks only the word holding the month byte (byte index divided by four).
ImageRegion HeaderMarkedIncomplete(const ImageRegion& header) {
  ImageRegion marked = header;
  marked.bytes.at(HeaderByte::StampMonth) = kIncompleteDownloadMonth;
  marked.PackWord(HeaderByte::StampMonth / 4);
  return marked;
}

// Only the first four slots are stored; other slot areas keep what they held. Header fields are
// packed a byte at a time: year 0x1234, month 5 and day 6 give word 3 = 0x06051234. The header
// bytes are then split from these words, and the image records the stamp and marks its arrangement
// as matching.
void BuildImageFromModel(const DeviceModel& model, const ConfigStamp& stamp, DeviceImage& image) {
  const std::size_t slots = std::min<std::size_t>(model.SlotsInUse().size(), 4);
  for (std::size_t s = 0; s < slots; ++s) {
    const SlotRecord& rec = model.slots[s];
    StoreArrangement(rec, s, image.arrangement);
    StoreOutputParameters(rec, s, image.output);
    StoreSettings(rec, s, image.setting);
    StorePulseValues(rec, s, image.pulse);
  }
  const AccountingTotals& t = model.totals;
  auto& words = image.header.words;
  words.at(3) = stamp.year + 65536u * stamp.month + 16777216u * stamp.day;
  words.at(4) = stamp.hour + 256u * stamp.minute + 65536u * stamp.second + 16777216u * model.slotCount;
  words.at(5) = t.analogOutputBytes + 256u * t.digitalOutputBytes + 65536u * t.analogInputBytes +
                16777216u * t.digitalInputBytes;
  words.at(6) = t.counterInputBytes;
  image.header.SplitWords();
  image.configStamp = stamp;
  image.arrangementMatches = true;
}

}  // namespace ntb
