/*
 * Checks the communication wizard's typed entries in a fixed order and returns the first failure's
 * message. Only the active error-control fields are checked, then the sync window, then the EDS
 * header texts.
 */
#include "ntb/session/wizard_entries.h"

#include "ntb/canopen/eds_writer.h"
#include "ntb/util/text.h"

namespace ntb {
namespace {

// A negative leading number fails too, e.g. "-5" or "70000" against 65535.
bool WithinRange(std::string_view text, double largest) {
  const double value = LeadingNumber(text);
  return value >= 0 && value <= largest;
}

}  // namespace

std::optional<std::string> CheckWizardEntries(const WizardEntries& entries) {
  if (entries.heartbeat) {
    if (!WithinRange(entries.heartbeatTime, 65535)) return "Consumer Heartbeat Time is overflow";
  } else {
    if (!WithinRange(entries.guardTime, 65535)) return "Guard Time is overflow";
    if (!WithinRange(entries.lifeFactor, 255)) return "Life factor is overflow";
  }
  // 4294967295 is the largest unsigned 32-bit value.
  if (!WithinRange(entries.syncWindow, 4294967295.0)) return "Synchronous Window Length is overflow";
  // The header texts become lines of the EDS file.
  if (auto bad = CheckEdsHeaderText("Description", entries.description); !bad) return bad.error();
  if (auto bad = CheckEdsHeaderText("Created By", entries.createdBy); !bad) return bad.error();
  return std::nullopt;
}

}  // namespace ntb
