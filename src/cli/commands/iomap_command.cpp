// ntbctl iomap: the I/O map of a configuration, or of a connected device's
// stored configuration (--port): where each channel is on the bus, as a
// table, CSV, JSON or an HTML page, on standard output or into a file.

#include <iostream>
#include <memory>
#include <optional>
#include <string>

#include "commands.h"
#include "ntb/canopen/io_map.h"
#include "ntb/jobs/output_plan.h"
#include "ntb/util/utf8_path.h"
#ifdef NTB_CLI_HAS_LINK
#include "commands/link_support.h"
#include "ntb/jobs/link_job.h"
#include "process.h"
#endif

namespace ntb::cli {
namespace {

enum class IoMapFormat { Text, Csv, Json, Html };

std::string IoMapOutput(const IoMap& map, IoMapFormat format) {
  switch (format) {
    case IoMapFormat::Csv: return IoMapCsv(map);
    case IoMapFormat::Json: return IoMapJson(map);
    case IoMapFormat::Html: return IoMapHtml(map);
    // Text leaves the switch so that every enumerator is handled and the function still ends with
    // a return.
    case IoMapFormat::Text: break;
  }
  return IoMapText(map);
}

// The format of -o FILE without a format flag: by its extension.
IoMapFormat FormatOfFile(const std::string& file) {
  // Only these exact lower-case extensions match; any other, or none, gives the text table, so
  // map.CSV is written as text.
  const std::string extension = Utf8Path(file).extension().string();
  if (extension == ".csv") return IoMapFormat::Csv;
  if (extension == ".json") return IoMapFormat::Json;
  if (extension == ".html" || extension == ".htm") return IoMapFormat::Html;
  return IoMapFormat::Text;
}

struct IoMapOptions {
  std::string config;
  std::optional<std::string> output;
  bool csv = false;
  bool json = false;
  bool html = false;
  BootUpParameters bootUp;
#ifdef NTB_CLI_HAS_LINK
  LinkOptions link;
#endif
};

void PrintIoMap(const DeviceModel& model, const IoMapOptions& options, Context& context) {
  // The map is built from PDO tables rebuilt from the model and the boot-up COB-ID options, so a
  // device read over --port and a configuration file take the same path.
  const IoMap map = BuildIoMap(model, RebuildPdoTables(model), options.bootUp);
  IoMapFormat format = options.csv ? IoMapFormat::Csv
                       : options.json ? IoMapFormat::Json
                       : options.html ? IoMapFormat::Html
                                      : IoMapFormat::Text;
  // A format flag wins; only without one, and only for a real output file, does the extension
  // choose.
  if (options.output && options.output != "-" && format == IoMapFormat::Text) format = FormatOfFile(*options.output);
  const std::string text = IoMapOutput(map, format);
  // Standard output covers both no -o and -o -; the exit code turns OK only when the stream check
  // passes.
  if (!options.output || options.output == "-") {
    std::cout << text;
    if (CheckStandardOutput(context)) context.exitCode = kExitOk;
    return;
  }
  const auto path = Utf8Path(*options.output);
  // PrepareOutput and Write are folded into one expected, so a failure in either step gives the
  // same error report.
  auto prepared = jobs::PrepareOutput(path);
  if (prepared) {
    if (auto written = prepared->Write(text); !written) prepared = std::unexpected(written.error());
  }
  if (!prepared) {
    ReportError(context, kExitFileError, Outcome::FileError,
                jobs::CannotWriteMessage("I/O map", path, prepared.error()));
    return;
  }
  std::cout << *options.output << "\n";
  context.exitCode = kExitOk;
}

}  // namespace

void AddIoMapCommand(CLI::App& app, Context& context) {
  auto options = std::make_shared<IoMapOptions>();
  CLI::App* iomap = app.add_subcommand(
      "iomap", "Print the I/O map: each channel's object, PDO, COB-ID, byte and bit, setting and range");
  auto* config = iomap->add_option("config", options->config, "Configuration file (JSON; \"-\": standard input)");
  auto* csv = iomap->add_flag("--csv", options->csv, "Write CSV (one line per channel and object entry)");
  auto* json = iomap->add_flag("--json", options->json, "Write JSON (the channels and the notes)");
  auto* html = iomap->add_flag("--html", options->html, "Write an HTML page that prints on A4 landscape");
  // Together with the next line, each of the three format flags excludes the other two.
  csv->excludes(json)->excludes(html);
  json->excludes(html);
  iomap->add_option("-o,--output", options->output,
                    "File to write (\"-\": standard output); without a format flag its extension chooses "
                    "(.csv, .json, .html)")
      ->check(NonEmptyPath());
  AddPdoCobIdOptions(*iomap, options->bootUp);
#ifdef NTB_CLI_HAS_LINK
  // --port excludes the config argument, and config is not required, which is why the callback
  // checks that one of them was given.
  auto* port = iomap->add_option("--port", options->link.port,
                                 "The connected device on this serial port instead of a configuration file: the "
                                 "configuration stored in it (nothing is written)")
                   ->transform(SystemPortNames())
                   ->excludes(config);
  // A timeout is accepted only together with --port.
  AddTimeoutOption(*iomap, options->link.timeout)->needs(port);
#endif
  iomap->footer(
      "Channels that no enabled PDO carries (PDO 5 and up are disabled until given a COB-ID; counter values are\n"
      "SDO only) are listed after the table with what to do; --tpdo-cob-id/--rpdo-cob-id show the map with the\n"
      "COB-IDs a DCF made with the same options gives.\n"
      "Example: ntbctl iomap line2.json --csv -o line2-io.csv\n"
      "         ntbctl iomap --port " +
      std::string(kExamplePort) + " -o station7.html");
  iomap->callback([options, &context] {
#ifdef NTB_CLI_HAS_LINK
    if (!options->link.port.empty()) {
      // Find out before talking to the device that the file can be written.
      if (options->output && options->output != "-") {
        if (auto writable = CheckWritable(Utf8Path(*options->output)); !writable) {
          ReportError(context, kExitFileError, Outcome::FileError,
                      jobs::CannotWriteMessage("I/O map", Utf8Path(*options->output), writable.error()));
          return;
        }
      }
      // Reading and printing both run on the link thread; the callback returns afterwards and
      // never falls through to the configuration path.
      RunOnLinkThread([&] {
        Link link(options->link, context.verbose);
        const auto device = ReadDeviceOn(link, context);
        // With no device read, nothing is printed and exitCode is left as it was.
        if (!device) return;
        PrintIoMap(device->model, *options, context);
      });
      return;
    }
#endif
    // Reached with no --port, or in a build without link support, and no configuration file.
    if (options->config.empty()) {
      ReportError(context, kExitUsage, Outcome::UsageError, "give a configuration file or --port");
      return;
    }
    // Only a real output file is compared with the input path; standard output cannot overwrite
    // it.
    if (options->output && options->output != "-" &&
        RefusedOutputOverInput("I/O map", Utf8Path(*options->output), options->config, context))
      return;
    const auto configured = LoadConfiguredDevice(options->config, context);
    if (!configured) return;
    PrintIoMap(configured->model, *options, context);
  });
}

}  // namespace ntb::cli
