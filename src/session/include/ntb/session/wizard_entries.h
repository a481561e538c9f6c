#pragma once
// The entry checks of the communication wizard's Finish, as typed: one home
// for the app and anything else that takes the same entries.

#include <optional>
#include <string>

namespace ntb {

// What Finish checks, as typed.
struct WizardEntries {
  bool heartbeat = false;
  std::string syncWindow = "0";
  std::string guardTime = "0";
  std::string lifeFactor = "0";
  std::string heartbeatTime = "0";
  std::string description;
  std::string createdBy;
};

// The checks of Finish in their order; the first failure's message, or
// nothing when all pass. Numbers are read as the number a text begins with
// (blanks ignored, fractions allowed, no number is 0).
std::optional<std::string> CheckWizardEntries(const WizardEntries& entries);

}  // namespace ntb
