/*
 * Checks, before a run starts, that the run log and the report are not files the run itself uses.
 * Each path is compared with every input through SameFile. When an output directory is given, a
 * path in it whose name matches a node EDS or DCF file name is refused too. The report is also
 * compared with the onlyFailed file and with the log. The first clash found becomes the error
 * text, and OwnOutputsApart reports it as a usage error.
 */
#include "stations/own_outputs.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <iostream>
#include <map>
#include <set>

#include "ntb/jobs/output_plan.h"
#include "ntb/util/utf8_path.h"

namespace ntb::cli {

namespace {

using jobs::SameFile;

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  return std::ranges::equal(a, b, [](char x, char y) {
    // Casting to unsigned char keeps tolower defined for bytes above 127.
    return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
  });
}

// "COPn5.eds", "copn12.DCF": a name the run's EDS and DCF files may take.
bool IsNodeFileName(const std::string& name) {
  // Nine characters is the least that fits "COPn", one digit, a dot and three letters, as in
  // "COPn5.eds"; it also makes substr(0, 4) valid.
  if (name.size() < 9 || !EqualsIgnoringCase(name.substr(0, 4), "COPn")) return false;
  const auto dot = name.rfind('.');
  // A dot at index 4 or earlier leaves no digits between "COPn" and the extension.
  if (dot == std::string::npos || dot <= 4) return false;
  for (std::size_t i = 4; i < dot; ++i)
    if (!std::isdigit(static_cast<unsigned char>(name[i]))) return false;
  const std::string extension = name.substr(dot + 1);
  // The extension is compared without regard to case. "copn12.DCF" passes, and "COPn5.eds.bak"
  // fails on "bak".
  return EqualsIgnoringCase(extension, "eds") || EqualsIgnoringCase(extension, "dcf");
}

// A file the run writes of its own, as its messages name it.
struct OwnOutput {
  std::string_view noun;       // "the run log"
  std::string_view shortNoun;  // "log"
  std::string_view nodeFile;   // what an EDS or DCF name of the run would do to it
};
constexpr OwnOutput kRunLogOutput{"the run log", "log", "would be overwritten by an EDS or DCF file of the run"};
constexpr OwnOutput kReportOutput{"the report", "report", "would replace an EDS or DCF file of the run"};

std::expected<void, std::string> CheckIsNoRunFile(const OwnOutput& output, const std::filesystem::path& path,
                                                  const std::vector<std::string>& inputs,
                                                  const std::optional<std::filesystem::path>& outDir) {
  const std::string ownFile = "; give the " + std::string(output.shortNoun) + " a file of its own";
  for (const std::string& input : inputs) {
    // "-" is standard input and an empty string names no file, so neither can clash.
    if (input == "-" || input.empty()) continue;
    if (SameFile(path, Utf8Path(input)))
      return std::unexpected(std::string(output.noun) + " " + path.string() + " is " + input +
                             ", which the run reads" + ownFile);
  }
  if (outDir && IsNodeFileName(path.filename().string())) {
    // A bare file name has no parent, so "." stands for the current directory when it is compared
    // with outDir.
    const std::filesystem::path parent = path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
    if (SameFile(parent, *outDir))
      return std::unexpected(std::string(output.noun) + " " + path.string() + " " + std::string(output.nodeFile) +
                             ownFile);
  }
  return {};
}

}  // namespace

std::expected<void, std::string> CheckOwnOutputs(const RunFiles& files, const std::string& log,
                                                 const std::string& report) {
  // An empty log means there is no log, and its check is skipped.
  if (!log.empty())
    if (auto apart = CheckIsNoRunFile(kRunLogOutput, Utf8Path(log), files.inputs, files.outDir); !apart) return apart;
  if (report.empty()) return {};
  std::vector<std::string> read = files.inputs;
  // The report must not replace onlyFailed either; when onlyFailed is empty the loop skips it.
  read.push_back(files.onlyFailed);
  if (auto apart = CheckIsNoRunFile(kReportOutput, Utf8Path(report), read, files.outDir); !apart) return apart;
  // The log is checked last, so a report path that is also an input is reported as an input first.
  if (!log.empty() && SameFile(Utf8Path(report), Utf8Path(log)))
    return std::unexpected("the report " + report + " is the run log " + log +
                           ", which the run appends to; give the report a file of its own");
  return {};
}

bool OwnOutputsApart(const RunFiles& files, const std::string& log, const std::string& report, Context& context) {
  if (auto apart = CheckOwnOutputs(files, log, report); !apart) {
    ReportError(context, kExitUsage, Outcome::UsageError, apart.error());
    return false;
  }
  return true;
}

}  // namespace ntb::cli
