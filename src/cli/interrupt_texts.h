#pragma once
// What ntbctl says on stderr when Ctrl-C arrives while the EEPROM is written
// (the POSIX signal handler and the Windows console handler alike). Arrays, so
// that a signal handler can write them without a strlen.

namespace ntb::cli {

inline constexpr char kFirstInterrupt[] =
    "\nntbctl: interrupted: stopping after the current operation, so that the EEPROM stays consistent "
    "(Ctrl-C again stops at once)\n";
inline constexpr char kResetCut[] =
    "\nntbctl: stopped at once: the device holds a partly cleared configuration. Run the reset again.\n";

}  // namespace ntb::cli
