#include "ntb/link/download.h"

#include <array>
#include <cstdio>
#include <ctime>
#include <string>

#include "link_session.h"
#include "ntb/util/text.h"
#include "ntb/util/translatable.h"

namespace ntb {
namespace {

// Exchanges of a download without verify, and what verify adds.
constexpr std::size_t kUsualExchanges = 106;
constexpr std::size_t kVerifyExchanges = 111;

std::unexpected<LinkFailure> Fail(LinkOutcome kind) { return std::unexpected(DescribeFailure(kind)); }

class Download {
 public:
  Download(ConsoleLink& link, const DeviceImage& image, const detail::ProgressTracker& progress,
           const DownloadOptions& options)
      : link_(link), image_(image), progress_(progress), options_(options) {}

  std::expected<void, LinkFailure> Run();

 private:
  bool Expect(std::string_view command, std::string_view prompt) { return link_.SendAndExpect(command, prompt); }
  bool StopRequested() const { return options_.stopNow && options_.stopNow(); }
  std::expected<void, LinkFailure> SelectBlock(int block);
  std::expected<void, LinkFailure> VerifyRegion(const ImageRegion& written);
  std::expected<void, LinkFailure> VerifyWord(int address, std::uint32_t written);
  std::expected<void, LinkFailure> WriteFinalStep();

  ConsoleLink& link_;
  const DeviceImage& image_;
  const detail::ProgressTracker& progress_;
  const DownloadOptions& options_;
};

std::expected<void, LinkFailure> Download::SelectBlock(int block) {
  if (!Expect("block " + std::to_string(block), kEepromPrompt)) return Fail(LinkOutcome::Timeout);
  return {};
}

std::expected<void, LinkFailure> Download::VerifyRegion(const ImageRegion& written) {
  // Every word is stored back as it is found, so a wrong word stays wrong and
  // is reported; the word after the region is never compared, so not read.
  const auto found = ReadBackRegion(link_, written);
  if (!found) return Fail(found.error());
  for (std::size_t k = 0; k < written.wordCount(); ++k) {
    if (found->at(k) != written.words.at(k))
      return detail::VerifyFailure(written.block, written.start + 4 * static_cast<int>(k), found->at(k), written.words.at(k));
  }
  return {};
}

std::expected<void, LinkFailure> Download::VerifyWord(int address, std::uint32_t written) {
  const auto value = StartEdit(link_, address);
  if (!value) return Fail(LinkOutcome::Timeout);
  const auto word = WordFromConsoleValue(*value);
  if (!word) return Fail(LinkOutcome::IllegalData);
  // "." leaves the editor without storing.
  if (!Expect(".", kEepromPrompt)) return Fail(LinkOutcome::Timeout);
  if (*word != written) return detail::VerifyFailure(0, address, *word, written);
  return {};
}

std::expected<void, LinkFailure> Download::WriteFinalStep() {
  // The real stamp makes the stored configuration valid; the lock word after it.
  const std::uint32_t stampWord = image_.header.words.at((kStampDateAddress - image_.header.start) / 4);
  if (!StartEdit(link_, kStampDateAddress)) return Fail(LinkOutcome::Timeout);
  if (!link_.SendAndReadValue(SignedLongText(stampWord), EditKey(kStampDateAddress + 4)))
    return Fail(LinkOutcome::Timeout);
  if (!Expect(".", kEepromPrompt)) return Fail(LinkOutcome::Timeout);
  if (!StartEdit(link_, kLockWordAddress)) return Fail(LinkOutcome::Timeout);
  // The last word of the block: storing it leaves the editor, and the EEPROM
  // prompt that ends this exchange says so (no "." needed to leave it).
  if (!Expect(Dec(image_.lockWord), kEepromPrompt)) return Fail(LinkOutcome::Timeout);
  if (options_.verify) {
    if (auto checked = VerifyWord(kStampDateAddress, stampWord); !checked) return checked;
    if (auto checked = VerifyWord(kLockWordAddress, static_cast<std::uint32_t>(image_.lockWord)); !checked)
      return checked;
  }
  return {};
}

std::expected<void, LinkFailure> Download::Run() {
  // Console to its main prompt; only the last exchange must succeed, the
  // others end at whatever prompt the console shows.
  link_.SendAndSettle("exit");
  link_.SendAndSettle(".");
  if (!Expect("exit", kMainPrompt)) return Fail(LinkOutcome::Timeout);
  if (!Expect("use eeprom", kEepromPrompt)) return Fail(LinkOutcome::Timeout);

  // Blocks 0, 1, 3, 4, 5, then block 0 again: the order devices in the field
  // have always been written in. Block 0 carries the incomplete mark until the
  // final visit.
  const ImageRegion markedHeader = HeaderMarkedIncomplete(image_.header);
  const std::array<const ImageRegion*, 5> regions = {&markedHeader, &image_.output, &image_.arrangement,
                                                     &image_.setting, &image_.pulse};
  for (const ImageRegion* region : regions) {
    if (StopRequested()) return Fail(LinkOutcome::Interrupted);
    progress_.Report(WithNumber(NTB_TRANSLATABLE("ntb", "Writing block %1"), region->block));
    if (auto selected = SelectBlock(region->block); !selected) return selected;
    if (auto written = WriteImageRegion(link_, *region, options_.stopNow); !written) return Fail(written.error());
  }
  if (options_.verify) {
    for (const ImageRegion* region : regions) {
      if (StopRequested()) return Fail(LinkOutcome::Interrupted);
      progress_.Report(WithNumber(NTB_TRANSLATABLE("ntb", "Verifying block %1"), region->block));
      if (auto selected = SelectBlock(region->block); !selected) return selected;
      if (auto checked = VerifyRegion(*region); !checked) return checked;
    }
  }

  if (StopRequested()) return Fail(LinkOutcome::Interrupted);
  progress_.Report(NTB_TRANSLATABLE("ntb", "Writing stamp and lock word"));
  if (auto selected = SelectBlock(0); !selected) return selected;
  if (auto final = WriteFinalStep(); !final) return final;
  if (!Expect("exit", kMainPrompt)) return Fail(LinkOutcome::Timeout);
  return {};
}

}  // namespace

ConfigStamp CurrentLocalStamp() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  ConfigStamp stamp;
  stamp.year = static_cast<std::uint16_t>(local.tm_year + 1900);
  stamp.month = static_cast<std::uint8_t>(local.tm_mon + 1);
  stamp.day = static_cast<std::uint8_t>(local.tm_mday);
  stamp.hour = static_cast<std::uint8_t>(local.tm_hour);
  stamp.minute = static_cast<std::uint8_t>(local.tm_min);
  stamp.second = static_cast<std::uint8_t>(local.tm_sec);
  return stamp;
}

std::expected<void, LinkFailure> DownloadConfiguration(ConsoleLink& link, const DeviceModel& model, DeviceImage& image,
                                                       const ConfigStamp& stamp, const LinkProgress& progress,
                                                       const DownloadOptions& options) {
  LinkBusyGuard busy(link);
  if (!busy.acquired()) return Fail(LinkOutcome::Busy);
  // The regions hold words the model does not rebuild; without a connect
  // they would overwrite the device's words with zeros.
  if (!image.readFromDevice) return Fail(LinkOutcome::NotConnected);
  if (auto field = FindValueThatDoesNotFit(model))
    return std::unexpected(DescribeFailure(LinkOutcome::ValueDoesNotFit, {}, *field));

  detail::PortSession session(link);
  if (auto opened = session.Open(); !opened) return std::unexpected(opened.error());
  BuildImageFromModel(model, stamp, image);

  const detail::ProgressTracker tracker(link, progress,
                                        kUsualExchanges + (options.verify ? kVerifyExchanges : 0));
  if (auto written = Download(link, image, tracker, options).Run(); !written) return written;
  tracker.Done(NTB_TRANSLATABLE("ntb", "Downloaded"));
  return {};
}

}  // namespace ntb
