// ntbctl: the command-line front end of the configurator, for scripts and
// production lines.

#include <exception>
#include <iostream>

#include "commands.h"

int main(int argc, char** argv) {
  CLI::App app{"ntbctl: configure NTB-3x60 CANopen I/O devices"};
  app.require_subcommand(1);
  app.set_help_all_flag("--help-all", "Show help for all subcommands");
  ntb::cli::Context context;
  ntb::cli::AddShowCommand(app, context);
  ntb::cli::AddEdsCommand(app, context);
#ifdef NTB_CLI_HAS_LINK
  ntb::cli::AddLinkCommands(app, context);
#endif
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    const int code = app.exit(e);
    return code == 0 ? ntb::cli::kExitOk : ntb::cli::kExitUsage;
  } catch (const std::exception& e) {
    std::cerr << "ntbctl: internal error: " << e.what() << "\n";
    return ntb::cli::kExitLinkFailure;
  }
  return context.exitCode;
}
