// ntbctl's command line: the commands, their help, usage errors and the
// exit code, for the thin main of the executable and for tests.

#include "ntbctl.h"

#include <exception>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "commands.h"
#include "json_text.h"
#include "process.h"
#include "ntb/util/edit_distance.h"
#include "ntb/version.h"

namespace ntb::cli {
namespace {

// The subcommand name closest to a mistyped one (edit distance at most 2).
std::string ClosestSubcommand(const CLI::App& app, const std::string& typed) {
  std::string best;
  std::size_t bestDistance = 3;
  for (const CLI::App* sub : app.get_subcommands([](const CLI::App*) { return true; })) {
    const std::string& name = sub->get_name();
    const std::size_t distance = ntb::EditDistance(typed, name);
    if (distance < bestDistance) {
      bestDistance = distance;
      best = name;
    }
  }
  return best;
}

// Whether the command line asks for JSON (also when it could not be parsed).
bool AsksForJson(int argc, char** argv) {
  for (int i = 1; i < argc; ++i)
    if (std::string_view(argv[i]) == "--json") return true;
  return false;
}

// A usage error: CLI11's text on stderr and, with --json, the failure object.
int ReportUsageError(const CLI::App& app, const CLI::ParseError& e, ntb::cli::Context& context) {
  if (!context.json) {
    const int code = app.exit(e);
    return code == 0 ? ntb::cli::kExitOk : ntb::cli::kExitUsage;
  }
  ntb::cli::ReportError(context, ntb::cli::kExitUsage, ntb::cli::Outcome::UsageError,
                        std::string(e.what()) + " (\"ntbctl help\" lists the commands and their options)");
  return ntb::cli::kExitUsage;
}

int Run(int argc, char** argv, ntb::cli::Context& context) {
  CLI::App app{"ntbctl: configure NTB-3x60 CANopen I/O devices", "ntbctl"};
  app.require_subcommand(1);
  // Options are --name and -n on Windows too: a "/" starts a path
  // (--out-dir /eds), never an option as CLI11 would read it there.
  app.allow_windows_style_options(false);
  app.set_help_all_flag("--help-all", "Show help for all subcommands");
  app.set_version_flag("--version", std::string("ntbctl ") + std::string(ntb::kVersion) + " (" +
                                         std::string(ntb::kPlatform) + ")");
  // -v is taken before and after the command.
  app.fallthrough();
  app.add_flag("-v,--verbose", context.verbose, "Show the console exchanges (sent, received, times) on stderr");
  app.footer(
      "Examples:\n"
      "  ntbctl models                                   # the module models a configuration may name\n"
      "  ntbctl init --slots 2 --modules 4012H8,43105RC -o line2.json\n"
      "  ntbctl download --port " + std::string(ntb::cli::kExamplePort) + " --config line2.json --json\n"
      "\n"
      "Exit codes: 0 success, 1 link or device failure, 2 usage or configuration error,\n"
      "3 a file could not be written, 4 check or diff found differences, 130 stopped by Ctrl-C.");
  ntb::cli::AddShowCommand(app, context);
  ntb::cli::AddEdsCommand(app, context);
  ntb::cli::AddModelsCommands(app, context);
  ntb::cli::AddDiffCommand(app, context);
  ntb::cli::AddDcfCommand(app, context);
  ntb::cli::AddIoMapCommand(app, context);
#ifdef NTB_CLI_HAS_LINK
  ntb::cli::AddPortsCommand(app, context);
  ntb::cli::AddProbeCommand(app, context);
  ntb::cli::AddDownloadCommand(app, context);
  ntb::cli::AddResetCommand(app, context);
  ntb::cli::AddPullCommand(app, context);
  ntb::cli::AddCheckCommand(app, context);
  ntb::cli::AddReportCommand(app, context);
#endif
  // --help-all (every command's help at once) belongs to ntbctl's own help only.
  for (CLI::App* sub : app.get_subcommands([](const CLI::App*) { return true; })) sub->set_help_all_flag();
  std::string helpTopic;
  CLI::App* help = app.add_subcommand("help", "Show the help of ntbctl or of one command");
  help->add_option("command", helpTopic, "A command, e.g. download");
  help->footer("Example: ntbctl help download");
  std::map<std::string, std::string> helpTexts;
  help->callback([&] {
    if (const auto text = helpTexts.find(helpTopic); text != helpTexts.end()) {
      std::cout << text->second;
    } else {
      std::cerr << "ntbctl: help: unknown command \"" << helpTopic << "\"\n";
      context.exitCode = ntb::cli::kExitUsage;
      return;
    }
    context.exitCode = ntb::cli::kExitOk;
  });

  // The texts of "ntbctl help", made before parsing selects a command.
  helpTexts[""] = app.help();
  for (const CLI::App* sub : app.get_subcommands([](const CLI::App*) { return true; }))
    helpTexts[sub->get_name()] = sub->help("ntbctl");

  // A mistyped command gets a suggestion rather than a list of what was not expected.
  if (argc > 1 && argv[1][0] != '-') {
    const std::string typed = argv[1];
    const auto known = app.get_subcommands([&](const CLI::App* s) { return s->get_name() == typed; });
    if (known.empty()) {
      std::cerr << "ntbctl: unknown command \"" << typed << "\"";
      if (const std::string closest = ClosestSubcommand(app, typed); !closest.empty())
        std::cerr << "; did you mean \"" << closest << "\"?";
      std::cerr << " (\"ntbctl help\" lists the commands)\n";
      if (context.json) {
        nlohmann::ordered_json j{{"ok", false}, {"outcome", ntb::cli::OutcomeText(ntb::cli::Outcome::UsageError)},
                                 {"message", "unknown command \"" + typed + "\""}, {"statusText", nullptr},
                                 {"exitCode", ntb::cli::kExitUsage}};
        std::cout << ntb::cli::JsonText(j) << "\n";
      }
      return ntb::cli::kExitUsage;
    }
  }
  // An interrupt from here on prints the JSON failure object when --json was given.
  app.parse_complete_callback([&context] { ntb::cli::SetInterruptJson(context.json); });
  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp& e) {
    return app.exit(e) == 0 ? ntb::cli::kExitOk : ntb::cli::kExitUsage;
  } catch (const CLI::CallForAllHelp& e) {
    return app.exit(e) == 0 ? ntb::cli::kExitOk : ntb::cli::kExitUsage;
  } catch (const CLI::CallForVersion& e) {
    return app.exit(e) == 0 ? ntb::cli::kExitOk : ntb::cli::kExitUsage;
  } catch (const CLI::ParseError& e) {
    return ReportUsageError(app, e, context);
  } catch (const std::exception& e) {
    std::cerr << "ntbctl: internal error: " << e.what() << "\n";
    return ntb::cli::kExitLinkFailure;
  }
  return context.exitCode;
}

}  // namespace

int RunNtbctl(int argc, char** argv) {
  PrepareProcess();
  Context context;
  context.json = AsksForJson(argc, argv);
  SetInterruptJson(context.json);
  const int code = Run(argc, argv, context);
  // Output that did not reach its reader is a failure, whatever the command thought.
  if (const auto failure = StandardOutputFailure()) {
    if (context.stdoutFailureReported) return kExitFileError;
    std::cerr << "ntbctl: could not write to standard output: " << *failure << "\n";
    return kExitFileError;
  }
  return code;
}


}  // namespace ntb::cli
