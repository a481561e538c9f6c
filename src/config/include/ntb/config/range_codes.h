#pragma once
// Texts of the one-byte range codes with which 43K modules describe their input
// and output ranges. Every defined text begins with its code as two upper-case
// hexadecimal digits and ": ", so that a list item's code can be read back from
// its first two characters. Texts are UTF-8 and keep their trailing blanks.

#include <array>
#include <cstddef>
#include <string_view>

namespace ntb {

// 257 texts indexed by code (0 to 256); codes without a range are empty.
inline constexpr std::size_t kRangeCodeCount = 257;
const std::array<std::string_view, kRangeCodeCount>& RangeCodeTable();

}  // namespace ntb
