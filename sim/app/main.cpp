// ntbsim: an NTB-3x60 device on a pseudo-terminal, for the configurator's
// end-to-end tests and for trying the tool without hardware.

#include <CLI/CLI.hpp>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>

#include "ntbsim/description.h"
#include "ntbsim/device.h"
#include "ntbsim/eeprom_store.h"
#include "ntb/version.h"
#include "pty_server.h"

namespace {
// Exit codes, as ntbctl uses them.
constexpr int kExitOk = 0;
// Any exception thrown while the device is built or served, such as the std::system_error raised
// by the pty server, ends the program with this code.
constexpr int kExitFailure = 1;
// Parse errors, a malformed --fault-drop-write, and a device description, EEPROM image or store
// log that cannot be loaded all end with this code.
constexpr int kExitUsage = 2;
}  // namespace

// Parses the options into ServeOptions and Options, loads the description and EEPROM, and then
// hands control to Serve, whose return value becomes the exit code.
int main(int argc, char** argv) {
  CLI::App app{"Simulated NTB-3x60 device: serves the device console on a pseudo-terminal.\n"
               "Prints the pty path as the first line on stdout, then serves until SIGINT or SIGTERM.",
               "ntbsim"};

  std::string devicePath;
  std::string eepromPath;
  std::string linkPath;
  ntbsim::ServeOptions serve;
  ntbsim::Options options;
  int latencyMs = 0;
  // Zero is a valid fault setting, so stopAfter and stopOnBlock are copied into the faults only
  // when their option was given, which is checked through the saved option pointers.
  std::size_t stopAfter = 0;
  int stopOnBlock = 0;
  bool noEcho = false;
  bool noRepair = false;
  bool dotUnknown = false;

  app.add_option("--device", devicePath, "Device description (JSON); default: a 4-slot mixed device")
      ->check(CLI::ExistingFile);
  app.add_option("--eeprom", eepromPath, "Raw 2048-byte EEPROM image, created when missing; default: in memory");
  app.add_option("--link", linkPath, "Symlink kept pointing at the pseudo-terminal");
  app.add_flag("--pace", serve.pace, "Send at the speed of 115200 baud (86.8 us per character)");
  app.add_option("--latency-ms", latencyMs, "Delay before each reply starts")->check(CLI::Range(0, 60000));
  app.add_flag("--trace", serve.trace, "Show the bytes received and sent on stderr");
  app.add_flag("--no-echo", noEcho, "Do not echo received characters");
  app.add_flag("--no-slot-count-repair", noRepair,
               "Leave a zero slot-count byte (block 0, address 59) as it is when the EEPROM mode is left");
  app.add_flag("--dot-unknown", dotUnknown,
               "Answer \".\" at the main prompt as an unknown command (\"?\" and the main prompt) instead of "
               "going back into the EEPROM mode");
  // The option pointer is kept so that count() can tell an explicit value apart from the default.
  auto* stopAfterOption =
      app.add_option("--fault-stop-after", stopAfter, "Stop answering after N commands")->check(CLI::NonNegativeNumber);
  auto* stopOnBlockOption = app.add_option("--fault-stop-on-block", stopOnBlock,
                                           "Stop answering at the first word stored into block B")
                                ->check(CLI::Range(0, 7));
  // needs() makes CLI11 reject this option unless --fault-stop-on-block is also given.
  app.add_option("--fault-block-edit", options.faults.stopOnBlockEdit,
                 "With --fault-stop-on-block: count only words stored from the N-th \"el\" in that block on "
                 "(a connect reads each block once)")
      ->check(CLI::Range(1, 1000000))
      ->needs(stopOnBlockOption);
  std::string dropWrite;
  app.add_option("--fault-drop-write", dropWrite,
                 "Answer stores into the word at BLOCK:ADDRESS as usual but never keep them (e.g. 3:12)");
  app.add_flag("--fault-no-first-name", options.faults.noFirstName, "No answer at all to the first \"$00M\"");
  app.add_flag("--lowercase-hex", options.faults.lowercaseHex, "Registers answer in lower-case hexadecimal");
  app.add_option("--junk-rate", options.faults.junkRate, "Probability of junk characters at line ends of replies")
      ->check(CLI::Range(0.0, 1.0));
  app.add_option("--seed", options.faults.seed, "Seed of the junk characters");
  std::string storeLogPath;
  app.add_option("--store-log", storeLogPath,
                 "Append a line \"store BLOCK:ADDRESS VALUE\" to this file for every word the console's editor "
                 "stores (a number at \"-->\")");

  app.set_version_flag("--version", std::string("ntbsim ") + std::string(ntb::kVersion) + " (" +
                                         std::string(ntb::kPlatform) + ")");
  app.footer("Example: ntbsim --device sim/devices/ntb3260.json --eeprom /tmp/eeprom.bin --link /tmp/ntb-port\n\n"
             "Exit codes: 0 stopped by SIGINT or SIGTERM (or --help, --version), 1 the pseudo-terminal could not be\n"
             "served, 2 usage error or a bad device description or EEPROM file.");

  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& error) {
    // app.exit prints the help, the version or the error message, and returns 0 only for --help
    // and --version.
    return app.exit(error) == 0 ? kExitOk : kExitUsage;
  }

  try {
    serve.latency = std::chrono::milliseconds(latencyMs);
    if (!linkPath.empty()) serve.link = linkPath;
    options.echo = !noEcho;
    options.repairSlotCount = !noRepair;
    options.dotUnknownAtMainPrompt = dotUnknown;
    if (stopAfterOption->count() > 0) options.faults.stopAfterCommands = stopAfter;
    if (stopOnBlockOption->count() > 0) options.faults.stopOnBlock = stopOnBlock;
    // Worked cases: "3:12" gives block 3 and address 12 and is accepted. "3:13" fails because 13 %
    // 4 is not 0. "3-12" fails because the separator is not a colon. "3:12x" fails because the
    // stream is not at eof after the address.
    if (!dropWrite.empty()) {
      int block = -1;
      int address = -1;
      char colon = 0;
      std::istringstream in(dropWrite);
      if (!(in >> block >> colon >> address) || colon != ':' || !in.eof() || block < 0 || block > 7 || address < 0 ||
          address > 252 || address % 4 != 0) {
        std::cerr << "ntbsim: --fault-drop-write: " << dropWrite
                  << " is not BLOCK:ADDRESS (block 0..7, address a multiple of 4 from 0 to 252)\n";
        return kExitUsage;
      }
      options.faults.dropWrite = std::pair{block, address};
    }

    // The built-in description is used unless --device names a file. A file that fails to load is
    // a usage error.
    auto description = ntbsim::DefaultDescription();
    if (!devicePath.empty()) {
      auto loaded = ntbsim::LoadDescription(devicePath);
      if (!loaded) {
        std::cerr << "ntbsim: " << loaded.error() << '\n';
        return kExitUsage;
      }
      description = std::move(*loaded);
    }

    // Without --eeprom the store stays in memory, so written words last only for this run.
    ntbsim::EepromStore eeprom;
    if (!eepromPath.empty()) {
      auto opened = ntbsim::EepromStore::OpenFile(eepromPath);
      if (!opened) {
        std::cerr << "ntbsim: " << opened.error() << '\n';
        return kExitUsage;
      }
      eeprom = std::move(*opened);
    }

    // The fclose deleter closes the log when the try block ends, which is after Serve has
    // returned, so the callback's raw FILE pointer stays open for the whole run.
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> storeLog(nullptr, &std::fclose);
    if (!storeLogPath.empty()) {
      storeLog.reset(std::fopen(storeLogPath.c_str(), "a"));
      if (!storeLog) {
        std::cerr << "ntbsim: cannot open the store log " << storeLogPath << '\n';
        return kExitUsage;
      }
      // Each line goes out at once: a test reads the file while the simulator runs.
      options.onEditStore = [file = storeLog.get()](int block, int address, std::uint32_t value) {
        std::fprintf(file, "store %d:%d %u\n", block, address, static_cast<unsigned>(value));
        std::fflush(file);
      };
    }
    // The device gets the description, the store and the options, including any fault settings and
    // the store-log callback.
    ntbsim::Device device(std::move(description), eeprom, options);
    // Blocks until SIGINT or SIGTERM. Failures to open or serve the pty arrive as exceptions, not
    // as a return value.
    return ntbsim::Serve(device, serve, std::cout);
  } catch (const std::exception& error) {
    std::cerr << "ntbsim: " << error.what() << '\n';
    return kExitFailure;
  }
}
