/*
 * Builds section names for object blocks: the index as four upper-case hex digits, and that name
 * followed by "sub" and the sub-index in hex.
 */
#include "eds_text.h"

#include <cstdio>

#include "ntb/util/text.h"

namespace ntb::eds {

std::string ObjectName(std::uint16_t index) {
  char buffer[8];
  // A 16-bit index needs at most four digits plus the terminator, so the buffer always holds the
  // result.
  std::snprintf(buffer, sizeof buffer, "%04X", static_cast<unsigned>(index));
  return buffer;
}

std::string SubName(std::uint16_t index, unsigned subIndex) { return ObjectName(index) + "sub" + Hex(subIndex); }

}  // namespace ntb::eds
