#pragma once
// Putting a text file on disk without ever leaving a half-written one: the text
// goes into a temporary file beside the target, is flushed to the disk, and
// only then renamed over the old file. On any failure the temporary file is
// removed and an existing file stays as it was. Used for the EDS files and the
// configuration files the tool writes.

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

namespace ntb {

// Writes `text` as `target`; on failure the reason, e.g. "the folder /x does
// not exist" or "cannot create a file in /x: Permission denied".
std::expected<void, std::string> ReplaceFile(const std::filesystem::path& target, std::string_view text);

}  // namespace ntb
