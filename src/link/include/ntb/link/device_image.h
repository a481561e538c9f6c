#pragma once
// DeviceImage is the tool's copy of the parts of the device EEPROM it uses:
// the firmware words and the five configuration regions, read word by word
// through the console's EEPROM editor at every connect and written back at
// every download, with the lock word and the checks of the stored
// configuration (ConfigStamp, StoredSetupInvalid, ArrangementMatches). It also
// builds the regions from the slot model for a download.

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "ntb/link/console_link.h"
#include "ntb/link/link_outcome.h"
#include "ntb/model/device_model.h"
#include "ntb/model/image_region.h"

namespace ntb {

// Date and time of the last download, as stored in the header.
struct ConfigStamp {
  std::uint16_t year = 0;
  std::uint8_t month = 0;
  std::uint8_t day = 0;
  std::uint8_t hour = 0;
  std::uint8_t minute = 0;
  std::uint8_t second = 0;

  friend bool operator==(const ConfigStamp&, const ConfigStamp&) = default;
};

// Header bytes (byte k is block 0 address 40 + k).
namespace HeaderByte {
inline constexpr std::size_t Application = 9;  // must be 0 on this device family
inline constexpr std::size_t StampYear = 12;   // 16 bits, least significant first
inline constexpr std::size_t StampMonth = 14;
inline constexpr std::size_t StampDay = 15;
inline constexpr std::size_t StampHour = 16;
inline constexpr std::size_t StampMinute = 17;
inline constexpr std::size_t StampSecond = 18;
inline constexpr std::size_t SlotCount = 19;
}  // namespace HeaderByte

// Block 0 address of the lock word.
inline constexpr int kLockWordAddress = 252;
// Block 0 address of the header word with the stamp's year, month and day.
inline constexpr int kStampDateAddress = 52;

// A download first stores the header with this month, which the connect's
// range check refuses; only its last step stores the real stamp. A stored
// configuration with this month is one whose download did not finish.
inline constexpr std::uint8_t kIncompleteDownloadMonth = 0xFF;

struct DeviceImage {
  ImageRegion firmware;     // block 0, 0..7: version word, date word (+ the word at 8)
  ImageRegion header;       // block 0, 40..67
  ImageRegion arrangement;  // block 3, 0..15: stored module identity, 4 bytes per slot
  ImageRegion setting;      // block 4, 0..63: channel setting codes, 16 bytes per slot
  ImageRegion output;       // block 1, 0..127: output, counter and pulse words, 32 bytes per slot
  ImageRegion pulse;        // block 5, 0..127: 32-bit pulse values, 32 bytes per slot

  // Block 0 address 252 as the device printed it. Bit 0 is the lock choice
  // of the next download; the other bits go back as read.
  std::int32_t lockWord = 0;
  ConfigStamp configStamp;
  bool storedSetupInvalid = false;
  bool arrangementMatches = false;
  // A connect filled the regions; a download needs them.
  bool readFromDevice = false;

  DeviceImage();
  // Fresh regions with their fixed sizes, all zero.
  void ResetRegions();

  // The firmware words as the device printed them (signed).
  std::int32_t FirmwareVersionWord() const { return static_cast<std::int32_t>(firmware.words.at(0)); }
  std::int32_t FirmwareDateWord() const { return static_cast<std::int32_t>(firmware.words.at(1)); }
};

// "Long(" address ")=": the label the EEPROM editor shows before a word.
std::string EditKey(int address);
// Starts the EEPROM editor at `address` ("el " + address) and returns the
// word shown there; empty when the exchange failed.
std::optional<double> StartEdit(ConsoleLink& link, int address);

// A value the EEPROM editor printed, as a word: whole numbers from
// -2147483648 to 4294967295 (negative ones taken as unsigned); nullopt otherwise.
std::optional<std::uint32_t> WordFromConsoleValue(double value);

// Decimal text of a word as the console takes it: w - 2^32 above 2147483647,
// a leading blank for non-negative values.
std::string SignedLongText(std::uint32_t word);

// How the image is read. The device maker's sequence (the app's connect)
// moves the editor from word to word by storing each word back unchanged: one
// exchange per word, and every word stored. An audit (probe, check, pull)
// stores nothing: it starts the editor at each word ("el") and leaves it with
// "." (the console's only way out of the editor without a value), two
// exchanges per word.
enum class ImageReading { StoreBack, ReadOnly };

// Reads `region` (its block already selected). StoreBack: by editing its
// words and storing each back unchanged; the word after the region is read
// too. ReadOnly: each word of the region on its own, none stored, the word
// after the region not read. Timeout when an exchange fails, IllegalData
// when a value is not a 32-bit number.
std::expected<void, LinkOutcome> ReadImageRegion(ConsoleLink& link, ImageRegion& region,
                                                 ImageReading reading = ImageReading::StoreBack);
// Reads the words of `region` back (its block already selected) for a compare:
// as ReadImageRegion, every word but the last stored back as found, but the
// edit ends with "." at the region's last word, so the word after the region
// is neither read nor stored. Word k of the result is the region's word k.
std::expected<std::vector<std::uint32_t>, LinkOutcome> ReadBackRegion(ConsoleLink& link, const ImageRegion& region);
// Writes every word of `region` (its block already selected). `stopNow`, when
// given, is asked before each word; true ends the write at once (Interrupted).
std::expected<void, LinkOutcome> WriteImageRegion(ConsoleLink& link, const ImageRegion& region,
                                                  const std::function<bool()>& stopNow = {});

// ConfigStamp from header bytes 12 to 18.
ConfigStamp LoadConfigStamp(const ImageRegion& header);
// True when a field is beyond what a stored stamp can hold (year above 32767,
// month above 12, day above 31, hour above 24, minute or second above 60).
bool StampOutOfRange(const ConfigStamp& stamp);

// Compares the stored module identity of each slot with the modules found.
// A 4K module whose stored type code matches gets ApplyChannelMode.
bool CompareArrangement(DeviceModel& model, const ImageRegion& arrangement);

// The four arrangement bytes a slot's module is stored as.
std::array<std::uint8_t, 4> ArrangementBytes(const SlotRecord& rec);

// Lock option: "Lock the module setting" sets bit 0 (other bits kept),
// "Unlock" stores 0 (the device reads any non-zero word as locked).
void SetLockOption(DeviceImage& image, bool lock);
bool LockOptionSelected(const DeviceImage& image);

// A value of the model that the image cannot store (e.g. an analog error value
// above 65535, a negative counter word), described with its slot and field.
std::optional<std::string> FindValueThatDoesNotFit(const DeviceModel& model);

// True for a stamp no download wrote: month or day 0 (a download stores the
// date of its clock, never 0; a reset leaves zeros), or every field 255 (an
// erased EEPROM). The device then holds no configuration.
bool StampMeansNothingStored(const ConfigStamp& stamp);
// True for the stamp a download stores first (kIncompleteDownloadMonth with a
// year in range): the last download stopped before its final step. An erased
// header (all bytes 255) is not such a stamp.
bool StampMarksIncompleteDownload(const ConfigStamp& stamp);
// The header as a download's first visit to block 0 stores it: the stamp's
// month replaced by kIncompleteDownloadMonth.
ImageRegion HeaderMarkedIncomplete(const ImageRegion& header);

// Rebuilds the slots' parts of the regions from the model and sets header
// words 3 to 6 (stamp, slot count, process-data totals). Words of slots the
// device lacks, and header words 0 to 2, stay as read.
void BuildImageFromModel(const DeviceModel& model, const ConfigStamp& stamp, DeviceImage& image);

}  // namespace ntb
