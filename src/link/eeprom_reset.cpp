#include "ntb/link/eeprom_reset.h"

#include <cmath>
#include <string>

#include "link_session.h"
#include "ntb/util/translatable.h"

namespace ntb {
namespace {

constexpr int kFirstClearedAddress = 40;
// The header word whose high byte is the slot count.
constexpr int kSlotCountWordAddress = 56;

std::unexpected<LinkFailure> Fail(LinkOutcome kind) { return std::unexpected(DescribeFailure(kind)); }

std::expected<void, LinkFailure> ClearHeader(ConsoleLink& link, std::uint8_t slotCount, const LinkProgress& progress) {
  const auto expect = [&link](std::string_view command, std::string_view prompt) {
    return link.SendAndExpect(command, prompt);
  };
  // Console to its main prompt, as the download does: the first two
  // exchanges end at whatever prompt the console answers with (a "." at the
  // main prompt may be an unknown command); only the last must succeed.
  link.SendAndSettle("exit");
  link.SendAndSettle(".");
  if (!expect("exit", kMainPrompt)) return Fail(LinkOutcome::Timeout);
  if (!expect("use eeprom", kEepromPrompt) || !expect("block 0", kEepromPrompt)) return Fail(LinkOutcome::Timeout);
  if (!StartEdit(link, kFirstClearedAddress))
    return Fail(LinkOutcome::Timeout);
  // Only from here on can a word change: a failure before the first store is
  // told at the step before (the device holds what it held), one after it
  // as a partly cleared configuration.
  if (progress) progress(NTB_TRANSLATABLE("ntb", "Clearing stored configuration"), 0);
  // Each 0 is stored at the word shown and the editor moves to the next.
  for (int j = kFirstClearedAddress / 4 + 1; j <= ResetWordLimit(slotCount); ++j) {
    if (!link.SendAndReadValue("0", EditKey(4 * j))) return Fail(LinkOutcome::Timeout);
  }
  if (!expect(".", kEepromPrompt) || !expect("exit", kMainPrompt)) return Fail(LinkOutcome::Timeout);
  return {};
}

}  // namespace

int ResetWordLimit(std::uint8_t slotCount) {
  return static_cast<int>(std::nearbyint(slotCount * 7.0 / 4.0 + 17.0));  // default rounding: half to even
}

std::expected<ConnectReport, LinkFailure> ResetEeprom(ConsoleLink& link, DeviceModel& model, DeviceImage& image,
                                                      const LinkProgress& progress) {
  std::uint8_t clearedSlotCount = 0;
  {
    LinkBusyGuard busy(link);
    if (!busy.acquired()) return Fail(LinkOutcome::Busy);
    detail::PortSession session(link);
    if (auto opened = session.Open(); !opened) return std::unexpected(opened.error());
    clearedSlotCount = model.slotCount;
    if (auto cleared = ClearHeader(link, model.slotCount, progress); !cleared) return std::unexpected(cleared.error());
  }  // port closed and LinkBusy cleared: the connect takes both again
  auto report = ConnectDevice(link, model, image, progress);
  if (!report) return report;
  // The reconnect read the header back: a reset is done only when the device
  // kept the zeros (the slot count byte is the firmware's own again).
  const int lastCleared = 4 * ResetWordLimit(clearedSlotCount) - 4;
  for (std::size_t k = 0; k + 1 < image.header.words.size(); ++k) {
    const int address = kFirstClearedAddress + 4 * static_cast<int>(k);
    if (address > lastCleared) break;
    std::uint32_t kept = image.header.words.at(k);
    if (address == kSlotCountWordAddress) kept &= 0x00FFFFFFu;
    if (kept != 0) return detail::VerifyFailure(0, address, image.header.words.at(k), 0);
  }
  return report;
}

}  // namespace ntb
