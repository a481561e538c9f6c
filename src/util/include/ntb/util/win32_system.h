#pragma once
// Windows build only: small helpers over the Win32 API shared by the file
// replace, the COM port and ntbctl.

#include <expected>
#include <filesystem>
#include <string>

namespace ntb {

// The system's words for a Win32 error code, as FormatMessage gives them,
// without the line break at their end ("Access is denied.").
std::string SystemErrorText(unsigned long error);

// Whether a new file can be made in `folder`, tried with a file that is gone
// again at once (Windows has no write permission bits for folders to look
// at); the system's reason when not.
std::expected<void, std::string> TryCreateFileIn(const std::filesystem::path& folder);

}  // namespace ntb
