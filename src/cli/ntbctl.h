#pragma once
// ntbctl as a function: parses the arguments (UTF-8), runs the command and
// returns the process exit code (see commands.h). The executable's main only
// turns the system's arguments into UTF-8 and calls it.

namespace ntb::cli {

int RunNtbctl(int argc, char** argv);

}  // namespace ntb::cli
