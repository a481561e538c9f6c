#pragma once
// Texts fitted to a terminal's width: names shortened in the middle, a set
// of names shortened so that they stay apart, and reasons wrapped at spaces.
// The board, the loop's line and the summary table use them.

#include <cstddef>
#include <string>
#include <vector>

namespace ntb::cli {

// "..." between the marks of a shortened text.
inline constexpr std::string_view kElision = "...";

// `text` cut to `width` characters by putting "..." in its middle.
std::string ShortenedInTheMiddle(const std::string& text, std::size_t width);

// Each of `names` cut to `width` characters so that names that differ stay
// different: a name is shortened in the middle when that keeps it apart from
// the others; otherwise the part where it differs from its nearest neighbour
// is kept, with as much of its end as fits ("...A2-if00-port0" beside
// "...A1-if00-port0"). Names that fit stay as they are.
std::vector<std::string> ShortenedApart(const std::vector<std::string>& names, std::size_t width);

// `text` broken into lines of at most `width` characters at spaces (a word
// longer than a line is split), every line after the first indented by
// `indent` spaces; line ends in `text` are kept.
std::vector<std::string> WrappedAtSpaces(const std::string& text, std::size_t width, std::size_t indent);

}  // namespace ntb::cli
