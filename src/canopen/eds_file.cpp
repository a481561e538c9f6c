/*
 * Writes a node's EDS text into a folder under the name EdsFileName gives for the node ID,
 * replacing any file there, and returns the full path.
 */
#include "ntb/canopen/eds_file.h"

#include "ntb/canopen/eds_writer.h"
#include "ntb/util/replace_file.h"

namespace ntb {

std::expected<std::filesystem::path, std::string> WriteEdsFile(const std::filesystem::path& folder,
                                                               std::string_view text, std::uint8_t nodeId) {
  const std::filesystem::path target = folder / EdsFileName(nodeId);
  // On failure, the error from ReplaceFile is returned prefixed with the target path.
  if (auto written = ReplaceFile(target, text); !written)
    return std::unexpected("Cannot write the EDS file " + target.string() + ": " + written.error());
  return target;
}

}  // namespace ntb
