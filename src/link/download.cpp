#include "ntb/link/download.h"

#include <ctime>
#include <string>

#include "link_session.h"
#include "ntb/model/text.h"

namespace ntb {
namespace {

constexpr std::size_t kUsualExchanges = 104;

std::unexpected<LinkFailure> Fail(LinkOutcome kind) { return std::unexpected(DescribeFailure(kind)); }

std::expected<void, LinkFailure> WriteRegions(ConsoleLink& link, const DeviceImage& image,
                                              const detail::ProgressTracker& progress) {
  const auto expect = [&link](std::string_view command, std::string_view prompt) {
    return link.SendAndExpect(command, prompt);
  };
  // Console to its main prompt; only the last exchange must succeed.
  expect("exit", kMainPrompt);
  expect(".", kEepromPrompt);
  if (!expect("exit", kMainPrompt)) return Fail(LinkOutcome::Timeout);
  if (!expect("use eeprom", kEepromPrompt)) return Fail(LinkOutcome::Timeout);

  // Blocks 0, 1, 3, 4, 5, then the lock word: the order devices in the field
  // have always been written in.
  for (const ImageRegion* region : {&image.header, &image.output, &image.arrangement, &image.setting, &image.pulse}) {
    progress.Report("Writing block " + std::to_string(region->block));
    if (!expect("block " + std::to_string(region->block), kEepromPrompt)) return Fail(LinkOutcome::Timeout);
    if (auto written = WriteImageRegion(link, *region); !written) return Fail(written.error());
  }

  progress.Report("Writing lock word");
  if (!expect("block 0", kEepromPrompt)) return Fail(LinkOutcome::Timeout);
  if (!StartEdit(link, kLockWordAddress))
    return Fail(LinkOutcome::Timeout);
  // The last word of the block: storing it leaves the editor.
  if (!expect(Dec(image.lockWord), kEepromPrompt)) return Fail(LinkOutcome::Timeout);
  if (!expect(".", kEepromPrompt)) return Fail(LinkOutcome::Timeout);
  if (!expect("exit", kMainPrompt)) return Fail(LinkOutcome::Timeout);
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
                                                       const ConfigStamp& stamp, const LinkProgress& progress) {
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

  const detail::ProgressTracker tracker(link, progress, kUsualExchanges);
  if (auto written = WriteRegions(link, image, tracker); !written) return written;
  tracker.Done("Downloaded");
  return {};
}

}  // namespace ntb
