#pragma once
// Putting an EDS text on disk without ever leaving a half-written file: the
// text goes into a temporary file in the target folder, is flushed to the
// disk, and only then renamed over the old file. On any failure the temporary
// file is removed and an existing EDS file stays as it was.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

namespace ntb {

// Writes `text` as folder / EdsFileName(nodeId) ("COPn5.eds"). Returns the
// path written, or an error naming the path and the reason, e.g.
// "Cannot write the EDS file /opt/x/COPn5.eds: the folder /opt/x does not exist".
std::expected<std::filesystem::path, std::string> WriteEdsFile(const std::filesystem::path& folder,
                                                               std::string_view text, std::uint8_t nodeId);

}  // namespace ntb
