#pragma once
// The output planner: every check of the files a job writes, made before the
// first EEPROM write, for both front ends. ntbctl's download and the app's
// wizard call it before they start a download (and the wizard's File line
// before Finish), ntbctl's eds and dcf before they write; so a folder in the
// file's place, a folder the system will not write into, a socket, a FIFO
// nobody reads or a missing folder is refused while the device is as it was.
//
// Whether a folder takes files is asked of the system itself (a probe file
// made and removed, ProbeNewFileIn): permission bits and read-only attributes
// do not tell on every system.

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

#include "ntb/util/replace_file.h"

namespace ntb::jobs {

// Whether `folder` takes new files: it exists, is a folder, and a probe file
// can be made there. The reason when not, e.g. "the folder /x does not exist"
// or "cannot create a file in /x: Read-only file system".
std::expected<void, std::string> CheckOutputFolder(const std::filesystem::path& folder);

// Whether `target` can be written, found out without writing it: what sits at
// the path (a folder of that name in the way, a socket, a block device), the
// folder it goes into (it exists, is a folder, takes a probe file) when the
// file is made or replaced. The reason when not, e.g. "a folder of that name
// is in the way".
std::expected<void, std::string> CheckOutput(const std::filesystem::path& target);

// CheckOutput, then the output made ready to be written once the device work
// is done (a FIFO or device opened now, so that a FIFO nobody reads is
// refused before the first EEPROM write).
std::expected<PreparedOutput, std::string> PrepareOutput(const std::filesystem::path& target);

// Whether two paths name one file: the same file when both exist (through a
// link or another spelling of the path too), else the same absolute path.
bool SameFile(const std::filesystem::path& a, const std::filesystem::path& b);

// Refuses an output that is the configuration file it is made from (`input`;
// "-" for standard input is none): writing it would lose the configuration.
std::expected<void, std::string> CheckOutputIsNotInput(const std::filesystem::path& target,
                                                       const std::filesystem::path& input);

// The message of an output that cannot be written, as every front end words
// it: "Cannot write the EDS file /x/COPn5.eds: a folder of that name is in the way".
std::string CannotWriteMessage(std::string_view kind, const std::filesystem::path& target, std::string_view reason);

// Creates the folder for output files (and its parents) when it is missing;
// the reason when it cannot be made or is not a folder.
std::expected<void, std::string> MakeOutputFolder(const std::filesystem::path& folder);

}  // namespace ntb::jobs
