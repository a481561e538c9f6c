#pragma once
// The app's ties to the system it runs on: how the help names a port, and
// where --help and --version write. The port itself is
// ntb/link/system_serial_port.h's.

#include <string_view>

class QApplication;

#include "ntb/link/system_serial_port.h"

namespace ntb::app {

#ifdef _WIN32
inline constexpr std::string_view kPortArgument = "PORT";
inline constexpr std::string_view kPortOptionHelp = "serial port to add to the list and preselect (e.g. COM3)";
inline constexpr std::string_view kPortExample = "COM3";
#else
inline constexpr std::string_view kPortArgument = "PATH";
inline constexpr std::string_view kPortOptionHelp =
    "serial port to add to the list and preselect (any path, a pseudo-terminal too)";
inline constexpr std::string_view kPortExample = "/dev/ttyUSB0";
#endif

// Makes the standard output and error reach the console the program was
// started from. A Windows program of the GUI subsystem gets none of its own:
// it attaches to its parent's console, unless its outputs already go to a
// file or a pipe. Elsewhere there is nothing to do.
void UseParentConsole();

// Gives every window title the one separator " — " before the program's
// name. Qt appends the name itself (applicationDisplayName) with its
// platform's separator: " — " on Linux, but " - " on Windows, beside the
// main window's own "line2.json — NTB-3x60 Configurator". On Windows the
// name is appended here first, with " — ", so that Qt adds nothing.
void UseOneTitleSeparator(QApplication& app);

}  // namespace ntb::app
