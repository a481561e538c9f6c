#pragma once
// Windows build only: small helpers over the Win32 API shared by the file
// replace, the COM port and ntbctl.

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace ntb {

// The system's words for a Win32 error code, as FormatMessage gives them,
// without the line break at their end ("Access is denied.").
std::string SystemErrorText(unsigned long error);

// UTF-16 text of Windows as UTF-8 (an unpaired surrogate becomes U+FFFD).
std::string Utf8FromWide(std::wstring_view text);

// The program's arguments (argv of wmain, the command line as typed) as
// UTF-8, whatever the ANSI code page: a name no code page holds stays whole.
std::vector<std::string> Utf8Arguments(int argc, const wchar_t* const* argv);

// Whether a new file can be made in `folder`, tried with a file that is gone
// again at once (Windows has no write permission bits for folders to look
// at); the system's reason when not.
std::expected<void, std::string> TryCreateFileIn(const std::filesystem::path& folder);

}  // namespace ntb
