#include "ntb/link/connect.h"

#include <array>
#include <optional>
#include <string_view>

#include "link_session.h"
#include "ntb/model/catalogue.h"
#include "ntb/model/channel_settings.h"
#include "ntb/util/text.h"
#include "ntb/util/translatable.h"

namespace ntb {
namespace {

constexpr std::string_view kDataField = "data=";
constexpr std::string_view kSerialBusCode = "FF";
constexpr std::string_view kNodeIdCommand = "inp 0x3a0";
constexpr std::string_view kBaudRateCommand = "inp 0x3c0";
constexpr std::int32_t kNameRetryPause = 2000;  // ms after an unanswered first "$00M"
constexpr std::uint8_t kHighestNodeId = 127;
constexpr int kHighestBaudCode = 15;
constexpr std::size_t kUsualExchanges = 135;
// Reading without storing takes one exchange more per word, less the six
// region ends: 93 words in six regions.
constexpr std::size_t kReadOnlyExtraExchanges = 93 - 2 * 6;

std::unexpected<LinkFailure> Fail(LinkOutcome kind) { return std::unexpected(DescribeFailure(kind)); }

// What follows "data=" in a register reply; nullopt when the field is missing.
std::optional<std::string_view> DataField(const std::string& reply) {
  const std::string_view text = TrimBlanks(reply);
  const auto at = text.find(kDataField);
  if (at == std::string_view::npos) return std::nullopt;
  return text.substr(at + kDataField.size());
}

// The two characters after "data="; nullopt when the reply has fewer.
std::optional<std::string> RegisterDigits(const std::string& reply) {
  const auto field = DataField(reply);
  if (!field || field->size() < 2) return std::nullopt;
  return std::string(field->substr(0, 2));
}

// "inp 0x0100": module registers are written with a leading zero digit.
std::string ModuleRegisterCommand(unsigned address) { return "inp 0x0" + Hex(address); }

unsigned ModuleRegisterAddress(std::uint8_t slotCount, unsigned slot) {
  return slotCount == 4 ? 256 + 128 * slot : 256 * slot;
}

// Two-digit hexadecimal code as a byte (at most 0xFF for two characters).
std::uint8_t CodeByte(std::string_view text) { return static_cast<std::uint8_t>(HexTextToNumber(text)); }

// The model name in a "$00M" answer: the text between the "!" and its two
// address characters and the last "{". nullopt for a malformed answer.
std::optional<std::string> ModuleNameFrom(const std::string& reply) {
  const auto bang = reply.find('!');
  if (bang == std::string::npos) return std::nullopt;
  const auto brace = reply.rfind('{');
  if (brace == std::string::npos) return std::string(kSerialBusCode);  // no name: stays "FF"
  if (brace < bang + 3) return std::nullopt;
  return reply.substr(bang + 3, brace - bang - 3);
}

FirmwareInfo DecodeFirmware(std::int32_t versionWord, std::int32_t dateWord) {
  FirmwareInfo info;
  const auto versionLow = static_cast<std::uint32_t>(versionWord) & 0xFFFFu;
  const auto dateLow = static_cast<std::uint32_t>(dateWord) & 0xFFFFu;
  info.major = static_cast<std::uint8_t>(versionLow / 256);
  info.minor = static_cast<std::uint8_t>(versionLow % 256);
  info.year = static_cast<std::int16_t>(dateWord >> 16);  // a negative word gives a negative year
  info.month = static_cast<std::uint8_t>(dateLow / 256);
  info.day = static_cast<std::uint8_t>(dateLow % 256);
  return info;
}

bool FirmwareAcceptable(const FirmwareInfo& fw) {
  if (fw.year < 2009 || (fw.year == 2009 && fw.month < 4)) return false;
  return fw.month <= 12 && fw.day <= 31;
}

void ApplyDefaults(SlotRecord& rec, int slot, DeviceImage& image) {
  SetDefaultChannelSettings(rec);
  DeriveChannelRanges(rec);
  InitOutputParameters(rec, slot, OutputParameters::DefaultsIntoImage, {&image.output, &image.pulse});
}

void RestoreStored(SlotRecord& rec, int slot, DeviceImage& image) {
  for (std::size_t j = 0; j < 16; ++j) rec.channelSetting.at(j) = image.setting.bytes.at(16 * static_cast<std::size_t>(slot) + j);
  DeriveChannelRanges(rec);
  InitOutputParameters(rec, slot, OutputParameters::RestoreFromImage, {&image.output, &image.pulse});
}

// The exchanges of one connect, failing with the outcome the sequence gives.
class Connect {
 public:
  Connect(ConsoleLink& link, DeviceModel& model, DeviceImage& image, const LinkProgress& progress,
          ImageReading reading)
      : link_(link),
        model_(model),
        image_(image),
        reading_(reading),
        progress_(link, progress,
                  kUsualExchanges + (reading == ImageReading::ReadOnly ? kReadOnlyExtraExchanges : 0)) {}

  std::expected<ConnectReport, LinkFailure> Run();

 private:
  bool Expect(std::string_view command, std::string_view prompt) { return link_.SendAndExpect(command, prompt); }
  std::expected<void, LinkFailure> ReadImage();
  std::expected<void, LinkFailure> ReadSwitches();
  std::expected<void, LinkFailure> ProbeModules();
  void SettleSettings(ConnectReport& report);

  ConsoleLink& link_;
  DeviceModel& model_;
  DeviceImage& image_;
  ImageReading reading_;
  detail::ProgressTracker progress_;
};

std::expected<void, LinkFailure> Connect::ReadImage() {
  image_.ResetRegions();
  if (!Expect("use eeprom", kEepromPrompt) || !Expect("block 0", kEepromPrompt)) return Fail(LinkOutcome::Timeout);
  // Firmware words at 0 and 4 (the word at 8 completes the write-back of 4),
  // then the header.
  for (ImageRegion* region : {&image_.firmware, &image_.header}) {
    if (auto read = ReadImageRegion(link_, *region, reading_); !read) return Fail(read.error());
  }
  for (ImageRegion* region : {&image_.arrangement, &image_.setting, &image_.output, &image_.pulse}) {
    progress_.Report(WithNumber(NTB_TRANSLATABLE("ntb", "Reading block %1"), region->block));
    if (!Expect("block " + std::to_string(region->block), kEepromPrompt)) return Fail(LinkOutcome::Timeout);
    if (auto read = ReadImageRegion(link_, *region, reading_); !read) return Fail(read.error());
  }
  if (!Expect("block 0", kEepromPrompt)) return Fail(LinkOutcome::Timeout);
  const auto lock = StartEdit(link_, kLockWordAddress);
  if (!lock) return Fail(LinkOutcome::Timeout);
  const auto lockWord = WordFromConsoleValue(*lock);
  if (!lockWord) return Fail(LinkOutcome::IllegalData);
  image_.lockWord = static_cast<std::int32_t>(*lockWord);
  // Storing the last word of the block back leaves the editor; "." leaves it without storing.
  const std::string leave = reading_ == ImageReading::ReadOnly ? std::string(".") : Dec(image_.lockWord);
  if (!Expect(leave, kEepromPrompt)) return Fail(LinkOutcome::Timeout);
  if (!Expect("exit", kMainPrompt)) return Fail(LinkOutcome::Timeout);
  return {};
}

std::expected<void, LinkFailure> Connect::ReadSwitches() {
  const bool fourSlots = model_.slotCount == 4;
  if (!Expect(kNodeIdCommand, kMainPrompt)) return Fail(LinkOutcome::Timeout);
  if (!DataField(link_.ResponseBuffer())) return Fail(LinkOutcome::IllegalData);
  int nodeId = 1;
  if (fourSlots) {
    const auto digits = RegisterDigits(link_.ResponseBuffer());
    if (!digits) return Fail(LinkOutcome::IllegalData);
    // The node-ID switch is read with its two digits swapped.
    const std::string swapped{(*digits)[1], (*digits)[0]};
    nodeId = 255 - static_cast<int>(HexTextToNumber(swapped));
  }
  if (nodeId > kHighestNodeId) return Fail(LinkOutcome::HardwareError);
  model_.nodeId = static_cast<std::uint8_t>(nodeId);

  if (!Expect(kBaudRateCommand, kMainPrompt)) return Fail(LinkOutcome::Timeout);
  if (!DataField(link_.ResponseBuffer())) return Fail(LinkOutcome::IllegalData);
  int baudCode = 3;
  if (fourSlots) {
    const auto digits = RegisterDigits(link_.ResponseBuffer());
    if (!digits) return Fail(LinkOutcome::IllegalData);
    baudCode = 255 - static_cast<int>(HexTextToNumber(TrimBlanks(*digits)));
  }
  if (baudCode > kHighestBaudCode) return Fail(LinkOutcome::BaudRateError);
  model_.baudCode = static_cast<std::uint8_t>(baudCode);
  return {};
}

std::expected<void, LinkFailure> Connect::ProbeModules() {
  progress_.Report(NTB_TRANSLATABLE("ntb", "Probing modules"));
  model_.totals.ClearBytes();
  const std::uint8_t slotCount = model_.slotCount;
  std::array<std::string, 4> codes;
  std::array<bool, 4> serialBus{};
  for (unsigned b = 0; b < slotCount; ++b) {
    if (!Expect(ModuleRegisterCommand(ModuleRegisterAddress(slotCount, b)), kMainPrompt)) return Fail(LinkOutcome::Timeout);
    const auto digits = RegisterDigits(link_.ResponseBuffer());
    if (!digits) return Fail(LinkOutcome::IllegalData);
    codes[b] = *digits;
    // A slot without a 4K module reads FF; only upper case counts.
    serialBus[b] = codes[b] == kSerialBusCode;
  }

  if (!Expect("use com0", kPassThroughPrompt) || !Expect("/slot " + SignedLongText(0), kPassThroughPrompt))
    return Fail(LinkOutcome::Timeout);
  // The first name request after power-up can go unanswered; the sub-bus then
  // needs a pause and the pass-through mode entered again.
  if (!Expect("$00M", kPassThroughPrompt)) {
    link_.WaitMilliseconds(kNameRetryPause);
    if (!Expect("use com0", kPassThroughPrompt)) return Fail(LinkOutcome::Timeout);
  }
  for (unsigned f = 0; f < slotCount; ++f) {
    if (!serialBus[f]) continue;
    if (!Expect("/slot " + SignedLongText(f), kPassThroughPrompt) || !Expect("$00M", kPassThroughPrompt))
      return Fail(LinkOutcome::Timeout);
    const auto name = ModuleNameFrom(link_.ResponseBuffer());
    if (!name) return Fail(LinkOutcome::IllegalData);
    codes[f] = *name;
  }
  if (!Expect("/q", kMainPrompt)) return Fail(LinkOutcome::Timeout);

  for (unsigned i = 0; i < slotCount; ++i) {
    const auto slot = static_cast<std::uint8_t>(i);
    if (serialBus[i]) {
      IdentifySerialModule(model_, slot, codes[i]);
      continue;
    }
    // Type codes 03 and 08 are the switchable analog inputs: their mode
    // register tells 8 differential from 16 single-ended channels.
    const int decimalCode = LeadingDigits(codes[i]);
    if (decimalCode == 3 || decimalCode == 8) {
      if (!Expect(ModuleRegisterCommand(ModuleRegisterAddress(slotCount, i) + 3), kMainPrompt))
        return Fail(LinkOutcome::Timeout);
      const auto digits = RegisterDigits(link_.ResponseBuffer());
      if (!digits) return Fail(LinkOutcome::IllegalData);
      model_.slots.at(i).channelMode = CodeByte(*digits) & 1;
    }
    IdentifyParallelModule(model_, slot, CodeByte(codes[i]));
  }
  return {};
}

void Connect::SettleSettings(ConnectReport& report) {
  image_.configStamp = LoadConfigStamp(image_.header);
  const bool nothingStored = StampMeansNothingStored(image_.configStamp);
  image_.storedSetupInvalid = StampOutOfRange(image_.configStamp) && !nothingStored;
  const bool sameModules = CompareArrangement(model_, image_.arrangement);
  image_.arrangementMatches = !image_.storedSetupInvalid && !nothingStored && sameModules;

  const int slotCount = model_.slotCount;
  if (nothingStored) {
    // What the arrangement and setting blocks hold was not written with this
    // header (a reset clears only the header): it is not restored.
    image_.configStamp = {};
    for (int s = 0; s < slotCount; ++s) ApplyDefaults(model_.slots.at(static_cast<std::size_t>(s)), s, image_);
    report.storedSettings = StoredSettings::NothingStored;
  } else if (image_.storedSetupInvalid) {
    const ConfigStamp stored = image_.configStamp;
    image_.configStamp = {};
    for (int s = 0; s < slotCount; ++s) ApplyDefaults(model_.slots.at(static_cast<std::size_t>(s)), s, image_);
    // A download that stopped before its last step left its mark in the stamp.
    report.storedSettings = StampMarksIncompleteDownload(stored) ? StoredSettings::Incomplete
                                                                              : StoredSettings::StampInvalid;
  } else if (image_.arrangementMatches) {
    for (int s = 0; s < slotCount; ++s) {
      SlotRecord& rec = model_.slots.at(static_cast<std::size_t>(s));
      // Stored counter or pulse values that do not fit their fields were not
      // written by a download: that slot's stored configuration is unusable.
      if (!StoredOutputParametersFit(rec, s, image_.output, image_.pulse)) {
        ApplyDefaults(rec, s, image_);
        report.mendedSlots.push_back(static_cast<std::uint8_t>(s));
        continue;
      }
      RestoreStored(rec, s, image_);
    }
    report.storedSettings = StoredSettings::Restored;
  } else {
    for (int s = 0; s < slotCount; ++s) ApplyDefaults(model_.slots.at(static_cast<std::size_t>(s)), s, image_);
    report.storedSettings = StoredSettings::ArrangementChanged;
  }
}

std::expected<ConnectReport, LinkFailure> Connect::Run() {
  model_.configurationLoaded = false;
  model_.ResetSlots(0);
  for (SlotListEntry& entry : model_.totals.inputSlotList) entry.slot = kNoSlot;
  for (SlotListEntry& entry : model_.totals.outputSlotList) entry.slot = kNoSlot;
  image_.storedSetupInvalid = false;
  image_.arrangementMatches = false;
  image_.lockWord = 0;
  image_.readFromDevice = false;

  progress_.Report(kConnectingStatus);
  // Bring the console to its main prompt from whatever mode it is in; only the
  // last exchange must succeed. The others end at whatever prompt the console
  // shows: a console may answer "." at the main prompt as an unknown command.
  link_.SendAndSettle("/q");
  link_.SendAndSettle("exit");
  link_.SendAndSettle(".");
  if (!Expect("exit", kMainPrompt)) return Fail(LinkOutcome::Timeout);

  if (auto read = ReadImage(); !read) return std::unexpected(read.error());

  const std::uint8_t slotCount = image_.header.bytes.at(HeaderByte::SlotCount);
  if (slotCount != 1 && slotCount != 2 && slotCount != 4) return Fail(LinkOutcome::HardwareError);
  model_.ResetSlots(slotCount);
  model_.InitialiseRecordsForConnect();

  if (auto read = ReadSwitches(); !read) return std::unexpected(read.error());
  if (auto probe = ProbeModules(); !probe) return std::unexpected(probe.error());

  model_.firmware = DecodeFirmware(image_.FirmwareVersionWord(), image_.FirmwareDateWord());
  if (!FirmwareAcceptable(model_.firmware)) return Fail(LinkOutcome::VersionError);
  if (image_.header.bytes.at(HeaderByte::Application) != 0) return Fail(LinkOutcome::ApplicationError);

  ConnectReport report;
  SettleSettings(report);
  report.firmwareText = FirmwareText(model_.firmware);
  report.baudText = std::string(BaudText(model_.baudCode));
  report.nodeId = model_.nodeId;
  // Selecting the lock option counts as a click on it: a stored non-zero word
  // gets bit 0 set for the next download; a zero word stays "Unlock".
  report.lockSelected = LockOptionSelected(image_);
  SetLockOption(image_, report.lockSelected);
  model_.configurationLoaded = true;
  image_.readFromDevice = true;
  progress_.Done(NTB_TRANSLATABLE("ntb", "Connected"));
  return report;
}

}  // namespace

std::string FirmwareText(const FirmwareInfo& firmware) {
  return Dec(firmware.major) + "." + TwoDigits(firmware.minor) + "---" + Dec(firmware.year) + "/" +
         TwoDigits(firmware.month) + "/" + TwoDigits(firmware.day);
}

std::expected<ConnectReport, LinkFailure> ConnectDevice(ConsoleLink& link, DeviceModel& model, DeviceImage& image,
                                                        const LinkProgress& progress, ImageReading reading) {
  LinkBusyGuard busy(link);
  if (!busy.acquired()) return Fail(LinkOutcome::Busy);
  detail::PortSession session(link);
  if (auto opened = session.Open(); !opened) return std::unexpected(opened.error());
  auto result = Connect(link, model, image, progress, reading).Run();
  // A connect the user cancelled ends as that, whichever exchange it stopped
  // in: the connect reads the EEPROM and stores back only what it read.
  if (!result && link.StopRequested()) return Fail(LinkOutcome::Cancelled);
  return result;
}

std::vector<std::string> ConnectNotices(const ConnectReport& report) {
  std::vector<std::string> notices;
  if (report.downloadIncomplete()) notices.emplace_back(kIncompleteDownloadMessage);
  if (report.arrangementChanged()) notices.emplace_back(kArrangementChangedMessage);
  if (report.nothingStored()) notices.emplace_back(kNoConfigurationStoredMessage);
  for (const std::uint8_t slot : report.mendedSlots)
    notices.push_back(WithNumber(NTB_TRANSLATABLE("ntb", "Slot %1: the stored counter or pulse values do not fit their "
                                                         "fields, so the slot got its default settings."),
                                 slot));
  return notices;
}

}  // namespace ntb
