#pragma once
// The "outcome" of a command's result, as --json reports, the run log and the
// report file name it: one enum, one name table. A link operation's own
// failure goes by the link's name of it (OutcomeName of a LinkOutcome:
// "timeout", "interrupted").

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace ntb::cli {

enum class Outcome : std::uint8_t {
  Ok,                  // the command did what it was asked
  Equal,               // check: the device matches the file
  Different,           // check: it differs
  PortClosed,          // the port closed itself during an operation
  UsageError,          // the options, a plan or the stations cannot be used
  ConfigurationError,  // a configuration (or SOURCE_DATE_EPOCH) cannot be used
  FileError,           // a file cannot be written
  DeviceMismatch,      // the device's modules are not the configuration's
  SwitchMismatch,      // the device's switches differ and must match
  NotConfirmed,        // reset without --yes
  InternalError,       // a broken invariant, caught at the edge
};

namespace outcome_detail {
struct Named {
  Outcome outcome;
  std::string_view name;
};
inline constexpr std::array kNames = std::to_array<Named>({
    {Outcome::Ok, "ok"},
    {Outcome::Equal, "equal"},
    {Outcome::Different, "different"},
    {Outcome::PortClosed, "portClosed"},
    {Outcome::UsageError, "usageError"},
    {Outcome::ConfigurationError, "configurationError"},
    {Outcome::FileError, "fileError"},
    {Outcome::DeviceMismatch, "deviceMismatch"},
    {Outcome::SwitchMismatch, "switchMismatch"},
    {Outcome::NotConfirmed, "notConfirmed"},
    {Outcome::InternalError, "internalError"},
});
constexpr bool EveryOutcomeOnceInOrder() {
  for (std::size_t i = 0; i < kNames.size(); ++i)
    if (static_cast<std::size_t>(kNames[i].outcome) != i) return false;
  return true;
}
static_assert(EveryOutcomeOnceInOrder(), "the names must list every outcome once, in enum order");
}  // namespace outcome_detail

// The name of `outcome` in reports ("fileError").
constexpr std::string_view OutcomeText(Outcome outcome) {
  return outcome_detail::kNames.at(static_cast<std::size_t>(outcome)).name;
}

}  // namespace ntb::cli
