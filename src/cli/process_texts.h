#pragma once
// The texts an interrupt prints, shared by the POSIX and Windows sides of
// process.h. They are made before the handlers are installed, so a handler
// only writes prepared bytes.

#include <string>
#include <string_view>

namespace ntb::cli {

// The first interrupt during the EEPROM writes.
inline constexpr char kFirstInterrupt[] =
    "\nntbctl: interrupted: stopping after the current operation, so that the EEPROM stays consistent "
    "(Ctrl-C again stops at once)\n";

// The first interrupt of a command that stores nothing (check): every station stops now.
inline constexpr char kStoppingInterrupt[] = "\nntbctl: interrupted: stopping every station\n";

// The stderr line and the --json object of one way of stopping.
struct StopTexts {
  std::string line;
  std::string json;
};

// The texts of a stop with `message` ("outcome": "interrupted", exit code 130).
StopTexts MakeStopTexts(std::string_view message);

}  // namespace ntb::cli
