#pragma once
// Edit distance (insertions, deletions and substitutions, each costing one),
// for "did you mean …?" suggestions on mistyped names.

#include <cstddef>
#include <string_view>

namespace ntb {

enum class LetterCase { Counts, Ignored };

// The number of one-character edits that turn `a` into `b`.
std::size_t EditDistance(std::string_view a, std::string_view b, LetterCase letterCase = LetterCase::Counts);

}  // namespace ntb
